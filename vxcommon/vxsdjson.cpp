// Structured data to and from JSON trees, and a direct JSON text reader that builds values without a tree.
#include "vxsdjson.h"

#include "vxerror.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Low 32 bits, two's complement: 2147483648 gives -2147483648, 4294967296 gives 0.
int32_t wrapToInt32(uint64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t wrapUnsigned(uint64_t value)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    {
        VX_WARNS_ONCE("JSON") << "Integer " << value << " is beyond the signed 64-bit range; keeping its low 32 bits"
                              << VX_ENDL;
    }
    return wrapToInt32(value);
}

// Fills the value in its place, so that members and elements are never built twice or moved.
void fillFromJson(VXSD& out, const boost::json::value& json)
{
    switch (json.kind())
    {
    case boost::json::kind::null:
        out.clear();
        return;
    case boost::json::kind::bool_:
        out.assign(json.get_bool());
        return;
    case boost::json::kind::int64:
        out.assign(wrapToInt32(static_cast<uint64_t>(json.get_int64())));
        return;
    case boost::json::kind::uint64:
        out.assign(wrapUnsigned(json.get_uint64()));
        return;
    case boost::json::kind::double_:
        out.assign(json.get_double());
        return;
    case boost::json::kind::string:
    {
        const boost::json::string& text = json.get_string();
        out.assign(std::string_view(text.data(), text.size()));
        return;
    }
    case boost::json::kind::array:
    {
        const boost::json::array& members = json.get_array();
        out = VXSD::emptyArray(members.size());
        for (const boost::json::value& member : members)
        {
            fillFromJson(out.append(VXSD()), member);
        }
        return;
    }
    case boost::json::kind::object:
    {
        out = VXSD::emptyMap();
        for (const boost::json::key_value_pair& member : json.get_object())
        {
            const boost::json::string_view key = member.key();
            fillFromJson(out[std::string_view(key.data(), key.size())], member.value());
        }
        return;
    }
    }
    out.clear();
}

// Builds values straight from the parser's events. A map is made in its place when it opens and
// each member is then made in its place in the map, so keys are copied once and nothing is moved.
// An array's elements wait on a flat stack until it closes, so that it is made at its full size.
class SDBuilder
{
public:
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    using error_code = boost::json::error_code;
    using string_view = boost::json::string_view;

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code&)
    {
        Frame frame = slot();
        frame.isArray = false;
        place(frame) = VXSD::emptyMap();
        mOpen.push_back(frame);
        return true;
    }
    bool on_object_end(std::size_t, error_code&)
    {
        mOpen.pop_back();
        return true;
    }

    bool on_array_begin(error_code&)
    {
        Frame frame = slot();
        frame.isArray = true;
        frame.base = mWaiting.size();
        mOpen.push_back(frame);
        return true;
    }
    bool on_array_end(std::size_t n, error_code&)
    {
        const Frame frame = mOpen.back();
        mOpen.pop_back();
        VXSD array = VXSD::emptyArray(n);
        for (size_t i = frame.base; i < mWaiting.size(); ++i)
        {
            array.append(std::move(mWaiting[i]));
        }
        mWaiting.resize(frame.base);
        place(frame) = std::move(array);
        return true;
    }

    bool on_key_part(string_view s, std::size_t, error_code&)
    {
        mKey.append(s.data(), s.size());
        return true;
    }
    bool on_key(string_view s, std::size_t, error_code&)
    {
        mKey.append(s.data(), s.size());
        return true;
    }

    bool on_string_part(string_view s, std::size_t, error_code&)
    {
        mPart.append(s.data(), s.size());
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code&)
    {
        if (mPart.empty())
        {
            place(slot()).assign(std::string_view(s.data(), s.size()));
            return true;
        }
        mPart.append(s.data(), s.size());
        place(slot()).assign(std::move(mPart));
        mPart.clear();
        return true;
    }

    bool on_number_part(string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, string_view, error_code&)
    {
        place(slot()).assign(wrapToInt32(uint64_t(i)));
        return true;
    }
    bool on_uint64(std::uint64_t u, string_view, error_code&)
    {
        place(slot()).assign(wrapUnsigned(u));
        return true;
    }
    bool on_double(double d, string_view, error_code&)
    {
        place(slot()).assign(d);
        return true;
    }
    bool on_bool(bool b, error_code&)
    {
        place(slot()).assign(b);
        return true;
    }
    bool on_null(error_code&)
    {
        // A repeated key takes the later value, null included.
        place(slot()).clear();
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

    VXSD takeResult() { return std::move(mRoot); }
    int32_t count() const { return mCount; }

private:
    // Where a value lives: in a map entry or the root (which never move), or at an index of the
    // waiting elements (which move as that stack grows, so they are found again by index).
    struct Frame
    {
        VXSD* fixed = nullptr;
        size_t index = 0;
        size_t base = 0;
        bool isArray = false;
    };

    VXSD& place(const Frame& frame) { return frame.fixed ? *frame.fixed : mWaiting[frame.index]; }

    // The place of the next value: the entry of the pending key, a new waiting element, or the root.
    Frame slot()
    {
        if (mCount < std::numeric_limits<int32_t>::max())
        {
            ++mCount;
        }
        Frame frame;
        if (mOpen.empty())
        {
            frame.fixed = &mRoot;
        }
        else if (mOpen.back().isArray)
        {
            frame.index = mWaiting.size();
            mWaiting.emplace_back();
        }
        else
        {
            // The key moves into a new entry (after the last one without a search when keys come in
            // order); a present key keeps its entry, which takes the later value.
            frame.fixed = &place(mOpen.back())[std::move(mKey)];
            mKey.clear();
        }
        return frame;
    }

    VXSD mRoot;
    std::vector<Frame> mOpen;
    std::vector<VXSD> mWaiting;
    std::string mKey;
    std::string mPart;
    int32_t mCount = 0;
};

bool onlyWhiteSpace(std::string_view text)
{
    for (char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
        {
            return false;
        }
    }
    return true;
}
} // namespace

VXSD VxsdFromJson(const boost::json::value& json)
{
    VXSD result;
    fillFromJson(result, json);
    return result;
}

boost::json::value VxsdToJson(const VXSD& sd)
{
    switch (sd.type())
    {
    case VXSD::TypeUndefined:
        return nullptr;
    case VXSD::TypeBoolean:
        return sd.asBoolean();
    case VXSD::TypeInteger:
        return static_cast<int64_t>(sd.asInteger());
    case VXSD::TypeReal:
    {
        const double real = sd.asReal();
        if (!std::isfinite(real))
        {
            // JSON has no infinities or NaN; their text would make the whole document unreadable.
            VX_WARNS("JSON") << "Real " << real << " has no JSON form; writing null." << VX_ENDL;
            return nullptr;
        }
        return real;
    }
    case VXSD::TypeString:
    {
        const std::string& text = sd.asStringRef();
        return boost::json::string(boost::json::string_view(text.data(), text.size()));
    }
    case VXSD::TypeUUID:
    case VXSD::TypeDate:
    case VXSD::TypeURI:
    {
        const std::string text = sd.asString();
        return boost::json::string(boost::json::string_view(text.data(), text.size()));
    }
    case VXSD::TypeMap:
    {
        boost::json::object object;
        object.reserve(sd.size());
        for (auto it = sd.beginMap(); it != sd.endMap(); ++it)
        {
            object.insert_or_assign(boost::json::string_view(it->first.data(), it->first.size()),
                                    VxsdToJson(it->second));
        }
        return object;
    }
    case VXSD::TypeArray:
    {
        boost::json::array array;
        array.reserve(sd.size());
        for (auto it = sd.beginArray(); it != sd.endArray(); ++it)
        {
            array.push_back(VxsdToJson(*it));
        }
        return array;
    }
    default:
        // Bytes have no JSON form. The value may come from a peer, so this is refused, not fatal.
        VX_WARNS("JSON") << "Unsupported conversion to JSON from VXSD type (" << int(sd.type()) << "); writing null."
                         << VX_ENDL;
        return nullptr;
    }
}

int32_t VxsdFromJsonText(std::string_view text, VXSD& data, int32_t maxDepth, std::string* error)
{
    data.clear();
    if (onlyWhiteSpace(text))
    {
        return 0;
    }
    boost::json::parse_options options;
    options.max_depth = maxDepth < 0 ? VXSD_JSON_DEFAULT_MAX_DEPTH : static_cast<std::size_t>(maxDepth);
    boost::json::basic_parser<SDBuilder> parser(options);
    boost::json::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size())
    {
        ec = boost::json::error::extra_data;
    }
    if (ec)
    {
        VX_INFOS("JSON") << "Could not read JSON text of " << text.size() << " bytes: " << ec.message() << VX_ENDL;
        if (error)
        {
            *error = ec.message();
        }
        return -1;
    }
    data = parser.handler().takeResult();
    return parser.handler().count();
}

std::string VxsdToJsonText(const VXSD& sd)
{
    return boost::json::serialize(VxsdToJson(sd));
}
