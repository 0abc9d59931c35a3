// The program's exception base with throw location and call stack, and reporting of caught exceptions.
#define BOOST_STACKTRACE_LINK
#include "vxexception.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/stacktrace.hpp>

#include <exception>
#include <sstream>

struct VXStackTrace::Frames
{
    boost::stacktrace::stacktrace mTrace;
};

VXStackTrace::VXStackTrace(size_t skip, size_t maxFrames)
    : mFrames(std::make_shared<Frames>(Frames{boost::stacktrace::stacktrace(skip + 1, maxFrames)}))
{
}

size_t VXStackTrace::size() const
{
    return mFrames->mTrace.size();
}

std::string VXStackTrace::toString() const
{
    return mFrames->mTrace.empty() ? std::string() : boost::stacktrace::to_string(mFrames->mTrace);
}

std::ostream& operator<<(std::ostream& out, const VXStackTrace& trace)
{
    return out << trace.toString();
}

namespace
{
// The four sites share this function's file, line and name, and the tag "VXException".
struct UnhandledSites
{
    static constexpr const char* kTags[] = {"VXException"};
    VXError::CallSite mSites[4] = {{VXError::LEVEL_DEBUG, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_unhandled_exception_", false, kTags, 1},
                                   {VXError::LEVEL_INFO, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_unhandled_exception_", false, kTags, 1},
                                   {VXError::LEVEL_WARN, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_unhandled_exception_", false, kTags, 1},
                                   {VXError::LEVEL_ERROR, __FILE__, __LINE__, typeid(VXError::NoClassInfo),
                                    "log_unhandled_exception_", false, kTags, 1}};
};

std::string currentExceptionDiagnostics()
{
    try
    {
        throw;
    }
    catch (const boost::exception&)
    {
        return boost::current_exception_diagnostic_information();
    }
    catch (const std::exception&)
    {
        return boost::current_exception_diagnostic_information();
    }
    catch (...)
    {
        return "No diagnostic information available.";
    }
}
} // namespace

void log_unhandled_exception_(VXError::ELevel level, const char* file, int line, const char* function,
                              const std::string& context)
{
    static UnhandledSites sites;
    const int index = (level < VXError::LEVEL_DEBUG || level > VXError::LEVEL_ERROR) ? 3 : static_cast<int>(level);
    VXError::CallSite& site = sites.mSites[index];
    if (!site.enabled())
    {
        return;
    }
    std::ostringstream out;
    out << vx_abbreviate_file(file ? file : "") << "(" << line << "): Unhandled exception caught in "
        << (function ? function : "");
    if (!context.empty())
    {
        out << ": " << context;
    }
    out << ":\n";
    out << (std::current_exception() ? currentExceptionDiagnostics() : "No diagnostic information available.");
    VXError::Log::flush(out, site);
}

void vx_log_unhandled_exception(const char* file, int line, const char* function, const std::string& context)
{
    log_unhandled_exception_(VXError::LEVEL_WARN, file, line, function, context);
}

void vx_crash_on_unhandled_exception(const char* file, int line, const char* function, const std::string& context)
{
    log_unhandled_exception_(VXError::LEVEL_ERROR, file, line, function, context);
    // Reached only when ERROR statements are silenced: the process still must not go on.
    std::abort();
}

void vx_fatal_unhandled_exception(const char* file, int line, const char* function, const std::string& context)
{
    vx_crash_on_unhandled_exception(file, line, function, context);
}

int msc_exception_filter(uint32_t code, const void*)
{
    const std::string stack = VXStackTrace(0, static_cast<size_t>(-1)).toString();
    VX_WARNS() << "SEH Exception handled (that probably shouldn't be): Code " << code << "\n Stack trace: \n"
               << stack << VX_ENDL;
    return code == VX_CXX_EXCEPTION_CODE ? 0 : 1;
}

bool vx_get_stack_trace(std::vector<std::string>& lines)
{
    const boost::stacktrace::stacktrace trace(2, 32);
    for (const boost::stacktrace::frame& frame : trace)
    {
        std::string text;
        const std::string name = frame.name();
        if (!name.empty())
        {
            text = name + " ";
        }
        const std::string source = frame.source_file();
        if (!source.empty())
        {
            const size_t slash = source.find_last_of("/\\");
            text += (slash == std::string::npos ? source : source.substr(slash + 1)) + ":" +
                    std::to_string(frame.source_line());
        }
        lines.push_back(text);
    }
    return true;
}
