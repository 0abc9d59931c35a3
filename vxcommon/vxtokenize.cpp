// Shell-like splitting of a text into tokens with delimiters, quotes and escapes.
#include "vxtokenize.h"

#include <memory>

namespace VXStringUtilBaseImpl
{
char InString::take()
{
    return *mIter++;
}

bool InString::matches(char c) const
{
    return !atEnd() && *mIter == c;
}

bool InString::matchesAny(const std::string& set) const
{
    return !atEnd() && set.find(*mIter) != std::string::npos;
}

bool InString::collectQuoted(std::string& target, std::string::const_iterator start, char close)
{
    std::string::const_iterator found = start;
    while (found != mEnd && *found != close)
    {
        ++found;
    }
    if (found == mEnd)
    {
        return false;
    }
    target.append(start, found);
    mIter = found + 1;
    return true;
}

InEscString::InEscString(std::string::const_iterator begin, std::string::const_iterator end, const std::string& escapes)
    : InString(begin, end), mEscapes(escapes)
{
    setPosition(begin);
}

void InEscString::setPosition(std::string::const_iterator pos)
{
    mIter = pos;
    mIsEsc = mIter != mEnd && mEscapes.find(*mIter) != std::string::npos && (mIter + 1) != mEnd;
}

char InEscString::take()
{
    std::string::const_iterator pos = mIter;
    if (mIsEsc)
    {
        ++pos;
    }
    const char c = *pos;
    setPosition(pos + 1);
    return c;
}

bool InEscString::matches(char c) const
{
    return !mIsEsc && InString::matches(c);
}

bool InEscString::matchesAny(const std::string& set) const
{
    return !mIsEsc && InString::matchesAny(set);
}

bool InEscString::collectQuoted(std::string& target, std::string::const_iterator start, char close)
{
    const std::string::const_iterator saved = mIter;
    setPosition(start);
    std::string collected;
    while (!atEnd())
    {
        if (matches(close))
        {
            target += collected;
            setPosition(mIter + 1);
            return true;
        }
        collected += take();
    }
    setPosition(saved);
    return false;
}
} // namespace VXStringUtilBaseImpl

void vx_tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& dropDelims,
                 const std::string& keepDelims, const std::string& quotes, const std::string& escapes)
{
    using namespace VXStringUtilBaseImpl;
    tokens.clear();
    std::unique_ptr<InString> in;
    if (escapes.empty())
    {
        in = std::make_unique<InString>(text.begin(), text.end());
    }
    else
    {
        in = std::make_unique<InEscString>(text.begin(), text.end(), escapes);
    }
    const std::string allDelims = dropDelims + keepDelims;

    while (!in->atEnd())
    {
        while (in->matchesAny(dropDelims))
        {
            in->take();
        }
        if (in->atEnd())
        {
            break;
        }
        tokens.emplace_back();
        std::string& token = tokens.back();
        if (in->matchesAny(keepDelims))
        {
            token += in->take();
            continue;
        }
        while (!in->atEnd() && !in->matchesAny(allDelims))
        {
            if (in->matchesAny(quotes))
            {
                const char quote = *in->position();
                if (in->collectQuoted(token, in->position() + 1, quote))
                {
                    continue;
                }
            }
            token += in->take();
        }
    }
}

std::vector<std::string> vx_tokenize(const std::string& text, const std::string& dropDelims,
                                     const std::string& keepDelims, const std::string& quotes,
                                     const std::string& escapes)
{
    std::vector<std::string> tokens;
    vx_tokenize(text, tokens, dropDelims, keepDelims, quotes, escapes);
    return tokens;
}
