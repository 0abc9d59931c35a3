// Notecard assets: a versioned text document with inventory items embedded in it.
#include "vxnotecard.h"

#include "vxinventorytext.h"

#include <cstdio>
#include <cstring>

namespace
{
void skipBlanks(std::istream& input)
{
    for (;;)
    {
        const int c = input.peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
        {
            return;
        }
        input.get();
    }
}

// Blanks, then the literal's characters one by one; the first difference fails the stream.
bool expect(std::istream& input, const char* literal)
{
    skipBlanks(input);
    for (const char* p = literal; *p; ++p)
    {
        if (input.get() != *p)
        {
            input.setstate(std::ios::failbit);
            return false;
        }
    }
    return input.good();
}

// A decimal number with the line feed right after it.
bool expectNumberLine(std::istream& input, int32_t& number)
{
    if (!(input >> number))
    {
        return false;
    }
    if (input.get() != '\n')
    {
        input.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool expectLine(std::istream& input, const char* literal)
{
    return expect(input, literal) && input.get() == '\n';
}
} // namespace

bool VXNotecard::importEmbeddedItemsStream(std::istream& input)
{
    int32_t version = 0;
    if (!expect(input, "VXEmbeddedItems version") || !expectNumberLine(input, version))
    {
        VX_WARNS() << "Invalid Varrow text file header" << VX_ENDL;
        return false;
    }
    if (version != 1)
    {
        VX_WARNS() << "Invalid VXEmbeddedItems version: " << version << VX_ENDL;
        return false;
    }
    mEmbeddedVersion = version;
    if (!expectLine(input, "{"))
    {
        VX_WARNS() << "Invalid Varrow text file format: missing {" << VX_ENDL;
        return false;
    }
    int32_t count = 0;
    if (!expect(input, "count ") || !expectNumberLine(input, count))
    {
        VX_WARNS() << "Invalid VXEmbeddedItems count" << VX_ENDL;
        return false;
    }
    if (count < 0)
    {
        VX_WARNS() << "Invalid VXEmbeddedItems count value: " << count << VX_ENDL;
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (!expectLine(input, "{"))
        {
            VX_WARNS() << "Invalid VXEmbeddedItems file format: missing {" << VX_ENDL;
            return false;
        }
        int32_t index = 0;
        if (!expect(input, "ext char index ") || !expectNumberLine(input, index))
        {
            VX_WARNS() << "Invalid VXEmbeddedItems file format: missing ext char index" << VX_ENDL;
            return false;
        }
        if (!expectLine(input, "inv_item\t0"))
        {
            VX_WARNS() << "Invalid VXEmbeddedItems file format: missing inv_item" << VX_ENDL;
            return false;
        }
        VXPointer<VXInventoryItem> item = new VXInventoryItem;
        if (!item->importLegacyStream(input))
        {
            VX_INFOS() << "notecard import failed" << VX_ENDL;
            return false;
        }
        mItems.push_back(item);
        if (!expectLine(input, "}"))
        {
            VX_WARNS() << "Invalid VXEmbeddedItems file format: missing }" << VX_ENDL;
            return false;
        }
    }
    if (!expectLine(input, "}"))
    {
        VX_WARNS() << "Invalid VXEmbeddedItems file format: missing }" << VX_ENDL;
        return false;
    }
    return true;
}

bool VXNotecard::importStream(std::istream& input)
{
    int32_t version = 0;
    if (!expect(input, "Varrow text version ") || !expectNumberLine(input, version))
    {
        VX_WARNS() << "Invalid Varrow text file header " << VX_ENDL;
        return false;
    }
    if (version != 1 && version != 2)
    {
        VX_WARNS() << "Invalid Varrow text file version: " << version << VX_ENDL;
        return false;
    }
    mVersion = version;
    if (!expectLine(input, "{"))
    {
        VX_WARNS() << "Invalid Varrow text file format" << VX_ENDL;
        return false;
    }
    if (!importEmbeddedItemsStream(input))
    {
        return false;
    }
    std::string line;
    if (!vxinvtext::readLine(input, line, 254))
    {
        VX_WARNS() << "Invalid Varrow text length field" << VX_ENDL;
        return false;
    }
    int32_t length = 0;
    if (std::sscanf(line.c_str(), "Text length %d", &length) != 1)
    {
        VX_WARNS() << "Invalid Varrow text length field" << VX_ENDL;
        return false;
    }
    if (length < 0 || length > mMaxText)
    {
        VX_WARNS() << "Invalid Varrow text length: " << length << VX_ENDL;
        return false;
    }
    std::string text(size_t(length), '\0');
    size_t got = 0;
    while (got < text.size())
    {
        input.read(text.data() + got, std::streamsize(text.size() - got));
        const std::streamsize n = input.gcount();
        if (n <= 0)
        {
            break;
        }
        got += size_t(n);
    }
    if (got < text.size())
    {
        VX_WARNS() << "Invalid Varrow text: text shorter than text length: " << length << VX_ENDL;
        return false;
    }
    text.resize(std::strlen(text.c_str()));
    mText = std::move(text);
    return true;
}

bool VXNotecard::exportEmbeddedItemsStream(std::ostream& output) const
{
    output << "VXEmbeddedItems version 1\n{\ncount " << mItems.size() << "\n";
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        if (mItems[i].isNull())
        {
            continue;
        }
        output << "{\next char index " << i << "\n";
        if (!mItems[i]->exportLegacyStream(output, true))
        {
            return false;
        }
        output << "}\n";
    }
    output << "}\n";
    return true;
}

bool VXNotecard::exportStream(std::ostream& output) const
{
    output << "Varrow text version 2\n{\n";
    if (!exportEmbeddedItemsStream(output))
    {
        return false;
    }
    output << "Text length " << mText.size() << "\n" << mText << "}\n";
    return true;
}
