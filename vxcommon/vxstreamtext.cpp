// Stream text helpers of the legacy text formats: consuming an expected literal and escaping for one line.
#include "vxstreamtext.h"

#include <istream>

std::istream& operator>>(std::istream& in, const char* expected)
{
    if (!expected)
    {
        return in;
    }
    for (const char* p = expected; *p; ++p)
    {
        if (in.bad())
        {
            break;
        }
        int got = in.get();
        if (got != static_cast<unsigned char>(*p))
        {
            in.setstate(std::ios::failbit);
            break;
        }
    }
    return in;
}

void vx_escape_for_text_line(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c == '\\')
        {
            out += "\\\\";
        }
        else if (c == '\n')
        {
            out += "\\n";
        }
        else
        {
            out += c;
        }
    }
    text.swap(out);
}
