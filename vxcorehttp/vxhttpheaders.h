// Ordered list of HTTP header name and value pairs, for the headers a request sends and a reply brings.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VXCore
{
class HttpHeaders
{
public:
    typedef std::pair<std::string, std::string> header_t;
    typedef std::vector<header_t> container_t;
    typedef container_t::const_iterator const_iterator;
    typedef std::shared_ptr<HttpHeaders> ptr_t;

    HttpHeaders() = default;
    virtual ~HttpHeaders() = default;

    void append(const std::string& name, const std::string& value) { mHeaders.emplace_back(name, value); }
    void append(const char* name, const char* value) { mHeaders.emplace_back(name, value); }
    // Value of the last pair whose name equals name exactly; null when none. Valid until the list changes.
    const std::string* find(const std::string& name) const;
    // Removes the first pair whose name equals name exactly.
    void remove(const std::string& name);
    void clear() { mHeaders.clear(); }

    const_iterator begin() const { return mHeaders.begin(); }
    const_iterator end() const { return mHeaders.end(); }
    size_t size() const { return mHeaders.size(); }

private:
    container_t mHeaders;
};
} // namespace VXCore
