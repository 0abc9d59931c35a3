// Folder listing filtered by glob masks translated to regular expressions.
#include "vxdiriterator.h"

#include "vxerror.h"

#include <boost/regex.hpp>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string glob_to_regex(const std::string& glob)
{
    std::string regex;
    regex.reserve(glob.size() * 2);
    int braces = 0;
    bool escaped = false;
    bool squareBraceOpen = false;

    for (size_t i = 0; i < glob.size(); ++i)
    {
        const char c = glob[i];
        switch (c)
        {
        case '*':
            if (i == 0)
            {
                // Hidden files stay hidden, as in a shell.
                regex += "[^.].*";
            }
            else
            {
                regex += escaped ? "*" : ".*";
            }
            break;
        case '?':
            regex += escaped ? '?' : '.';
            break;
        case '{':
            ++braces;
            regex += '(';
            break;
        case '}':
            if (braces == 0)
            {
                // Masks are often built from user-chosen names, so a stray brace must not end the program.
                VX_WARNS() << "glob_to_regex: Closing brace without an equivalent opening brace: " << glob << VX_ENDL;
            }
            regex += ')';
            --braces;
            break;
        case ',':
            regex += braces ? '|' : ',';
            break;
        case '!':
            regex += squareBraceOpen ? '^' : '!';
            break;
        case '.':
        case '^':
        case '(':
        case ')':
        case '+':
        case '|':
        case '$':
            regex += '\\';
            regex += c;
            break;
        default:
            regex += c;
            break;
        }
        escaped = c == '\\';
        squareBraceOpen = c == '[';
    }

    if (braces)
    {
        VX_WARNS() << "glob_to_regex: Unterminated brace expression: " << glob << VX_ENDL;
    }
    return regex;
}

class VXDirIterator::Impl
{
public:
    Impl(const std::string& dirname, const std::string& mask);
    bool next(std::string& fname);

private:
    boost::regex mFilterExp;
    fs::directory_iterator mIter;
    bool mIsValid = false;
};

namespace
{
// Errors that only say the folder is not there; those get the plain invalid-path warning.
bool isMissingPathError(const std::error_code& ec)
{
    const int value = ec.value();
    return value == ENOENT || value == ENOTDIR || value == ENAMETOOLONG || value == ELOOP || value == EINVAL;
}

bool regexMatch(const std::string& text, const boost::regex& expression)
{
    try
    {
        return boost::regex_match(text, expression);
    }
    catch (const std::runtime_error& e)
    {
        VX_WARNS() << "error matching with '" << expression.str() << "': " << e.what() << ":\n'" << text << "'"
                   << VX_ENDL;
        return false;
    }
}
} // namespace

VXDirIterator::Impl::Impl(const std::string& dirname, const std::string& mask)
{
    const fs::path dirPath = fs::path(dirname);
    std::error_code ec;
    const fs::file_status status = fs::status(dirPath, ec);
    if (ec && !isMissingPathError(ec))
    {
        VX_WARNS() << ec.message() << VX_ENDL;
        return;
    }
    if (!fs::is_directory(status))
    {
        VX_WARNS() << "Invalid path: \"" << dirname << "\"" << VX_ENDL;
        return;
    }

    mIter = fs::directory_iterator(dirPath, ec);
    if (ec)
    {
        VX_WARNS() << ec.message() << VX_ENDL;
        return;
    }

    const std::string expression = glob_to_regex(mask);
    try
    {
        mFilterExp.assign(expression, boost::regex::perl);
    }
    catch (const boost::regex_error& e)
    {
        VX_WARNS() << "\"" << expression << "\" is not a valid regular expression: " << e.what() << VX_ENDL;
        return;
    }
    mIsValid = true;
}

bool VXDirIterator::Impl::next(std::string& fname)
{
    fname.clear();
    if (!mIsValid)
    {
        VX_WARNS() << "The iterator is not correctly initialized." << VX_ENDL;
        return false;
    }

    bool found = false;
    while (!found && mIter != fs::directory_iterator())
    {
        const std::string name = mIter->path().filename().string();
        if (regexMatch(name, mFilterExp))
        {
            fname = name;
            found = true;
        }
        // A failure to read on (the folder vanished, an I/O error) ends the listing instead of throwing
        // into callers that only expect true or false.
        std::error_code ec;
        mIter.increment(ec);
        if (ec)
        {
            VX_WARNS() << "Listing stopped early: " << ec.message() << VX_ENDL;
            mIter = fs::directory_iterator();
        }
    }
    return found;
}

VXDirIterator::VXDirIterator(const std::string& dirname, const std::string& mask)
    : mImpl(std::make_unique<Impl>(dirname, mask))
{
}

VXDirIterator::~VXDirIterator() = default;

bool VXDirIterator::next(std::string& fname)
{
    return mImpl->next(fname);
}
