// Tokenizer and parser of the message template file.
#include "vxtemplateparser.h"

#include <cstdlib>

#include "vxerror.h"

VXTemplateTokenizer::VXTemplateTokenizer(const std::string& contents)
{
    uint32_t line = 1;
    size_t i = 0;
    const size_t n = contents.size();
    bool lineHidden = false;
    while (i < n)
    {
        char c = contents[i];
        if (c == '\r' || c == '\n')
        {
            ++line;
            lineHidden = false;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t')
        {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < n && contents[i] != ' ' && contents[i] != '\t' && contents[i] != '\r' && contents[i] != '\n')
        {
            ++i;
        }
        if (contents[start] == '/')
        {
            lineHidden = true;
        }
        if (!lineHidden)
        {
            mTokens.push_back(Token{contents.substr(start, i - start), line});
        }
    }
}

void VXTemplateTokenizer::advance()
{
    if (!mStarted)
    {
        mStarted = true;
        mPosition = 0;
        return;
    }
    if (mPosition >= mTokens.size())
    {
        error("trying to increment token of EOF");
        return;
    }
    ++mPosition;
}

void VXTemplateTokenizer::retreat()
{
    if (!mStarted)
    {
        error("trying to decrement past beginning of file");
        return;
    }
    if (mPosition == 0)
    {
        mStarted = false;
        return;
    }
    --mPosition;
}

const std::string& VXTemplateTokenizer::currentText() const
{
    static const std::string empty;
    if (!mStarted)
    {
        return empty;
    }
    if (mPosition >= mTokens.size())
    {
        error("trying to get EOF");
        return empty;
    }
    return mTokens[mPosition].mText;
}

uint32_t VXTemplateTokenizer::currentLine() const
{
    if (!mStarted || mPosition >= mTokens.size())
    {
        return 0;
    }
    return mTokens[mPosition].mLine;
}

bool VXTemplateTokenizer::accept(const char* text)
{
    if (atEnd())
    {
        return false;
    }
    advance();
    if (atEnd())
    {
        return false;
    }
    if (currentText() == text)
    {
        return true;
    }
    retreat();
    return false;
}

void VXTemplateTokenizer::error(const std::string& message) const
{
    if (atEnd())
    {
        VX_ERRS() << "Unexpected end of file: " << message << VX_ENDL;
    }
    else
    {
        VX_ERRS() << "Problem parsing message template at line " << currentLine() << ", with token '"
                  << (mStarted ? mTokens[mPosition].mText : std::string()) << "' : " << message << VX_ENDL;
    }
}

namespace
{
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1 when the letter names no class.
int classMatches(char classLetter, char c)
{
    switch (classLetter)
    {
    case 'a':
        return isLetter(c) || isDigit(c);
    case 'c':
        return isLetter(c);
    case 'f':
        return isLetter(c) || c == '_';
    case 'v':
        return isLetter(c) || isDigit(c) || c == '_';
    case 's':
        return isDigit(c) || c == '-';
    case 'd':
        return isDigit(c);
    default:
        return -1;
    }
}

// Fatal errors name the offending token and its line.
void fatalAt(const VXTemplateTokenizer& tokens, const std::string& message, const std::string& token)
{
    VX_ERRS() << message << token << " at " << tokens.currentLine() << VX_ENDL;
}
} // namespace

bool b_check_token(const char* token, const char* pattern)
{
    if (*pattern == '*')
    {
        VX_ERRS() << "Regular expression can't start with *!" << VX_ENDL;
        return false;
    }
    if (classMatches(*pattern, 'a') < 0)
    {
        VX_ERRS() << "Invalid regular expression value!" << VX_ENDL;
        return false;
    }
    char current = *pattern;
    const char* next = pattern + 1;
    bool repeating = false;
    for (const char* c = token; *c; ++c)
    {
        int match = classMatches(current, *c);
        if (match < 0)
        {
            VX_ERRS() << "Invalid regular expression value!" << VX_ENDL;
            return false;
        }
        if (!match)
        {
            return false;
        }
        if (repeating || c[1] == '\0')
        {
            continue;
        }
        if (*next == '*')
        {
            repeating = true;
        }
        else if (*next == '\0')
        {
            VX_ERRS() << "Input exceeds regular expression!\nDid you forget a *?" << VX_ENDL;
            return false;
        }
        else
        {
            current = *next++;
        }
    }
    return true;
}

bool b_variable_ok(const char* token)
{
    if (!b_check_token(token, "fv*"))
    {
        VX_WARNS() << "Token '" << token << "' isn't a variable!" << VX_ENDL;
        return false;
    }
    return true;
}

bool b_positive_integer_ok(const char* token)
{
    if (!b_check_token(token, "d*"))
    {
        VX_WARNS() << "Token isn't an integer!" << VX_ENDL;
        return false;
    }
    return true;
}

VXTemplateParser::VXTemplateParser(VXTemplateTokenizer& tokens)
{
    if (tokens.accept("version"))
    {
        tokens.advance();
        mVersion = static_cast<float>(std::atof(tokens.currentText().c_str()));
        VX_INFOS() << "### Message template version " << mVersion << "  ###" << VX_ENDL;
    }
    else
    {
        tokens.advance();
        VX_ERRS() << "Version must be first in the message template, found " << tokens.currentText() << VX_ENDL;
        return;
    }

    while (std::unique_ptr<VXMessageTemplate> message = parseMessage(tokens))
    {
        if (message->getDeprecation() != MD_DEPRECATED)
        {
            mMessages.push_back(std::move(message));
        }
    }

    if (!tokens.atEnd())
    {
        tokens.advance();
        if (!tokens.atEnd())
        {
            tokens.retreat();
            tokens.advance();
            fatalAt(tokens, "Expected end of template or a message, instead found: ", tokens.currentText());
        }
    }
}

std::unique_ptr<VXMessageTemplate> VXTemplateParser::parseMessage(VXTemplateTokenizer& tokens)
{
    if (!tokens.accept("{"))
    {
        return nullptr;
    }

    tokens.advance();
    std::string name = tokens.currentText();
    if (!b_variable_ok(name.c_str()))
    {
        fatalAt(tokens, "Not legit variable name: ", name);
        return nullptr;
    }

    tokens.advance();
    const std::string& frequencyText = tokens.currentText();
    EMsgFrequency frequency = MFT_NULL;
    uint32_t frequencyBits = 0;
    if (frequencyText == "High")
    {
        frequency = MFT_HIGH;
    }
    else if (frequencyText == "Medium")
    {
        frequency = MFT_MEDIUM;
        frequencyBits = 0xFF00;
    }
    else if (frequencyText == "Low" || frequencyText == "Fixed")
    {
        frequency = MFT_LOW;
        frequencyBits = 0xFFFF0000;
    }
    else
    {
        fatalAt(tokens, "Expected frequency, got ", frequencyText);
        return nullptr;
    }

    tokens.advance();
    uint32_t number = static_cast<uint32_t>(std::strtoul(tokens.currentText().c_str(), nullptr, 0)) | frequencyBits;
    auto message = std::make_unique<VXMessageTemplate>(name.c_str(), number, frequency);

    tokens.advance();
    const std::string& trust = tokens.currentText();
    if (trust == "Trusted")
    {
        message->setTrust(MT_TRUST);
    }
    else if (trust == "NotTrusted")
    {
        message->setTrust(MT_NOTRUST);
    }
    else
    {
        fatalAt(tokens, "Bad trust ", trust);
        return nullptr;
    }

    tokens.advance();
    const std::string& encoding = tokens.currentText();
    if (encoding == "Unencoded")
    {
        message->setEncoding(ME_UNENCODED);
    }
    else if (encoding == "Zerocoded")
    {
        message->setEncoding(ME_ZEROCODED);
    }
    else
    {
        fatalAt(tokens, "Bad encoding ", encoding);
        return nullptr;
    }

    if (tokens.accept("Deprecated"))
    {
        message->setDeprecation(MD_DEPRECATED);
    }
    else if (tokens.accept("UDPDeprecated"))
    {
        message->setDeprecation(MD_UDPDEPRECATED);
    }
    else if (tokens.accept("UDPBlackListed"))
    {
        message->setDeprecation(MD_UDPBLACKLISTED);
    }
    else if (tokens.accept("NotDeprecated"))
    {
        message->setDeprecation(MD_NOTDEPRECATED);
    }

    while (std::unique_ptr<VXMessageBlock> block = parseBlock(tokens))
    {
        message->addBlock(std::move(block));
    }

    if (!tokens.accept("}"))
    {
        tokens.error(std::string("Expecting closing } for message ") + message->getName());
        return nullptr;
    }
    return message;
}

std::unique_ptr<VXMessageBlock> VXTemplateParser::parseBlock(VXTemplateTokenizer& tokens)
{
    if (!tokens.accept("{"))
    {
        return nullptr;
    }

    tokens.advance();
    std::string name = tokens.currentText();
    if (!b_variable_ok(name.c_str()))
    {
        fatalAt(tokens, "not a legal block name: ", name);
        return nullptr;
    }

    tokens.advance();
    const std::string& kind = tokens.currentText();
    std::unique_ptr<VXMessageBlock> block;
    if (kind == "Single")
    {
        block = std::make_unique<VXMessageBlock>(name.c_str(), MBT_SINGLE);
    }
    else if (kind == "Multiple")
    {
        tokens.advance();
        const std::string& count = tokens.currentText();
        if (!b_positive_integer_ok(count.c_str()))
        {
            fatalAt(tokens, "not a legal integer for block multiple count: ", count);
            return nullptr;
        }
        block = std::make_unique<VXMessageBlock>(name.c_str(), MBT_MULTIPLE,
                                                 static_cast<int32_t>(std::strtol(count.c_str(), nullptr, 10)));
    }
    else if (kind == "Variable")
    {
        block = std::make_unique<VXMessageBlock>(name.c_str(), MBT_VARIABLE);
    }
    else
    {
        fatalAt(tokens, "bad block type: ", kind);
        return nullptr;
    }

    while (std::unique_ptr<VXTemplateVariable> variable = parseVariable(tokens))
    {
        block->addVariable(variable->getName(), variable->getType(), variable->getSize());
    }

    if (!tokens.accept("}"))
    {
        tokens.error(std::string("Expecting closing } for block ") + block->getName());
        return nullptr;
    }
    return block;
}

namespace
{
struct TypeToken
{
    const char* mToken;
    EMsgVariableType mType;
    int32_t mSize;
};

const TypeToken TYPE_TOKENS[] = {
    {"U8", MVT_U8, 1},
    {"U16", MVT_U16, 2},
    {"U32", MVT_U32, 4},
    {"U64", MVT_U64, 8},
    {"S8", MVT_S8, 1},
    {"S16", MVT_S16, 2},
    {"S32", MVT_S32, 4},
    {"S64", MVT_S64, 8},
    {"F32", MVT_F32, 4},
    {"F64", MVT_F64, 8},
    {"VXVector3", MVT_VXVector3, 12},
    {"VXVector3d", MVT_VXVector3d, 24},
    {"VXVector4", MVT_VXVector4, 16},
    {"VXQuaternion", MVT_VXQuaternion, 12},
    {"VXUUID", MVT_VXUUID, 16},
    {"BOOL", MVT_BOOL, 1},
    {"IPADDR", MVT_IP_ADDR, 4},
    {"IPPORT", MVT_IP_PORT, 2},
};
} // namespace

std::unique_ptr<VXTemplateVariable> VXTemplateParser::parseVariable(VXTemplateTokenizer& tokens)
{
    if (!tokens.accept("{"))
    {
        return nullptr;
    }

    tokens.advance();
    std::string name = tokens.currentText();
    if (!b_variable_ok(name.c_str()))
    {
        fatalAt(tokens, "Not a legit variable name: ", name);
        return nullptr;
    }

    tokens.advance();
    const std::string typeText = tokens.currentText();
    std::unique_ptr<VXTemplateVariable> variable;
    for (const TypeToken& type : TYPE_TOKENS)
    {
        if (typeText == type.mToken)
        {
            variable = std::make_unique<VXTemplateVariable>(name.c_str(), type.mType, type.mSize);
            break;
        }
    }
    if (!variable)
    {
        if (typeText == "Fixed" || typeText == "Variable")
        {
            tokens.advance();
            const std::string& count = tokens.currentText();
            if (!b_positive_integer_ok(count.c_str()))
            {
                fatalAt(tokens, "not a legal integer variable size: ", count);
                return nullptr;
            }
            variable = std::make_unique<VXTemplateVariable>(name.c_str(),
                                                            typeText == "Fixed" ? MVT_FIXED : MVT_VARIABLE,
                                                            static_cast<int32_t>(std::strtol(count.c_str(), nullptr, 10)));
        }
        else
        {
            fatalAt(tokens, "bad variable type:", typeText);
            return nullptr;
        }
    }

    if (!tokens.accept("}"))
    {
        tokens.error(std::string("Expecting closing } for variable ") + variable->getName());
        return nullptr;
    }
    return variable;
}
