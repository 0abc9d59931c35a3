// Regular expressions over the Boost engine, with matching errors turned into logged non-matches.
#include "vxregex.h"

#include "vxerror.h"

#include <boost/regex.hpp>

struct VXRegex::Impl
{
    boost::regex mRegex;
};

namespace
{
boost::regex::flag_type toBoostFlags(unsigned flags)
{
    boost::regex::flag_type result = boost::regex::perl;
    if (flags & VXRegex::ICASE)
    {
        result |= boost::regex::icase;
    }
    return result;
}

void warnMatchError(const VXRegex& regex, const std::string& error, const std::string& text)
{
    VX_WARNS() << "error matching with '" << regex.getExpression() << "': " << error << ":\n'" << text << "'"
               << VX_ENDL;
}

template <class Op>
bool runMatch(const std::string& text, const VXRegex& regex, Op op)
{
    if (!regex.isValid())
    {
        warnMatchError(regex, regex.getError(), text);
        return false;
    }
    try
    {
        return op(text, regex.impl()->mRegex);
    }
    catch (const std::exception& e)
    {
        warnMatchError(regex, e.what(), text);
        return false;
    }
}
} // namespace

VXRegex::VXRegex() : mError("no expression") {}

VXRegex::VXRegex(const std::string& expression, unsigned flags) : mExpression(expression)
{
    try
    {
        auto impl = std::make_unique<Impl>();
        impl->mRegex.assign(expression, toBoostFlags(flags));
        mImpl = std::move(impl);
    }
    catch (const std::exception& e)
    {
        mError = e.what();
    }
}

VXRegex::VXRegex(const VXRegex& other)
    : mExpression(other.mExpression), mError(other.mError),
      mImpl(other.mImpl ? std::make_unique<Impl>(*other.mImpl) : nullptr)
{
}

VXRegex& VXRegex::operator=(const VXRegex& other)
{
    if (this != &other)
    {
        VXRegex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VXRegex::VXRegex(VXRegex&& other) noexcept = default;
VXRegex& VXRegex::operator=(VXRegex&& other) noexcept = default;
VXRegex::~VXRegex() = default;

bool VXRegex::isValid() const
{
    return mImpl != nullptr;
}

bool vx_regex_match(const std::string& text, const VXRegex& regex)
{
    return runMatch(text, regex, [](const std::string& t, const boost::regex& r) { return boost::regex_match(t, r); });
}

bool vx_regex_search(const std::string& text, const VXRegex& regex)
{
    return runMatch(text, regex, [](const std::string& t, const boost::regex& r) { return boost::regex_search(t, r); });
}
