// The calculator's grammar: statement, expression, term, power, unary expression, factor,
// groups and function calls, read by recursive descent with the calculator's position rules.
#include "vxcalcparser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace
{
// The single-precision degree factors, equal to the constants "DEG_TO_RAD" and "RAD_TO_DEG".
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

float wholeToS32(float whole)
{
    // Whole numbers outside the 32-bit range (and NaN) have no integer form; they are returned as they are.
    if (!(whole >= -2147483648.f && whole < 2147483648.f))
    {
        return whole;
    }
    return static_cast<float>(static_cast<int32_t>(whole));
}

struct OneArgFunction
{
    const char* name;
    float (*apply)(float);
};

// Tried in this order: a longer name after its prefix still matches because the "(" must follow the name.
const OneArgFunction kOneArgFunctions[] = {
    {"SIN", [](float x) { return std::sin(x * kDegToRad); }},
    {"COS", [](float x) { return std::cos(x * kDegToRad); }},
    {"TAN", [](float x) { return std::tan(x * kDegToRad); }},
    {"ASIN", [](float x) { return std::asin(x) * kRadToDeg; }},
    {"ACOS", [](float x) { return std::acos(x) * kRadToDeg; }},
    {"ATAN", [](float x) { return std::atan(x) * kRadToDeg; }},
    {"SINR", [](float x) { return std::sin(x); }},
    {"COSR", [](float x) { return std::cos(x); }},
    {"TANR", [](float x) { return std::tan(x); }},
    {"ASINR", [](float x) { return std::asin(x); }},
    {"ACOSR", [](float x) { return std::acos(x); }},
    {"ATANR", [](float x) { return std::atan(x); }},
    {"SQRT", [](float x) { return std::sqrt(x); }},
    {"LOG", [](float x) { return std::log(x); }},
    {"EXP", [](float x) { return std::exp(x); }},
    {"ABS", [](float x) { return std::fabs(x); }},
    {"FLR", [](float x) { return wholeToS32(std::floor(x)); }},
    {"CEIL", [](float x) { return wholeToS32(std::ceil(x)); }},
};

struct TwoArgFunction
{
    const char* name;
    float (*apply)(float, float);
};

const TwoArgFunction kTwoArgFunctions[] = {
    {"ATAN2", [](float a, float b) { return std::atan2(a, b); }},
    {"MIN", [](float a, float b) { return a < b ? a : b; }},
    {"MAX", [](float a, float b) { return a > b ? a : b; }},
};

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
} // namespace

size_t VXCalcParser::parse(const std::string& text, size_t start)
{
    mText = &text;
    mPos = start;
    if (!token('='))
    {
        mPos = start; // the "=" is optional
    }
    value_closure value;
    expression(value);
    mResult = value.value;
    skipBlanks();
    return mPos;
}

float VXCalcParser::lookupSymbol(const char* begin, const char* end) const
{
    if (!mConstants)
    {
        throw VXCalcParseError("Missing constants table", mPos);
    }
    const std::string name(begin, end);
    auto constant = mConstants->find(name);
    if (constant != mConstants->end())
    {
        return constant->second;
    }
    if (mVariables)
    {
        auto variable = mVariables->find(name);
        if (variable != mVariables->end())
        {
            return variable->second;
        }
    }
    throw VXCalcParseError("Unknown symbol " + name, mPos);
}

void VXCalcParser::skipBlanks()
{
    const std::string& text = *mText;
    while (mPos < text.size() && std::isspace(static_cast<unsigned char>(text[mPos])))
    {
        ++mPos;
    }
}

bool VXCalcParser::token(char c)
{
    skipBlanks();
    if (mPos < mText->size() && (*mText)[mPos] == c)
    {
        ++mPos;
        return true;
    }
    return false;
}

bool VXCalcParser::keyword(const char* word)
{
    skipBlanks();
    const std::string_view w(word);
    if (mText->compare(mPos, w.size(), w) == 0 && mPos + w.size() <= mText->size())
    {
        mPos += w.size();
        return true;
    }
    return false;
}

void VXCalcParser::fail(const char* what) const
{
    throw VXCalcParseError(what, mPos);
}

bool VXCalcParser::expression(value_closure& out)
{
    // Groups and calls nest expressions; a pasted wall of "(" must not exhaust the stack.
    if (mDepth >= kMaxDepth)
    {
        fail("Expression nested too deeply");
    }
    struct DepthGuard
    {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(mDepth);

    if (!term(out))
    {
        fail("Syntax error");
    }
    for (;;)
    {
        const size_t save = mPos;
        value_closure rhs;
        if (token('+'))
        {
            if (!term(rhs))
            {
                fail("Syntax error");
            }
            out.value += rhs.value;
            continue;
        }
        mPos = save;
        if (token('-'))
        {
            if (!term(rhs))
            {
                fail("Syntax error");
            }
            out.value -= rhs.value;
            continue;
        }
        mPos = save;
        return true;
    }
}

bool VXCalcParser::term(value_closure& out)
{
    if (!power(out))
    {
        return false;
    }
    for (;;)
    {
        const size_t save = mPos;
        value_closure rhs;
        char op = 0;
        for (char c : {'*', '/', '%'})
        {
            mPos = save;
            if (token(c))
            {
                op = c;
                break;
            }
        }
        if (!op)
        {
            mPos = save;
            return true;
        }
        if (!power(rhs))
        {
            fail("Syntax error");
        }
        switch (op)
        {
        case '*':
            out.value *= rhs.value;
            break;
        case '/':
            out.value /= rhs.value;
            break;
        default:
            out.value = std::fmod(out.value, rhs.value);
            break;
        }
    }
}

bool VXCalcParser::power(value_closure& out)
{
    if (!unary_expr(out))
    {
        return false;
    }
    for (;;)
    {
        const size_t save = mPos;
        if (!token('^'))
        {
            mPos = save;
            return true;
        }
        value_closure rhs;
        if (!unary_expr(rhs))
        {
            fail("Syntax error");
        }
        out.value = std::pow(out.value, rhs.value);
    }
}

bool VXCalcParser::unary_expr(value_closure& out)
{
    const size_t save = mPos;
    if (!token('+'))
    {
        mPos = save;
    }
    if (factor(out))
    {
        return true;
    }
    // The last alternative leaves the position where it stopped, so a "-" without its operand reports the
    // byte after the sign.
    mPos = save;
    if (token('-') && factor(out))
    {
        out.value = -out.value;
        return true;
    }
    return false;
}

bool VXCalcParser::factor(value_closure& out)
{
    const size_t save = mPos;
    bool matched = number(out.value);
    if (!matched)
    {
        mPos = save;
        matched = group(out);
    }
    if (!matched)
    {
        mPos = save;
        matched = one_arg_call(out);
    }
    if (!matched)
    {
        mPos = save;
        matched = two_arg_call(out);
    }
    if (!matched)
    {
        mPos = save;
        matched = identifier(out);
    }
    if (matched && std::isnan(out.value))
    {
        fail("Domain error");
    }
    return matched;
}

bool VXCalcParser::group(value_closure& out)
{
    if (!token('('))
    {
        return false;
    }
    expression(out);
    if (!token(')'))
    {
        fail("Syntax error");
    }
    return true;
}

bool VXCalcParser::one_arg_call(value_closure& out)
{
    const size_t save = mPos;
    const OneArgFunction* called = nullptr;
    value_closure argument;
    for (const OneArgFunction& function : kOneArgFunctions)
    {
        mPos = save;
        if (keyword(function.name) && token('(') && expression(argument))
        {
            called = &function;
            break;
        }
    }
    if (!called)
    {
        return false;
    }
    out.value = called->apply(argument.value);
    if (!token(')'))
    {
        fail("Syntax error");
    }
    return true;
}

bool VXCalcParser::two_arg_call(value_closure& out)
{
    const size_t save = mPos;
    const TwoArgFunction* called = nullptr;
    value_closure first;
    value_closure second;
    for (const TwoArgFunction& function : kTwoArgFunctions)
    {
        mPos = save;
        if (keyword(function.name) && token('(') && expression(first) && token(',') && expression(second))
        {
            called = &function;
            break;
        }
    }
    if (!called)
    {
        return false;
    }
    out.value = called->apply(first.value, second.value);
    if (!token(')'))
    {
        fail("Syntax error");
    }
    return true;
}

bool VXCalcParser::identifier(value_closure& out)
{
    skipBlanks();
    const std::string& text = *mText;
    const size_t begin = mPos;
    if (begin >= text.size())
    {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(text[begin]);
    if (!std::isalpha(first) && first != '_')
    {
        return false;
    }
    size_t end = begin + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
    {
        ++end;
    }
    mPos = end;
    out.value = lookupSymbol(text.data() + begin, text.data() + end);
    return true;
}

bool VXCalcParser::number(float& out)
{
    skipBlanks();
    const std::string& text = *mText;
    size_t p = mPos;
    const size_t intBegin = p;
    while (p < text.size() && isDigit(text[p]))
    {
        ++p;
    }
    const size_t intEnd = p;
    size_t fracBegin = p;
    size_t fracEnd = p;
    if (p < text.size() && text[p] == '.')
    {
        fracBegin = p + 1;
        fracEnd = fracBegin;
        while (fracEnd < text.size() && isDigit(text[fracEnd]))
        {
            ++fracEnd;
        }
        if (intEnd == intBegin && fracEnd == fracBegin)
        {
            return false; // a lone "."
        }
        p = fracEnd;
    }
    else if (intEnd == intBegin)
    {
        return false;
    }
    std::string_view exponent;
    if (p < text.size() && text[p] == 'E')
    {
        size_t e = p + 1;
        const size_t expBegin = e;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
        {
            ++e;
        }
        const size_t digitsBegin = e;
        while (e < text.size() && isDigit(text[e]))
        {
            ++e;
        }
        if (e == digitsBegin)
        {
            return false; // "E" without digits spoils the whole literal
        }
        exponent = std::string_view(text).substr(expBegin, e - expBegin);
        p = e;
    }

    // Written out in one fixed shape so the conversion is exact and independent of the locale.
    std::string literal;
    literal.reserve(p - intBegin + 4);
    literal.append(intEnd == intBegin ? std::string_view("0")
                                      : std::string_view(text).substr(intBegin, intEnd - intBegin));
    literal.push_back('.');
    literal.append(fracEnd == fracBegin ? std::string_view("0")
                                        : std::string_view(text).substr(fracBegin, fracEnd - fracBegin));
    if (!exponent.empty())
    {
        literal.push_back('e');
        literal.append(exponent);
    }
    double value = 0.0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        value = (!exponent.empty() && exponent.find('-') != std::string_view::npos)
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    }
    out = static_cast<float>(value);
    mPos = p;
    return true;
}
