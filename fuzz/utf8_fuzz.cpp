// Feeds arbitrary bytes to the UTF-8 decoder and the helpers built on it, checking their invariants.
#include "vxfuzzcommon.h"
#include "vxstring.h"
#include "vxunicode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const VXCodepointString decoded = vx_utf8_to_wstring(text);
    check(decoded.size() <= text.size());
    for (vxwchar c : decoded)
    {
        check(c <= 0x7FFFFFFF);
    }
    // Sanitising is decoding and encoding again, and doing it twice changes nothing more.
    const std::string clean = vx_utf8_sanitize(text);
    check(clean == vx_wstring_to_utf8(decoded));
    check(vx_utf8_sanitize(clean) == clean);

    const int32_t limit = size ? static_cast<int32_t>(data[0] % 16) : 0;
    const std::string cut = vx_utf8_truncate(text, limit);
    check(cut.size() <= static_cast<size_t>(limit) && text.compare(0, cut.size(), cut) == 0);
    const std::string chars = vx_utf8_truncate_chars(text, limit);
    check(text.compare(0, chars.size(), chars) == 0);

    std::vector<std::string> chunks;
    const size_t chunkLimit = static_cast<size_t>(limit) + 1;
    vx_split_into_chunks(chunks, text, chunkLimit, ' ');
    size_t total = 0;
    for (const std::string& chunk : chunks)
    {
        check(!chunk.empty() && chunk.size() <= chunkLimit);
        total += chunk.size();
    }
    check(total <= text.size());

    const vxutf16string utf16 = vx_wstring_to_utf16(decoded);
    check(vx_utf16_char_count(utf16.data(), static_cast<int32_t>(utf16.size())) <=
          static_cast<int32_t>(decoded.size()));
    vx_utf16_to_wstring(reinterpret_cast<const char16_t*>(data), size / 2);

    vx_utf8_debug_text(text);
    vx_utf8_to_lower(text);
    vx_utf8_trim(text);
    std::string emoji = text;
    vx_utf8_remove_emoji(emoji);
    vx_xml_unescape(vx_xml_escape(text, true), true);
    return 0;
}
