// Small text-stream helpers.
#include "vxstreamtools.h"

void vx_unescape_string(std::string& text)
{
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        // The character produced by a pair is never the start of another pair.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n'))
        {
            result += text[i + 1] == 'n' ? '\n' : '\\';
            i += 2;
        }
        else
        {
            result += text[i];
            ++i;
        }
    }
    text.swap(result);
}
