// Structured-data utilities: path walking, comparison, matching, filtered copies, packing and debug texts.
#include "vxsdutil.h"

#include "vxerror.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <sstream>

namespace
{
const std::string& requiredInsteadOf()
{
    static const std::string text(" required instead of ");
    return text;
}

std::string notation(const VXSD& sd)
{
    std::ostringstream out;
    out << VXSDNotationStreamer(sd);
    return out.str();
}

// Truncation to 32 bits as the processor does it: out of range (and NaN) gives INT32_MIN.
int32_t truncate32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
    {
        return static_cast<int32_t>(value);
    }
    return INT32_MIN;
}

bool realsEqual(double lhs, double rhs, int32_t bits)
{
    if (bits < 0 || bits > 30)
    {
        // A shift of 31 or more gives no meaningful tolerance: compare exactly.
        return lhs == rhs;
    }
    const double difference = std::fabs(lhs - rhs);
    if (truncate32(difference) != 0)
    {
        return false;
    }
    return truncate32(difference * static_cast<double>(int32_t(1) << bits)) <= 1;
}

// Kinds a scalar prototype accepts besides its own, in the order the messages name them.
std::vector<VXSD::Type> alsoAccepted(VXSD::Type prototype)
{
    switch (prototype)
    {
    case VXSD::TypeString:
        return {VXSD::TypeBoolean, VXSD::TypeInteger, VXSD::TypeReal, VXSD::TypeUUID, VXSD::TypeDate, VXSD::TypeURI};
    case VXSD::TypeBoolean:
        return {VXSD::TypeInteger, VXSD::TypeReal, VXSD::TypeString};
    case VXSD::TypeInteger:
        return {VXSD::TypeBoolean, VXSD::TypeReal, VXSD::TypeString};
    case VXSD::TypeReal:
        return {VXSD::TypeBoolean, VXSD::TypeInteger, VXSD::TypeString};
    case VXSD::TypeUUID:
    case VXSD::TypeDate:
    case VXSD::TypeURI:
        return {VXSD::TypeString};
    default:
        return {};
    }
}

bool keepKey(const VXSD& filter, const std::string& key)
{
    if (filter.type() != VXSD::TypeMap)
    {
        return true;
    }
    if (filter.has(key))
    {
        return filter[key].asBoolean();
    }
    return filter.has("*") && filter["*"].asBoolean();
}

const char* copyToBuffer(const std::string& text, char* buffer, size_t size)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer;
}

std::vector<std::string> splitAnyOf(const std::string& line, std::string_view delimiters)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t stop = line.find_first_of(delimiters, start);
        if (stop == std::string::npos)
        {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
}
} // namespace

// --- path walking ---

VXSD& vxsd::drill_ref(VXSD& blob, const VXSD& path)
{
    if (path.type() == VXSD::TypeUndefined)
    {
        return blob;
    }
    if (path.type() != VXSD::TypeArray)
    {
        VXSD single;
        single.append(path);
        return drill_ref(blob, single);
    }
    VXSD* current = &blob;
    size_t index = 0;
    for (auto it = path.beginArray(); it != path.endArray(); ++it, ++index)
    {
        switch (it->type())
        {
        case VXSD::TypeString:
            current = &(*current)[it->asStringRef()];
            break;
        case VXSD::TypeInteger:
            // Widened with its sign: a negative index lands on element 0.
            current = &(*current)[static_cast<size_t>(static_cast<int64_t>(it->asInteger()))];
            break;
        default:
            // Paths arrive in event data, so a bad element is refused and passed over, not fatal.
            VX_WARNS("vxsdutil") << "drill(" << notation(blob) << ", " << notation(path) << "): path[" << index
                                 << "] bad type " << vxsd_type_name(it->type()) << VX_ENDL;
            break;
        }
    }
    return *current;
}

VXSD vxsd::drill(const VXSD& blob, const VXSD& path)
{
    if (path.type() == VXSD::TypeUndefined)
    {
        return blob;
    }
    if (path.type() != VXSD::TypeArray)
    {
        VXSD single;
        single.append(path);
        return drill(blob, single);
    }
    // Read-only walk: a missing element is undefined and the blob, which later listeners may also
    // receive, is left as it was.
    const VXSD* current = &blob;
    size_t index = 0;
    for (auto it = path.beginArray(); it != path.endArray(); ++it, ++index)
    {
        switch (it->type())
        {
        case VXSD::TypeString:
            current = &(*current)[std::string_view(it->asStringRef())];
            break;
        case VXSD::TypeInteger:
        {
            const int32_t i = it->asInteger();
            current = &(*current)[static_cast<size_t>(i < 0 ? 0 : i)];
            break;
        }
        default:
            VX_WARNS("vxsdutil") << "drill(" << notation(blob) << ", " << notation(path) << "): path[" << index
                                 << "] bad type " << vxsd_type_name(it->type()) << VX_ENDL;
            break;
        }
    }
    return *current;
}

// --- comparison ---

bool vxsd_equals(const VXSD& lhs, const VXSD& rhs, int32_t bits)
{
    if (lhs.type() != rhs.type())
    {
        return false;
    }
    switch (lhs.type())
    {
    case VXSD::TypeUndefined:
        return true;
    case VXSD::TypeBoolean:
        return lhs.asBoolean() == rhs.asBoolean();
    case VXSD::TypeInteger:
        return lhs.asInteger() == rhs.asInteger();
    case VXSD::TypeReal:
        return realsEqual(lhs.asReal(), rhs.asReal(), bits);
    case VXSD::TypeString:
        return lhs.asStringRef() == rhs.asStringRef();
    case VXSD::TypeUUID:
        return lhs.asUUID() == rhs.asUUID();
    case VXSD::TypeDate:
    {
        const VXDate l = lhs.asDate();
        const VXDate r = rhs.asDate();
        return !(l < r) && !(r < l);
    }
    case VXSD::TypeURI:
        return !(lhs.asURI() != rhs.asURI());
    case VXSD::TypeBinary:
        return lhs.asBinary() == rhs.asBinary();
    case VXSD::TypeMap:
    {
        if (lhs.size() != rhs.size())
        {
            return false;
        }
        // Both maps are in key order, so equal key sets line up entry by entry.
        auto r = rhs.beginMap();
        for (auto l = lhs.beginMap(); l != lhs.endMap(); ++l, ++r)
        {
            if (l->first != r->first || !vxsd_equals(l->second, r->second, bits))
            {
                return false;
            }
        }
        return true;
    }
    case VXSD::TypeArray:
    {
        if (lhs.size() != rhs.size())
        {
            return false;
        }
        auto r = rhs.beginArray();
        for (auto l = lhs.beginArray(); l != lhs.endArray(); ++l, ++r)
        {
            if (!vxsd_equals(*l, *r, bits))
            {
                return false;
            }
        }
        return true;
    }
    }
    VX_ERRS("vxsd_equals") << "vxsd_equals(" << notation(lhs) << ", " << notation(rhs) << ", " << bits
                           << "): unknown type " << int(lhs.type()) << VX_ENDL;
    return false;
}

// --- structure matching ---

std::string vxsd_matches(const VXSD& prototype, const VXSD& data, const std::string& prefix)
{
    const std::string pfx = prefix.empty() ? std::string() : prefix + ": ";
    const VXSD::Type want = prototype.type();
    const VXSD::Type have = data.type();
    if (want == VXSD::TypeUndefined)
    {
        return std::string();
    }
    if (want == VXSD::TypeArray)
    {
        if (have != VXSD::TypeArray)
        {
            return pfx + vxsd_type_name(want) + requiredInsteadOf() + vxsd_type_name(have);
        }
        if (data.size() < prototype.size())
        {
            return pfx + "Array size " + std::to_string(prototype.size()) + requiredInsteadOf() + "Array size " +
                   std::to_string(data.size());
        }
        for (size_t i = 0; i < prototype.size(); ++i)
        {
            std::string result = vxsd_matches(prototype[i], data[i], "[" + std::to_string(i) + "]");
            if (!result.empty())
            {
                return result;
            }
        }
        return std::string();
    }
    if (want == VXSD::TypeMap)
    {
        if (have != VXSD::TypeMap)
        {
            return pfx + vxsd_type_name(want) + requiredInsteadOf() + vxsd_type_name(have);
        }
        std::string missing;
        for (auto it = prototype.beginMap(); it != prototype.endMap(); ++it)
        {
            if (!data.has(it->first))
            {
                missing += (missing.empty() ? "" : ", ") + it->first;
            }
        }
        if (!missing.empty())
        {
            return pfx + "Map missing keys: " + missing;
        }
        for (auto it = prototype.beginMap(); it != prototype.endMap(); ++it)
        {
            std::string result = vxsd_matches(it->second, data[std::string_view(it->first)], "['" + it->first + "']");
            if (!result.empty())
            {
                return result;
            }
        }
        return std::string();
    }
    const std::vector<VXSD::Type> accepted = alsoAccepted(want);
    if (have == want || std::find(accepted.begin(), accepted.end(), have) != accepted.end())
    {
        return std::string();
    }
    std::string result = pfx + vxsd_type_name(want);
    if (!accepted.empty())
    {
        result += " (or ";
        for (size_t i = 0; i < accepted.size(); ++i)
        {
            result += (i ? ", " : "") + vxsd_type_name(accepted[i]);
        }
        result += ")";
    }
    return result + requiredInsteadOf() + vxsd_type_name(have);
}

// --- filtered copies ---

VXSD vxsd_clone(VXSD value, VXSD filter)
{
    switch (value.type())
    {
    case VXSD::TypeBinary:
        return VXSD(VXSD::Binary(value.asBinary()));
    case VXSD::TypeMap:
    {
        VXSD result = VXSD::emptyMap();
        const VXSD& source = value;
        for (auto it = source.beginMap(); it != source.endMap(); ++it)
        {
            if (keepKey(filter, it->first))
            {
                result[std::string_view(it->first)] = vxsd_clone(it->second, filter);
            }
        }
        return result;
    }
    case VXSD::TypeArray:
    {
        VXSD result = VXSD::emptyArray(value.size());
        const VXSD& source = value;
        for (auto it = source.beginArray(); it != source.endArray(); ++it)
        {
            result.append(vxsd_clone(*it, filter));
        }
        return result;
    }
    default:
        return value;
    }
}

VXSD vxsd_shallow(VXSD value, VXSD filter)
{
    switch (value.type())
    {
    case VXSD::TypeMap:
    {
        VXSD result = VXSD::emptyMap();
        const VXSD& source = value;
        for (auto it = source.beginMap(); it != source.endMap(); ++it)
        {
            if (keepKey(filter, it->first))
            {
                result[std::string_view(it->first)] = it->second;
            }
        }
        return result;
    }
    case VXSD::TypeArray:
    {
        VXSD result = VXSD::emptyArray(value.size());
        const VXSD& source = value;
        for (auto it = source.beginArray(); it != source.endArray(); ++it)
        {
            result.append(*it);
        }
        return result;
    }
    default:
        return value;
    }
}

// --- integers in binary values ---

VXSD vx_sd_from_U32(uint32_t value)
{
    VXSD::Binary bytes(4);
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
    return VXSD(std::move(bytes));
}

uint32_t vx_U32_from_sd(const VXSD& sd)
{
    const VXSD::Binary& bytes = sd.asBinary();
    if (bytes.size() < 4)
    {
        return 0;
    }
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

VXSD vx_sd_from_U64(uint64_t value)
{
    VXSD::Binary bytes(8);
    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    }
    return VXSD(std::move(bytes));
}

uint64_t vx_U64_from_sd(const VXSD& sd)
{
    const VXSD::Binary& bytes = sd.asBinary();
    if (bytes.size() < 8)
    {
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}

VXSD vx_sd_from_ipaddr(uint32_t address)
{
    VXSD::Binary bytes(4);
    std::memcpy(bytes.data(), &address, 4);
    return VXSD(std::move(bytes));
}

uint32_t vx_ipaddr_from_sd(const VXSD& sd)
{
    const VXSD::Binary& bytes = sd.asBinary();
    if (bytes.size() < 4)
    {
        return 0;
    }
    uint32_t address;
    std::memcpy(&address, bytes.data(), 4);
    return address;
}

// --- texts ---

const char* vx_sd_debug_string(const VXSD& sd)
{
    // One buffer per thread: a shared one would let threads overwrite each other's text mid-read.
    thread_local char buffer[102400];
    std::ostringstream out;
    out << VXSDStreamWriter<VXSDXMLFormatter>(sd, VXSDFormatter::FORMAT_PRETTY);
    return copyToBuffer(out.str(), buffer, sizeof(buffer));
}

const char* vx_sd_debug_string_compact(const VXSD& sd)
{
    thread_local char buffer[10240];
    std::ostringstream out;
    out << VXSDStreamWriter<VXSDXMLFormatter>(sd, VXSDFormatter::FORMAT_HEX_BINARY);
    return copyToBuffer(out.str(), buffer, sizeof(buffer));
}

std::string vx_sd_notation_string(const VXSD& sd)
{
    std::ostringstream out;
    out << VXSDNotationStreamer(sd, VXSDFormatter::FORMAT_HEX_BINARY);
    return out.str();
}

VXSD vx_sd_from_delimited_text(std::istream& in, std::string_view delimiters)
{
    VXSD result;
    std::vector<std::string> columns;
    bool first = true;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields = splitAnyOf(line, delimiters);
        if (first)
        {
            columns = std::move(fields);
            first = false;
            continue;
        }
        VXSD row = VXSD::emptyMap();
        for (size_t i = 0; i < columns.size() && i < fields.size(); ++i)
        {
            row[std::string_view(columns[i])] = std::move(fields[i]);
        }
        result.append(std::move(row));
    }
    return result;
}

std::string vxsd_type_name(int type)
{
    static const std::map<int, std::string> names = {
        {VXSD::TypeUndefined, "Undefined"}, {VXSD::TypeBoolean, "Boolean"},
        {VXSD::TypeInteger, "Integer"},     {VXSD::TypeReal, "Real"},
        {VXSD::TypeString, "String"},       {VXSD::TypeUUID, "UUID"},
        {VXSD::TypeDate, "Date"},           {VXSD::TypeURI, "URI"},
        {VXSD::TypeBinary, "Binary"},       {VXSD::TypeMap, "Map"},
        {VXSD::TypeArray, "Array"},
    };
    auto it = names.find(type);
    if (it == names.end())
    {
        return "<unknown VXSD type " + std::to_string(type) + ">";
    }
    return it->second;
}
