// VXRegex: a compiled regular expression with whole-text matching and searching that never throw.
#pragma once

#include <memory>
#include <string>

// The engine stays in the .cpp file; callers see only this handle.
class VXRegex
{
public:
    enum Flags : unsigned
    {
        PERL = 0,       // Perl syntax, case sensitive
        ICASE = 1u << 0 // ignore case
    };

    VXRegex();
    // An expression that does not compile gives a regex that matches nothing; isValid() tells, and
    // getError() says why.
    explicit VXRegex(const std::string& expression, unsigned flags = PERL);
    VXRegex(const VXRegex& other);
    VXRegex& operator=(const VXRegex& other);
    VXRegex(VXRegex&& other) noexcept;
    VXRegex& operator=(VXRegex&& other) noexcept;
    ~VXRegex();

    bool isValid() const;
    const std::string& getExpression() const { return mExpression; }
    const std::string& getError() const { return mError; }

    struct Impl;
    const Impl* impl() const { return mImpl.get(); }

private:
    std::string mExpression;
    std::string mError;
    std::unique_ptr<Impl> mImpl;
};

// Whether the expression matches the whole text. An error while matching (an invalid expression, or
// the engine giving up on an expression too complex for the text) is logged as a warning and counts
// as no match.
bool vx_regex_match(const std::string& text, const VXRegex& regex);
// Whether the expression matches somewhere in the text; errors as for vx_regex_match.
bool vx_regex_search(const std::string& text, const VXRegex& regex);
