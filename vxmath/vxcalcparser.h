// The grammar of the expression calculator: a recursive-descent reader of one expression in
// single-precision arithmetic, with the calculator's error texts and positions.
#pragma once

#include "vxcalc.h"

#include <cstddef>
#include <stdexcept>
#include <string>

// Raised by the grammar; where() is the byte offset in the text at which the parse stopped.
class VXCalcParseError : public std::runtime_error
{
public:
    VXCalcParseError(const std::string& what, size_t where) : std::runtime_error(what), mWhere(where) {}
    size_t where() const { return mWhere; }

private:
    size_t mWhere;
};

class VXCalcParser
{
public:
    // The value one use of a grammar rule carries; each nested use has its own.
    struct value_closure
    {
        float value = 0.f;
    };

    // Either table may be null; names are then not found in it.
    VXCalcParser(float& result, const calc_map_t* constants, const calc_map_t* variables)
        : mResult(result), mConstants(constants), mVariables(variables)
    {
    }

    // Parses `text` (already upper-cased) from `start` with the statement rule. The result is written as soon
    // as the expression is read. Returns the offset where the statement stopped: text.size() when it read the
    // whole text, else the first byte of what was left over. Throws VXCalcParseError.
    size_t parse(const std::string& text, size_t start);

    // The value of a constant, else of a variable; throws "Unknown symbol NAME" or
    // "Missing constants table" positioned at `end`.
    float lookupSymbol(const char* begin, const char* end) const;

private:
    bool expression(value_closure& out);
    bool term(value_closure& out);
    bool power(value_closure& out);
    bool unary_expr(value_closure& out);
    bool factor(value_closure& out);
    bool group(value_closure& out);
    bool one_arg_call(value_closure& out);
    bool two_arg_call(value_closure& out);
    bool identifier(value_closure& out);
    bool number(float& out);

    void skipBlanks();
    bool token(char c);
    bool keyword(const char* word);
    [[noreturn]] void fail(const char* what) const;

    float& mResult;
    const calc_map_t* mConstants;
    const calc_map_t* mVariables;
    const std::string* mText = nullptr;
    size_t mPos = 0;
    int mDepth = 0;
    static constexpr int kMaxDepth = 256;
};
