// Feeds arbitrary text to name-value parsing, one pair per line as objects receive them, and prints each back.
#include "vxnamevalue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
    {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<VXNameValue>> pairs;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        // Lines are C strings to the parser: a zero byte ends the line early.
        const std::string line = text.substr(start, end - start);
        pairs.push_back(std::make_unique<VXNameValue>(line.c_str()));
        VXNameValue& nv = *pairs.back();
        (void)nv.printNameValue();
        (void)nv.getString();
        start = end + 1;
    }
    return 0;
}
