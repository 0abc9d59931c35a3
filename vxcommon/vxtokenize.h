// Shell-like splitting of a text into tokens with delimiters, quotes and escapes.
#pragma once

#include <string>
#include <vector>

namespace VXStringUtilBaseImpl
{
// Walks the input with no escapes.
class InString
{
public:
    InString(std::string::const_iterator begin, std::string::const_iterator end) : mIter(begin), mEnd(end) {}
    virtual ~InString() = default;

    bool atEnd() const { return mIter == mEnd; }
    virtual bool isEscaped() const { return false; }
    virtual char take();
    virtual bool matches(char c) const;
    virtual bool matchesAny(const std::string& set) const;
    // Appends the text from start up to the closing character and moves past it; false (nothing changed)
    // when there is no closing character.
    virtual bool collectQuoted(std::string& target, std::string::const_iterator start, char close);

    std::string::const_iterator position() const { return mIter; }

protected:
    std::string::const_iterator mIter;
    std::string::const_iterator mEnd;
};

// Also applies escape characters: an escape makes the next character ordinary, except as the very last
// character of the input, where it is ordinary itself.
class InEscString : public InString
{
public:
    InEscString(std::string::const_iterator begin, std::string::const_iterator end, const std::string& escapes);

    bool isEscaped() const override { return mIsEsc; }
    char take() override;
    bool matches(char c) const override;
    bool matchesAny(const std::string& set) const override;
    bool collectQuoted(std::string& target, std::string::const_iterator start, char close) override;

private:
    void setPosition(std::string::const_iterator pos);

    std::string mEscapes;
    bool mIsEsc = false;
};
} // namespace VXStringUtilBaseImpl

// Clears tokens and fills it: drop delimiters separate tokens and vanish, keep delimiters become one-character
// tokens, quoted parts lose their quotes and join touching text, escapes work inside and outside quotes.
void vx_tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& dropDelims,
                 const std::string& keepDelims = std::string(), const std::string& quotes = std::string(),
                 const std::string& escapes = std::string());
std::vector<std::string> vx_tokenize(const std::string& text, const std::string& dropDelims,
                                     const std::string& keepDelims = std::string(),
                                     const std::string& quotes = std::string(),
                                     const std::string& escapes = std::string());
