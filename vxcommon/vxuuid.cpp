// VXUUID text form, parsing, comparison and combination.
#include "vxuuid.h"

#include "vxerror.h"
#include "vxmd5.h"
#include "vxrand.h"
#include "vxuuid_linux.h"
#include "vxxxhash.h"

#include <cctype>
#include <istream>
#include <mutex>
#include <ostream>

VXUUID::VXUUID(const std::string& text) : mData{}
{
    if (!text.empty())
    {
        set(text, true);
    }
}

VXUUID::VXUUID(const char* text) : mData{}
{
    if (text && *text)
    {
        set(text, true);
    }
}

bool VXUUID::set(const char* text, bool emit)
{
    return set(std::string(text ? text : ""), emit);
}

bool VXUUID::set(const std::string& text, bool emit)
{
    if (text.empty())
    {
        setNull();
        return true;
    }
    const int status = parseText(text, mData);
    switch (status)
    {
    case PARSE_OK:
        return true;
    case PARSE_DAMAGED:
        if (emit)
        {
            VX_WARNS() << "Warning! Using broken UUID string format" << VX_ENDL;
        }
        return true;
    case PARSE_BAD_LENGTH:
        if (emit)
        {
            VX_WARNS() << "Bad UUID string: " << text << VX_ENDL;
        }
        break;
    default:
        if (emit)
        {
            VX_WARNS() << "Invalid UUID string character" << VX_ENDL;
        }
        break;
    }
    setNull();
    return false;
}

bool VXUUID::validate(const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    uint8_t scratch[UUID_BYTES];
    return parseText(text, scratch) >= 0;
}

bool VXUUID::parseTrimmed(const std::string& text, VXUUID* out)
{
    if (text.empty() || !out)
    {
        return false;
    }
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    {
        --end;
    }
    const std::string trimmed = text.substr(begin, end - begin);
    if (!validate(trimmed))
    {
        return false;
    }
    out->set(trimmed, true);
    return true;
}

void VXUUID::toString(char* out) const
{
    // Same text as "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", without printf's cost.
    static const char hex[] = "0123456789abcdef";
    char* p = out;
    for (size_t i = 0; i < UUID_BYTES; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            *p++ = '-';
        }
        *p++ = hex[mData[i] >> 4];
        *p++ = hex[mData[i] & 0x0f];
    }
    *p = '\0';
}

void VXUUID::toString(std::string& out) const
{
    char buffer[UUID_STR_SIZE];
    toString(buffer);
    out.assign(buffer, UUID_STR_LENGTH);
}

std::string VXUUID::asString() const
{
    std::string out;
    toString(out);
    return out;
}

uint32_t VXUUID::getWordSum() const
{
    uint32_t sum = 0;
    for (size_t word = 0; word < 4; ++word)
    {
        const uint8_t* b = mData + word * 4;
        sum += uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    return sum;
}

VXUUID VXUUID::operator^(const VXUUID& rhs) const
{
    VXUUID result;
    for (size_t i = 0; i < UUID_BYTES; ++i)
    {
        result.mData[i] = mData[i] ^ rhs.mData[i];
    }
    return result;
}

std::ostream& operator<<(std::ostream& out, const VXUUID& id)
{
    char buffer[VXUUID::UUID_STR_SIZE];
    id.toString(buffer);
    return out << buffer;
}

std::istream& operator>>(std::istream& in, VXUUID& id)
{
    std::string text;
    text.reserve(VXUUID::UUID_STR_LENGTH);
    for (size_t i = 0; i < VXUUID::UUID_STR_LENGTH; ++i)
    {
        char c;
        if (!(in >> c))
        {
            break;
        }
        text.push_back(c);
    }
    if (in.fail())
    {
        id.setNull();
    }
    else
    {
        id.set(text, true);
    }
    return in;
}

namespace
{
// The adapter address, read once per process; zero bytes and false when the machine has none.
struct NodeAddress
{
    uint8_t bytes[6] = {};
    bool found = false;
};

const NodeAddress& hardwareNode()
{
    static const NodeAddress node = []
    {
        NodeAddress n;
        n.found = vx_uuid_node_address(n.bytes);
        return n;
    }();
    return node;
}

// Process-wide generator state; every field is guarded by the mutex.
struct Generator
{
    std::mutex mutex;
    bool initialised = false;
    uint8_t node[6] = {};
    uint64_t lastTime = 0;
    uint16_t clockSequence = 0;

    bool clockInitialised = false;
    uint64_t clockLastReading = 0;
    uint32_t clockTicks = 0;

    // Up to 1024 distinct stamps per clock reading; beyond that, wait for the clock to move.
    uint64_t readClock()
    {
        if (!clockInitialised)
        {
            clockLastReading = vx_uuid_system_time();
            clockTicks = 1024;
            clockInitialised = true;
        }
        for (;;)
        {
            const uint64_t reading = vx_uuid_system_time();
            if (reading != clockLastReading)
            {
                clockTicks = 0;
                clockLastReading = reading;
                return reading;
            }
            if (clockTicks < 1024)
            {
                ++clockTicks;
                return reading + clockTicks;
            }
        }
    }
};

Generator& generator()
{
    static Generator g;
    return g;
}
} // namespace

void VXUUID::generate()
{
    Generator& g = generator();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.initialised)
    {
        const NodeAddress& node = hardwareNode();
        if (node.found)
        {
            std::memcpy(g.node, node.bytes, sizeof(g.node));
        }
        else
        {
            // A random node, marked as such by the multicast bit no adapter address carries.
            for (uint8_t& b : g.node)
            {
                b = static_cast<uint8_t>(vx_random_15bit());
            }
            g.node[0] |= 0x80;
        }
        g.lastTime = g.readClock();
        g.clockSequence = static_cast<uint16_t>(vx_random_int(65536));
        g.initialised = true;
    }

    const uint64_t timestamp = g.readClock();
    if (timestamp <= g.lastTime)
    {
        g.clockSequence = static_cast<uint16_t>((g.clockSequence + 1) & 0x3fff);
        if (g.clockSequence == 0)
        {
            g.clockSequence = 1;
        }
    }
    g.lastTime = timestamp;

    uint8_t raw[UUID_BYTES];
    const uint32_t low = static_cast<uint32_t>(timestamp);
    const uint16_t mid = static_cast<uint16_t>(timestamp >> 32);
    const uint16_t high = static_cast<uint16_t>((timestamp >> 48) | 0x1000);
    raw[0] = static_cast<uint8_t>(low >> 24);
    raw[1] = static_cast<uint8_t>(low >> 16);
    raw[2] = static_cast<uint8_t>(low >> 8);
    raw[3] = static_cast<uint8_t>(low);
    raw[4] = static_cast<uint8_t>(mid >> 8);
    raw[5] = static_cast<uint8_t>(mid);
    raw[6] = static_cast<uint8_t>(high >> 8);
    raw[7] = static_cast<uint8_t>(high);
    raw[8] = static_cast<uint8_t>(g.clockSequence >> 8);
    raw[9] = static_cast<uint8_t>(g.clockSequence);
    std::memcpy(raw + 10, g.node, 6);

    WRXXH128::digest(*this, raw, sizeof(raw));
}

void VXUUID::generate(const std::string& text)
{
    WRXXH128::digest(*this, text);
}

VXUUID VXUUID::makeNew(const std::string& text)
{
    VXUUID id;
    if (text.empty())
    {
        id.generate();
    }
    else
    {
        id.generate(text);
    }
    return id;
}

uint32_t VXUUID::makeRandomSeed()
{
    uint8_t raw[UUID_BYTES] = {};
    std::memcpy(raw, hardwareNode().bytes, 6);
    const uint32_t pid = vx_uuid_process_id();
    raw[6] = static_cast<uint8_t>(pid >> 8);
    raw[7] = static_cast<uint8_t>(pid);
    const uint64_t now = vx_uuid_system_time();
    const uint32_t high = static_cast<uint32_t>(now >> 32);
    const uint32_t low = static_cast<uint32_t>(now);
    for (int i = 0; i < 4; ++i)
    {
        raw[8 + i] = static_cast<uint8_t>(high >> (8 * i));
        raw[12 + i] = static_cast<uint8_t>(low >> (8 * i));
    }
    const uint64_t digest = WRXXH64::digest(raw, sizeof(raw));
    return static_cast<uint32_t>(digest >> 32) ^ static_cast<uint32_t>(digest);
}

bool VXUUID::getNodeID(uint8_t node[6])
{
    const NodeAddress& address = hardwareNode();
    std::memcpy(node, address.bytes, sizeof(address.bytes));
    return address.found;
}

VXUUID VXUUID::combine(const VXUUID& other) const
{
    VXUUID result;
    if (isNull())
    {
        return result;
    }
    VXMD5 md5;
    md5.update(mData, UUID_BYTES);
    md5.update(other.mData, UUID_BYTES);
    md5.finalize();
    md5.raw_digest(result.mData);
    return result;
}
