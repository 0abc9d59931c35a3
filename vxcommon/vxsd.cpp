// VXSD: implementation classes, use counting, conversions, container operations and the XML-RPC form.
#include "vxsd.h"

#include "vxdate.h"
#include "vxstring.h"
#include "vxuri.h"
#include "vxuuid.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <tuple>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Objects with this count live for the whole process: never counted, never deleted, never shared.
constexpr uint32_t kNeverReleased = 0xFFFFFFFFu;
// Every index above this one (every negative index widened with its sign) is out of range.
constexpr uint64_t kMaxIndex = 0x7FFFFFFFu;

class ImplMap;
class ImplArray;

const VXSD::Binary& sharedEmptyBinary()
{
    static const VXSD::Binary empty;
    return empty;
}

const std::string& sharedEmptyString()
{
    static const std::string empty;
    return empty;
}

const VXSD::map_t& sharedEmptyMap()
{
    static const VXSD::map_t empty;
    return empty;
}

const VXSD::array_t& sharedEmptyArray()
{
    static const VXSD::array_t empty;
    return empty;
}

// Truncation toward zero; a result outside the 32-bit range (and NaN) gives the processor's
// integer-indefinite value, as the hardware conversion does.
int32_t truncateToInt32(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
    {
        return static_cast<int32_t>(value);
    }
    return INT32_MIN;
}

std::string formatDouble(const char* format, double value)
{
    char small[64];
    const int length = std::snprintf(small, sizeof(small), format, value);
    if (length < 0)
    {
        return std::string();
    }
    if (static_cast<size_t>(length) < sizeof(small))
    {
        return std::string(small, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Reads a stream over borrowed bytes without copying them.
class ViewStreamBuf : public std::streambuf
{
public:
    explicit ViewStreamBuf(std::string_view text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

void appendBase64(std::string& out, const VXSD::Binary& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t n = bytes.size();
    out.reserve(out.size() + (n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3)
    {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    if (i < n)
    {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (i + 1 < n ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < n ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
}

// Each thread keeps the blocks it frees on lists of its own, one per block size, and makes new ones from
// them: a few instructions instead of a trip through the general allocator, and no merging of freed
// chunks later on. A block freed on another thread than the one that made it joins that thread's list.
// The lists are bounded, and given back when their thread ends.
constexpr size_t kBlockSizes[] = {32, 48, 64, vxsd_blocks::MAX_BLOCK};
constexpr size_t kBlockClasses = sizeof(kBlockSizes) / sizeof(kBlockSizes[0]);
// Up to this many bytes of each size stay cached: enough for the values of a large document to be
// read again from the blocks that the previous one gave back.
constexpr size_t kMaxCachedBytes = size_t(16) << 20;

size_t blockClass(size_t size)
{
    size_t c = 0;
    while (kBlockSizes[c] < size)
    {
        ++c;
    }
    return c;
}

struct BlockList
{
    void* head;
    size_t count;
};

struct BlockLists
{
    BlockList lists[kBlockClasses];
    bool closed; // the thread is ending: blocks go straight back to the allocator
};

// Plain data, so it stays usable while other per-thread objects are being destroyed.
thread_local BlockLists tBlocks = {};

void poisonBlock(void* block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    // Past the link word a cached block is not to be touched: a use after release still shows.
    __asan_poison_memory_region(static_cast<char*>(block) + sizeof(void*), size - sizeof(void*));
#else
    (void)block;
    (void)size;
#endif
}

void unpoisonBlock(void* block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(block, size);
#else
    (void)block;
    (void)size;
#endif
}

struct BlockListsCloser
{
    ~BlockListsCloser()
    {
        tBlocks.closed = true;
        for (size_t c = 0; c < kBlockClasses; ++c)
        {
            BlockList& list = tBlocks.lists[c];
            while (list.head)
            {
                void* block = list.head;
                unpoisonBlock(block, kBlockSizes[c]);
                list.head = *static_cast<void**>(block);
                ::operator delete(block);
            }
            list.count = 0;
        }
    }
};
} // namespace

void* vxsd_blocks::take(size_t size)
{
    const size_t c = blockClass(size);
    BlockList& list = tBlocks.lists[c];
    if (void* block = list.head)
    {
        unpoisonBlock(block, kBlockSizes[c]);
        list.head = *static_cast<void**>(block);
        --list.count;
        // Blocks come back in the order their values were released, scattered over the heap: the next
        // one's link is fetched now, so that taking it does not wait on memory.
        __builtin_prefetch(list.head);
        return block;
    }
    return ::operator new(kBlockSizes[c]);
}

void vxsd_blocks::give(void* block, size_t size) noexcept
{
    const size_t c = blockClass(size);
    BlockList& list = tBlocks.lists[c];
    if (tBlocks.closed || list.count >= kMaxCachedBytes / kBlockSizes[c])
    {
        ::operator delete(block);
        return;
    }
    if (list.count == 0)
    {
        // Gives the lists back when the thread ends.
        static thread_local BlockListsCloser closer;
        (void)closer;
    }
    *static_cast<void**>(block) = list.head;
    list.head = block;
    ++list.count;
    poisonBlock(block, kBlockSizes[c]);
}

namespace
{
} // namespace

// ---------------------------------------------------------------------------------------------------
// The base of every implementation; its own behaviour is that of the undefined value.

class VXSD::Impl
{
public:
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    virtual ~Impl() = default;

    static void* operator new(size_t size)
    {
        return size <= vxsd_blocks::MAX_BLOCK ? vxsd_blocks::take(size) : ::operator new(size);
    }
    static void operator delete(void* block, size_t size)
    {
        if (size <= vxsd_blocks::MAX_BLOCK)
        {
            vxsd_blocks::give(block, size);
        }
        else
        {
            ::operator delete(block);
        }
    }

    static void acquire(Impl* impl)
    {
        if (impl && impl->mUseCount != kNeverReleased)
        {
            ++impl->mUseCount;
        }
    }

    static void release(Impl* impl)
    {
        if (impl && impl->mUseCount != kNeverReleased && --impl->mUseCount == 0)
        {
            delete impl;
        }
    }

    // The new implementation is taken before the old one is let go, so storing a value's own
    // implementation (or one the old one holds) is safe.
    static void reset(Impl*& var, Impl* next)
    {
        acquire(next);
        Impl* old = var;
        var = next;
        release(old);
    }

    bool isShared() const { return mUseCount > 1 && mUseCount != kNeverReleased; }

    // Operations on the undefined value (a null pointer) go to this object. It is never stored in a value.
    static Impl& undefined()
    {
        static Impl instance;
        return instance;
    }
    static Impl& safe(Impl* impl) { return impl ? *impl : undefined(); }
    static const Impl& safe(const Impl* impl) { return impl ? *impl : undefined(); }

    virtual ImplMap& writableMap(Impl*& var);
    virtual ImplArray& writableArray(Impl*& var);

    virtual VXSD::Type type() const { return VXSD::TypeUndefined; }

    virtual void assign(Impl*& var, bool value);
    virtual void assign(Impl*& var, int32_t value);
    virtual void assign(Impl*& var, double value);
    virtual void assign(Impl*& var, std::string_view value);
    virtual void assign(Impl*& var, std::string&& value);
    virtual void assign(Impl*& var, const VXUUID& value);
    virtual void assign(Impl*& var, const VXDate& value);
    virtual void assign(Impl*& var, const VXURI& value);
    virtual void assign(Impl*& var, const VXSD::Binary& value);
    virtual void assign(Impl*& var, VXSD::Binary&& value);

    virtual bool asBoolean() const { return false; }
    virtual int32_t asInteger() const { return 0; }
    virtual double asReal() const { return 0.0; }
    virtual std::string asString() const { return std::string(); }
    virtual VXUUID asUUID() const { return VXUUID(); }
    virtual VXDate asDate() const { return VXDate(); }
    virtual VXURI asURI() const { return VXURI(); }
    virtual const VXSD::Binary& asBinary() const { return sharedEmptyBinary(); }
    virtual const std::string& asStringRef() const { return sharedEmptyString(); }
    // Appends the datum's XML-RPC form, without the enclosing value element.
    virtual void appendXmlRpc(std::string& out) const { out += "<nil/>"; }
    // A nested value's text goes straight into its parent's text.
    static void appendValueXmlRpc(std::string& out, const VXSD& value)
    {
        out += "<value>";
        safe(value.mImpl).appendXmlRpc(out);
        out += "</value>";
    }

    virtual bool has(std::string_view) const { return false; }
    virtual VXSD get(uint64_t) const { return VXSD(); }
    virtual VXSD get(std::string_view) const { return VXSD(); }
    virtual VXSD keys() const { return VXSD::emptyArray(); }
    virtual void erase(uint64_t) {}
    virtual void erase(const std::string&) {}
    virtual const VXSD& elementRef(uint64_t) const { return VXSD::sharedUndefined(); }
    virtual const VXSD& elementRef(std::string_view) const { return VXSD::sharedUndefined(); }
    virtual size_t size() const { return 0; }
    virtual VXSD::map_const_iterator beginMap() const { return sharedEmptyMap().end(); }
    virtual VXSD::map_const_iterator endMap() const { return sharedEmptyMap().end(); }
    virtual VXSD::array_const_iterator beginArray() const { return sharedEmptyArray().end(); }
    virtual VXSD::array_const_iterator endArray() const { return sharedEmptyArray().end(); }

    uint32_t mUseCount = 0;
};

namespace
{
// One datum of kind K. The datum is replaced in place when this implementation is not shared;
// otherwise a new implementation is built first and then stored.
template <VXSD::Type K, class T>
class ImplBase : public VXSD::Impl
{
public:
    template <class U>
    explicit ImplBase(U&& value) : mValue(std::forward<U>(value))
    {
    }

    VXSD::Type type() const override { return K; }
    const T& value() const { return mValue; }

protected:
    template <class Self, class U>
    void assignDatum(Impl*& var, U&& value)
    {
        if (!isShared())
        {
            mValue = std::forward<U>(value);
        }
        else
        {
            Impl::reset(var, new Self(std::forward<U>(value)));
        }
    }

    T mValue;
};

class ImplBoolean final : public ImplBase<VXSD::TypeBoolean, bool>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, bool value) override { assignDatum<ImplBoolean>(var, value); }

    bool asBoolean() const override { return mValue; }
    int32_t asInteger() const override { return mValue ? 1 : 0; }
    double asReal() const override { return mValue ? 1.0 : 0.0; }
    // False has no word: it is the empty string.
    std::string asString() const override { return mValue ? "true" : std::string(); }
    void appendXmlRpc(std::string& out) const override
    {
        out += mValue ? "<boolean>1</boolean>" : "<boolean>0</boolean>";
    }
};

class ImplInteger final : public ImplBase<VXSD::TypeInteger, int32_t>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, int32_t value) override { assignDatum<ImplInteger>(var, value); }

    bool asBoolean() const override { return mValue != 0; }
    int32_t asInteger() const override { return mValue; }
    double asReal() const override { return mValue; }
    std::string asString() const override { return std::to_string(mValue); }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<int>";
        out += std::to_string(mValue);
        out += "</int>";
    }
};

class ImplReal final : public ImplBase<VXSD::TypeReal, double>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, double value) override { assignDatum<ImplReal>(var, value); }

    bool asBoolean() const override { return !std::isnan(mValue) && mValue != 0.0; }
    int32_t asInteger() const override { return std::isnan(mValue) ? 0 : truncateToInt32(mValue); }
    double asReal() const override { return mValue; }
    std::string asString() const override { return formatDouble("%lg", mValue); }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<double>";
        out += formatDouble("%f", mValue);
        out += "</double>";
    }
};

class ImplString final : public ImplBase<VXSD::TypeString, std::string>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, std::string_view value) override { assignDatum<ImplString>(var, value); }
    void assign(Impl*& var, std::string&& value) override { assignDatum<ImplString>(var, std::move(value)); }

    bool asBoolean() const override { return !mValue.empty(); }
    int32_t asInteger() const override { return truncateToInt32(asReal()); }
    double asReal() const override { return vxsd_string_to_real(mValue); }
    std::string asString() const override { return mValue; }
    VXUUID asUUID() const override { return mValue.empty() ? VXUUID() : VXUUID(mValue); }
    VXDate asDate() const override { return VXDate(mValue); }
    VXURI asURI() const override { return VXURI(mValue); }
    const std::string& asStringRef() const override { return mValue; }
    size_t size() const override { return mValue.size(); }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<string>";
        out += vx_xml_escape(mValue);
        out += "</string>";
    }
};

class ImplUUID final : public ImplBase<VXSD::TypeUUID, VXUUID>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, const VXUUID& value) override { assignDatum<ImplUUID>(var, value); }

    std::string asString() const override { return mValue.asString(); }
    VXUUID asUUID() const override { return mValue; }
    void appendXmlRpc(std::string& out) const override
    {
        // Hexadecimal digits and dashes only: nothing to escape.
        out += "<string>";
        out += mValue.asString();
        out += "</string>";
    }
};

class ImplDate final : public ImplBase<VXSD::TypeDate, VXDate>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, const VXDate& value) override { assignDatum<ImplDate>(var, value); }

    int32_t asInteger() const override { return truncateToInt32(mValue.secondsSinceEpoch()); }
    double asReal() const override { return mValue.secondsSinceEpoch(); }
    std::string asString() const override { return mValue.asString(); }
    VXDate asDate() const override { return mValue; }
    void appendXmlRpc(std::string& out) const override
    {
        // Whole seconds, no zone designator.
        const VXDate whole(std::trunc(mValue.secondsSinceEpoch()));
        out += "<dateTime.iso8601>";
        out += whole.formatUtc("%FT%T");
        out += "</dateTime.iso8601>";
    }
};

class ImplURI final : public ImplBase<VXSD::TypeURI, VXURI>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, const VXURI& value) override { assignDatum<ImplURI>(var, value); }

    std::string asString() const override { return mValue.asString(); }
    VXURI asURI() const override { return mValue; }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<string>";
        out += vx_xml_escape(mValue.asString());
        out += "</string>";
    }
};

class ImplBinary final : public ImplBase<VXSD::TypeBinary, VXSD::Binary>
{
public:
    using Impl::assign;
    using ImplBase::ImplBase;
    void assign(Impl*& var, const VXSD::Binary& value) override { assignDatum<ImplBinary>(var, value); }
    void assign(Impl*& var, VXSD::Binary&& value) override { assignDatum<ImplBinary>(var, std::move(value)); }

    const VXSD::Binary& asBinary() const override { return mValue; }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<base64>";
        appendBase64(out, mValue);
        out += "</base64>";
    }
};

class ImplMap final : public VXSD::Impl
{
public:
    ImplMap() = default;
    explicit ImplMap(const VXSD::map_t& entries) : mData(entries) {}

    VXSD::map_t& data() { return mData; }
    const VXSD::map_t& data() const { return mData; }

    ImplMap& writableMap(Impl*& var) override
    {
        if (!isShared())
        {
            return *this;
        }
        // Only this level is copied: each entry's value goes on sharing its implementation.
        ImplMap* copy = new ImplMap(mData);
        Impl::reset(var, copy);
        return *copy;
    }

    VXSD::Type type() const override { return VXSD::TypeMap; }
    bool asBoolean() const override { return !mData.empty(); }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<struct>";
        for (const auto& [key, value] : mData)
        {
            out += "<member><name>";
            out += vx_xml_escape(key);
            out += "</name>";
            appendValueXmlRpc(out, value);
            out += "</member>";
        }
        out += "</struct>";
    }

    bool has(std::string_view key) const override { return mData.find(key) != mData.end(); }
    VXSD get(std::string_view key) const override { return elementRef(key); }
    VXSD keys() const override
    {
        VXSD result = VXSD::emptyArray(mData.size());
        for (const auto& entry : mData)
        {
            result.append(VXSD(entry.first));
        }
        return result;
    }
    void erase(const std::string& key) override { mData.erase(key); }
    const VXSD& elementRef(std::string_view key) const override
    {
        auto it = mData.find(key);
        return it == mData.end() ? VXSD::sharedUndefined() : it->second;
    }
    const VXSD& elementRef(const std::string& key) const { return elementRef(std::string_view(key)); }
    size_t size() const override { return mData.size(); }
    VXSD::map_const_iterator beginMap() const override { return mData.begin(); }
    VXSD::map_const_iterator endMap() const override { return mData.end(); }

private:
    VXSD::map_t mData;
};

class ImplArray final : public VXSD::Impl
{
public:
    ImplArray() = default;
    explicit ImplArray(const VXSD::array_t& elements)
    {
        mData.reserve(elements.size());
        mData.insert(mData.end(), elements.begin(), elements.end());
    }

    VXSD::array_t& data() { return mData; }
    const VXSD::array_t& data() const { return mData; }

    ImplArray& writableArray(Impl*& var) override
    {
        if (!isShared())
        {
            return *this;
        }
        ImplArray* copy = new ImplArray(mData);
        Impl::reset(var, copy);
        return *copy;
    }

    VXSD::Type type() const override { return VXSD::TypeArray; }
    bool asBoolean() const override { return !mData.empty(); }
    void appendXmlRpc(std::string& out) const override
    {
        out += "<array><data>";
        for (const VXSD& value : mData)
        {
            appendValueXmlRpc(out, value);
        }
        out += "</data></array>";
    }

    VXSD get(uint64_t index) const override { return elementRef(index); }
    void erase(uint64_t index) override
    {
        if (index <= kMaxIndex && index < mData.size())
        {
            mData.erase(mData.begin() + static_cast<ptrdiff_t>(index));
        }
    }
    const VXSD& elementRef(uint64_t index) const override
    {
        if (index > kMaxIndex || index >= mData.size())
        {
            return VXSD::sharedUndefined();
        }
        return mData[index];
    }
    size_t size() const override { return mData.size(); }
    VXSD::array_const_iterator beginArray() const override { return mData.begin(); }
    VXSD::array_const_iterator endArray() const override { return mData.end(); }

private:
    VXSD::array_t mData;
};

// An undefined value takes a new implementation straight away: nothing to dispatch on, nothing to let go.
template <class T, class U>
bool adoptIfUndefined(VXSD::Impl*& var, U&& value)
{
    if (var)
    {
        return false;
    }
    var = new T(std::forward<U>(value));
    var->mUseCount = 1;
    return true;
}

// Readers of the written forms add keys in increasing order (the writers walk the map in key order), so
// the place after the last entry is tried before the search.
VXSD::map_t::iterator lowerBoundFromEnd(VXSD::map_t& entries, std::string_view key)
{
    if (entries.empty() || std::string_view(entries.rbegin()->first) < key)
    {
        return entries.end();
    }
    return entries.lower_bound(key);
}

// Index given as a signed 32-bit number, widened with its sign.
uint64_t widenIndex(int32_t index)
{
    return static_cast<uint64_t>(static_cast<int64_t>(index));
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Base behaviour: every kind but the overriding one is replaced by a new implementation.

ImplMap& VXSD::Impl::writableMap(Impl*& var)
{
    ImplMap* map = new ImplMap();
    reset(var, map);
    return *map;
}

ImplArray& VXSD::Impl::writableArray(Impl*& var)
{
    ImplArray* array = new ImplArray();
    reset(var, array);
    return *array;
}

void VXSD::Impl::assign(Impl*& var, bool value)
{
    reset(var, new ImplBoolean(value));
}
void VXSD::Impl::assign(Impl*& var, int32_t value)
{
    reset(var, new ImplInteger(value));
}
void VXSD::Impl::assign(Impl*& var, double value)
{
    reset(var, new ImplReal(value));
}
void VXSD::Impl::assign(Impl*& var, std::string_view value)
{
    reset(var, new ImplString(value));
}
void VXSD::Impl::assign(Impl*& var, std::string&& value)
{
    reset(var, new ImplString(std::move(value)));
}
void VXSD::Impl::assign(Impl*& var, const VXUUID& value)
{
    reset(var, new ImplUUID(value));
}
void VXSD::Impl::assign(Impl*& var, const VXDate& value)
{
    reset(var, new ImplDate(value));
}
void VXSD::Impl::assign(Impl*& var, const VXURI& value)
{
    reset(var, new ImplURI(value));
}
void VXSD::Impl::assign(Impl*& var, const VXSD::Binary& value)
{
    reset(var, new ImplBinary(value));
}
void VXSD::Impl::assign(Impl*& var, VXSD::Binary&& value)
{
    reset(var, new ImplBinary(std::move(value)));
}

// ---------------------------------------------------------------------------------------------------
// VXSD

VXSD::~VXSD()
{
    Impl::release(mImpl);
}

VXSD::VXSD(const VXSD& other) noexcept : mImpl(other.mImpl)
{
    Impl::acquire(mImpl);
}

VXSD& VXSD::operator=(const VXSD& other) noexcept
{
    Impl::reset(mImpl, other.mImpl);
    return *this;
}

VXSD& VXSD::operator=(VXSD&& other) noexcept
{
    if (this != &other)
    {
        Impl* old = mImpl;
        mImpl = other.mImpl;
        other.mImpl = nullptr;
        Impl::release(old);
    }
    return *this;
}

VXSD::VXSD(bool value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(int32_t value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(double value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(const char* value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(std::string_view value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(const std::string& value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(std::string&& value) : mImpl(nullptr)
{
    assign(std::move(value));
}
VXSD::VXSD(const VXUUID& value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(VXUUID&& value) : mImpl(nullptr)
{
    assign(std::move(value));
}
VXSD::VXSD(const VXDate& value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(VXDate&& value) : mImpl(nullptr)
{
    assign(std::move(value));
}
VXSD::VXSD(const VXURI& value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(const Binary& value) : mImpl(nullptr)
{
    assign(value);
}
VXSD::VXSD(Binary&& value) : mImpl(nullptr)
{
    assign(std::move(value));
}

void VXSD::assign(bool value)
{
    if (adoptIfUndefined<ImplBoolean>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(int32_t value)
{
    if (adoptIfUndefined<ImplInteger>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(double value)
{
    if (adoptIfUndefined<ImplReal>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(const char* value)
{
    Impl::safe(mImpl).assign(mImpl, value ? std::string_view(value) : std::string_view());
}
void VXSD::assign(std::string_view value)
{
    if (adoptIfUndefined<ImplString>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(const std::string& value)
{
    if (adoptIfUndefined<ImplString>(mImpl, std::string_view(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, std::string_view(value));
}
void VXSD::assign(std::string&& value)
{
    if (adoptIfUndefined<ImplString>(mImpl, std::move(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, std::move(value));
}
void VXSD::assign(const VXUUID& value)
{
    if (adoptIfUndefined<ImplUUID>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
// An identifier, a date or a URI has nothing worth taking: the move forms copy.
void VXSD::assign(VXUUID&& value)
{
    if (adoptIfUndefined<ImplUUID>(mImpl, static_cast<const VXUUID&>(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, static_cast<const VXUUID&>(value));
}
void VXSD::assign(const VXDate& value)
{
    if (adoptIfUndefined<ImplDate>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(VXDate&& value)
{
    if (adoptIfUndefined<ImplDate>(mImpl, static_cast<const VXDate&>(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, static_cast<const VXDate&>(value));
}
void VXSD::assign(const VXURI& value)
{
    if (adoptIfUndefined<ImplURI>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(VXURI&& value)
{
    if (adoptIfUndefined<ImplURI>(mImpl, static_cast<const VXURI&>(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, static_cast<const VXURI&>(value));
}
void VXSD::assign(const Binary& value)
{
    if (adoptIfUndefined<ImplBinary>(mImpl, value))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, value);
}
void VXSD::assign(Binary&& value)
{
    if (adoptIfUndefined<ImplBinary>(mImpl, std::move(value)))
    {
        return;
    }
    Impl::safe(mImpl).assign(mImpl, std::move(value));
}

void VXSD::clear()
{
    Impl* old = mImpl;
    mImpl = nullptr;
    Impl::release(old);
}

VXSD::Type VXSD::type() const
{
    return Impl::safe(mImpl).type();
}

std::string VXSD::typeName(int type)
{
    static const char* const names[] = {"Undefined", "Boolean", "Integer", "Real", "String", "UUID",
                                        "Date",      "URI",     "Binary",  "Map",  "Array"};
    if (type >= 0 && type <= TypeArray)
    {
        return names[type];
    }
    return "** invalid type value " + std::to_string(type);
}

bool VXSD::asBoolean() const
{
    return Impl::safe(mImpl).asBoolean();
}
int32_t VXSD::asInteger() const
{
    return Impl::safe(mImpl).asInteger();
}
double VXSD::asReal() const
{
    return Impl::safe(mImpl).asReal();
}
std::string VXSD::asString() const
{
    return Impl::safe(mImpl).asString();
}
VXUUID VXSD::asUUID() const
{
    return Impl::safe(mImpl).asUUID();
}
VXDate VXSD::asDate() const
{
    return Impl::safe(mImpl).asDate();
}
VXURI VXSD::asURI() const
{
    return Impl::safe(mImpl).asURI();
}
const VXSD::Binary& VXSD::asBinary() const
{
    return Impl::safe(mImpl).asBinary();
}
const std::string& VXSD::asStringRef() const
{
    return Impl::safe(mImpl).asStringRef();
}
size_t VXSD::size() const
{
    return Impl::safe(mImpl).size();
}

std::string VXSD::asXmlRpc() const
{
    std::string out;
    Impl::appendValueXmlRpc(out, *this);
    return out;
}

// --- maps ---

VXSD& VXSD::operator[](std::string_view key)
{
    map_t& entries = Impl::safe(mImpl).writableMap(mImpl).data();
    auto it = lowerBoundFromEnd(entries, key);
    if (it == entries.end() || std::string_view(it->first) != key)
    {
        it = entries.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    }
    return it->second;
}

VXSD& VXSD::moveKeyElement(std::string&& key)
{
    map_t& entries = Impl::safe(mImpl).writableMap(mImpl).data();
    // Moves the key only when it adds the entry. Keys mostly come in increasing order: a new last
    // entry is placed without the search.
    if (entries.empty() || std::string_view(entries.rbegin()->first) < std::string_view(key))
    {
        return entries
            .emplace_hint(entries.end(), std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                          std::forward_as_tuple())
            ->second;
    }
    return entries.try_emplace(std::move(key)).first->second;
}

const VXSD& VXSD::operator[](std::string_view key) const
{
    return Impl::safe(mImpl).elementRef(key);
}

bool VXSD::has(std::string_view key) const
{
    return Impl::safe(mImpl).has(key);
}

VXSD VXSD::get(std::string_view key) const
{
    return Impl::safe(mImpl).get(key);
}

VXSD& VXSD::insert(std::string_view key, VXSD&& value)
{
    // The value is taken before the lookup: a present key leaves it undefined, not untouched.
    VXSD taken(std::move(value));
    map_t& entries = Impl::safe(mImpl).writableMap(mImpl).data();
    // Keys mostly arrive in increasing order (readers of the written forms): the place after the last
    // entry costs one comparison, any other place the search. The entry is made before its place is
    // known; a present key drops it, and with it the value.
    entries.emplace_hint(entries.end(), std::piecewise_construct, std::forward_as_tuple(key),
                         std::forward_as_tuple(std::move(taken)));
    return *this;
}

VXSD& VXSD::insert(std::string_view key, const VXSD& value)
{
    VXSD taken(value);
    return insert(key, std::move(taken));
}

void VXSD::emplaceMovedKey(std::string&& key, VXSD&& value)
{
    map_t& entries = Impl::safe(mImpl).writableMap(mImpl).data();
    entries.try_emplace(std::move(key), std::move(value));
}

void VXSD::emplace(std::string_view key, VXSD&& value)
{
    insert(key, std::move(value));
}

void VXSD::emplace(std::string_view key, const VXSD& value)
{
    insert(key, value);
}

void VXSD::erase(const std::string& key)
{
    Impl::safe(mImpl).writableMap(mImpl).erase(key);
}

VXSD VXSD::keys() const
{
    return Impl::safe(mImpl).keys();
}

VXSD::map_iterator VXSD::beginMap()
{
    return Impl::safe(mImpl).writableMap(mImpl).data().begin();
}
VXSD::map_iterator VXSD::endMap()
{
    return Impl::safe(mImpl).writableMap(mImpl).data().end();
}
VXSD::map_const_iterator VXSD::beginMap() const
{
    return Impl::safe(mImpl).beginMap();
}
VXSD::map_const_iterator VXSD::endMap() const
{
    return Impl::safe(mImpl).endMap();
}

VXSD VXSD::emptyMap()
{
    VXSD value;
    Impl::reset(value.mImpl, new ImplMap());
    return value;
}

// --- arrays ---

VXSD& VXSD::operator[](size_t index)
{
    array_t& elements = Impl::safe(mImpl).writableArray(mImpl).data();
    if (index > kMaxIndex)
    {
        index = 0;
    }
    if (index >= elements.size())
    {
        elements.resize(index + 1);
    }
    return elements[index];
}

const VXSD& VXSD::operator[](size_t index) const
{
    return Impl::safe(mImpl).elementRef(uint64_t(index));
}

VXSD VXSD::get(int32_t index) const
{
    return Impl::safe(mImpl).get(widenIndex(index));
}

void VXSD::set(int32_t index, const VXSD& value)
{
    // Taken first: the value may be an element of this very array, which growth would move.
    VXSD taken(value);
    array_t& elements = Impl::safe(mImpl).writableArray(mImpl).data();
    const uint64_t i = widenIndex(index);
    if (i > kMaxIndex)
    {
        return;
    }
    if (i >= elements.size())
    {
        elements.resize(i + 1);
    }
    elements[i] = std::move(taken);
}

void VXSD::insert(int32_t index, VXSD&& value)
{
    VXSD taken(std::move(value));
    array_t& elements = Impl::safe(mImpl).writableArray(mImpl).data();
    const uint64_t i = widenIndex(index);
    if (i > kMaxIndex)
    {
        return;
    }
    if (i >= elements.size())
    {
        elements.resize(i + 1);
    }
    elements.insert(elements.begin() + static_cast<ptrdiff_t>(i), std::move(taken));
}

void VXSD::insert(int32_t index, const VXSD& value)
{
    VXSD taken(value);
    insert(index, std::move(taken));
}

VXSD& VXSD::append(VXSD&& value)
{
    VXSD taken(std::move(value));
    array_t& elements = Impl::safe(mImpl).writableArray(mImpl).data();
    elements.push_back(std::move(taken));
    return elements.back();
}

VXSD& VXSD::append(const VXSD& value)
{
    VXSD taken(value);
    return append(std::move(taken));
}

void VXSD::erase(int32_t index)
{
    Impl::safe(mImpl).writableArray(mImpl).erase(widenIndex(index));
}

VXSD::array_iterator VXSD::beginArray()
{
    return Impl::safe(mImpl).writableArray(mImpl).data().begin();
}
VXSD::array_iterator VXSD::endArray()
{
    return Impl::safe(mImpl).writableArray(mImpl).data().end();
}
VXSD::array_const_iterator VXSD::beginArray() const
{
    return Impl::safe(mImpl).beginArray();
}
VXSD::array_const_iterator VXSD::endArray() const
{
    return Impl::safe(mImpl).endArray();
}

VXSD VXSD::emptyArray()
{
    VXSD value;
    Impl::reset(value.mImpl, new ImplArray());
    return value;
}

VXSD VXSD::emptyArray(size_t reserve)
{
    ImplArray* array = new ImplArray();
    VXSD value;
    Impl::reset(value.mImpl, array);
    array->data().reserve(reserve);
    return value;
}

const VXSD& VXSD::sharedUndefined()
{
    static const VXSD undefined;
    return undefined;
}

// ---------------------------------------------------------------------------------------------------

double vxsd_string_to_real(std::string_view text)
{
    ViewStreamBuf buffer(text);
    std::istream in(&buffer);
    double value = 0.0;
    in >> value;
    if (!in)
    {
        return value;
    }
    // Anything after the number spoils the whole text.
    char next;
    if (in.get(next))
    {
        return 0.0;
    }
    return value;
}
