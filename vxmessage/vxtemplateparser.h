// VXTemplateTokenizer and VXTemplateParser: read the message template file into message templates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vxmessagetemplate.h"

// Cuts the file into words with their line numbers. Lines end at every CR and every LF; a word that begins
// with "/" hides itself and the rest of its line.
class VXTemplateTokenizer
{
public:
    explicit VXTemplateTokenizer(const std::string& contents);

    // Errors here are fatal (a broken template file).
    void advance();
    void retreat();
    const std::string& currentText() const;
    bool atEnd() const { return mStarted && mPosition == mTokens.size(); }
    uint32_t currentLine() const;
    // Consumes the next token when it equals text.
    bool accept(const char* text);
    // Fatal, naming the current line and token.
    void error(const std::string& message) const;

private:
    struct Token
    {
        std::string mText;
        uint32_t mLine;
    };
    std::vector<Token> mTokens;
    size_t mPosition = 0;
    bool mStarted = false;
};

// Parses the whole file at construction; every error is fatal, so a parser that returns holds the complete set.
class VXTemplateParser
{
public:
    explicit VXTemplateParser(VXTemplateTokenizer& tokens);

    float getVersion() const { return mVersion; }
    // The templates in file order; the caller takes them over.
    std::vector<std::unique_ptr<VXMessageTemplate>>& templates() { return mMessages; }

    std::unique_ptr<VXMessageTemplate> parseMessage(VXTemplateTokenizer& tokens);
    std::unique_ptr<VXMessageBlock> parseBlock(VXTemplateTokenizer& tokens);
    std::unique_ptr<VXTemplateVariable> parseVariable(VXTemplateTokenizer& tokens);

private:
    float mVersion = 0.f;
    std::vector<std::unique_ptr<VXMessageTemplate>> mMessages;
};

// Token class check: a pattern of class letters (a alnum, c alpha, f alpha or "_", v alnum or "_", s digit or
// "-", d digit), where "*" repeats the last class for the rest of the token.
bool b_check_token(const char* token, const char* pattern);
// A name: "fv*".
bool b_variable_ok(const char* token);
// A count: "d*".
bool b_positive_integer_ok(const char* token);
