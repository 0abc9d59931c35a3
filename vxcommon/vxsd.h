// VXSD: the structured-data value, a counted copy-on-write handle to one of eleven kinds of datum.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vxdate.h"
#include "vxuri.h"
#include "vxuuid.h"

// Blocks of the values' own small objects (implementations, map entries) come from per-thread lists of freed
// blocks rather than the general allocator: readers make and drop them by the hundred thousand.
namespace vxsd_blocks
{
constexpr size_t MAX_BLOCK = 80;
void* take(size_t size);
void give(void* block, size_t size) noexcept;

template <class T>
struct Allocator
{
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= MAX_BLOCK)
        {
            return static_cast<T*>(take(sizeof(T)));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1 && sizeof(T) <= MAX_BLOCK)
        {
            give(p, sizeof(T));
            return;
        }
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace vxsd_blocks

// A value is one pointer. Copies share the implementation and count its uses; a change first makes
// sure the value holds an unshared implementation of the right kind. The use counts are plain
// integers: a value and every value sharing its implementation belong to one thread at a time.
class VXSD
{
public:
    enum Type
    {
        TypeUndefined = 0,
        TypeBoolean = 1,
        TypeInteger = 2,
        TypeReal = 3,
        TypeString = 4,
        TypeUUID = 5,
        TypeDate = 6,
        TypeURI = 7,
        TypeBinary = 8,
        TypeMap = 9,
        TypeArray = 10
    };

    typedef std::vector<unsigned char> Binary;
    // Keys in byte order; std::less<> lets a string view find an entry without building a key.
    typedef std::map<std::string, VXSD, std::less<>, vxsd_blocks::Allocator<std::pair<const std::string, VXSD>>> map_t;
    typedef std::vector<VXSD> array_t;
    typedef map_t::iterator map_iterator;
    typedef map_t::const_iterator map_const_iterator;
    typedef array_t::iterator array_iterator;
    typedef array_t::const_iterator array_const_iterator;

    class Impl;

    VXSD() noexcept : mImpl(nullptr) {}
    ~VXSD();
    VXSD(const VXSD& other) noexcept;
    VXSD(VXSD&& other) noexcept : mImpl(other.mImpl) { other.mImpl = nullptr; }
    VXSD& operator=(const VXSD& other) noexcept;
    VXSD& operator=(VXSD&& other) noexcept;

    VXSD(bool value);
    VXSD(int32_t value);
    VXSD(double value);
    VXSD(const char* value); // a null pointer gives the empty string
    VXSD(std::string_view value);
    VXSD(const std::string& value);
    VXSD(std::string&& value);
    VXSD(const VXUUID& value);
    VXSD(VXUUID&& value);
    VXSD(const VXDate& value);
    VXSD(VXDate&& value);
    VXSD(const VXURI& value);
    VXSD(const Binary& value);
    VXSD(Binary&& value);
    // Any other pointer would silently become a boolean.
    VXSD(const void*) = delete;

    void assign(bool value);
    void assign(int32_t value);
    void assign(double value);
    void assign(const char* value);
    void assign(std::string_view value);
    void assign(const std::string& value);
    void assign(std::string&& value);
    void assign(const VXUUID& value);
    void assign(VXUUID&& value);
    void assign(const VXDate& value);
    void assign(VXDate&& value);
    void assign(const VXURI& value);
    void assign(VXURI&& value);
    void assign(const Binary& value);
    void assign(Binary&& value);
    void assign(const void*) = delete;

    // Releases the implementation; the value becomes undefined.
    void clear();

    Type type() const;
    static std::string typeName(int type);

    bool asBoolean() const;
    int32_t asInteger() const;
    double asReal() const;
    std::string asString() const;
    VXUUID asUUID() const;
    VXDate asDate() const;
    VXURI asURI() const;
    // The held bytes, or a shared empty vector for any other kind; converts nothing.
    const Binary& asBinary() const;
    // The held string, or a shared empty string for any other kind; converts nothing.
    const std::string& asStringRef() const;
    // The value as an XML-RPC value element, on one line.
    std::string asXmlRpc() const;
    // 0, the byte length of a string, or the element count of a map or array.
    size_t size() const;

    // Maps. A writable access turns a value of any other kind into an empty map first.
    VXSD& operator[](std::string_view key);
    template <class S>
    requires std::same_as<S, std::string> VXSD&
    operator[](S&& key) // a key string given by move is moved into a new entry
    {
        return moveKeyElement(std::move(key));
    }
    const VXSD& operator[](std::string_view key) const;
    bool has(std::string_view key) const;
    VXSD get(std::string_view key) const;
    // Adds the entry unless the key is present; returns this value so calls can be chained.
    VXSD& insert(std::string_view key, VXSD&& value);
    VXSD& insert(std::string_view key, const VXSD& value);
    template <class S>
    requires std::same_as<S, std::string>
    void emplace(S&& key, VXSD&& value) // key and value are left untouched when the key is present
    {
        emplaceMovedKey(std::move(key), std::move(value));
    }
    void emplace(std::string_view key, VXSD&& value);
    void emplace(std::string_view key, const VXSD& value);
    void erase(const std::string& key);
    VXSD keys() const;
    map_iterator beginMap();
    map_iterator endMap();
    map_const_iterator beginMap() const;
    map_const_iterator endMap() const;
    static VXSD emptyMap();

    // Arrays. A writable access turns a value of any other kind into an empty array first; an
    // index above 2147483647 (every negative index) is out of range.
    VXSD& operator[](size_t index);
    const VXSD& operator[](size_t index) const;
    VXSD get(int32_t index) const;
    void set(int32_t index, const VXSD& value);
    void insert(int32_t index, VXSD&& value);
    void insert(int32_t index, const VXSD& value);
    VXSD& append(VXSD&& value);
    VXSD& append(const VXSD& value);
    void erase(int32_t index);
    array_iterator beginArray();
    array_iterator endArray();
    array_const_iterator beginArray() const;
    array_const_iterator endArray() const;
    static VXSD emptyArray();
    static VXSD emptyArray(size_t reserve);

    // The process-wide undefined value, returned by read-only access to absent elements.
    static const VXSD& sharedUndefined();

private:
    VXSD& moveKeyElement(std::string&& key);
    void emplaceMovedKey(std::string&& key, VXSD&& value);

    Impl* mImpl;
};

// The double read from the whole text by formatted stream input (leading white space allowed);
// 0.0 when the text is not wholly one decimal number.
double vxsd_string_to_real(std::string_view text);
