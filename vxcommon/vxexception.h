// The program's exception base with throw location and call stack, and reporting of caught exceptions.
#pragma once

#include "vxerror.h"

#include <boost/assert/source_location.hpp>
#include <boost/config.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Base of the program's own exceptions: a runtime error that also carries Boost.Exception error
// information (the throw location, an attached call stack).
class VXException : public std::runtime_error, public boost::exception
{
public:
    explicit VXException(const std::string& what) : std::runtime_error(what) {}
    explicit VXException(const char* what) : std::runtime_error(what) {}
};

// An error after which the program may carry on.
class VXContinueError : public VXException
{
public:
    using VXException::VXException;
};

// A captured call stack; symbols are looked up only when it is written out.
class VXStackTrace
{
public:
    // The calling thread's stack without its innermost `skip` frames (this constructor's own frame is never
    // included), at most maxFrames frames.
    explicit VXStackTrace(size_t skip = 0, size_t maxFrames = 100);
    size_t size() const;
    // One line per frame: index, "# ", the frame's description.
    std::string toString() const;

private:
    struct Frames;
    std::shared_ptr<const Frames> mFrames;
};
std::ostream& operator<<(std::ostream& out, const VXStackTrace& trace);

typedef boost::error_info<struct errinfo_stacktrace_, VXStackTrace> errinfo_stacktrace;

// Attaches the current call stack to an exception before it is thrown, replacing a stack already attached. The
// stack starts in the caller: this function is kept out of line so that its own frame can be skipped.
template <class EXCEPTION>
BOOST_NOINLINE EXCEPTION&& vx_attach_stacktrace(EXCEPTION&& exception)
{
    exception << errinfo_stacktrace(VXStackTrace(1, 100));
    return std::forward<EXCEPTION>(exception);
}

// Throws the exception (a class derived from VXException) with the calling thread's stack, starting in the
// function that throws, and the throw site attached. What is caught is Boost's wrapper of the exception: it is
// caught as the exception's own class and as boost::exception, and its diagnostic information lists both.
template <class EXCEPTION>
[[noreturn]] BOOST_NOINLINE void vx_throw_with_trace(EXCEPTION&& exception, const boost::source_location& site)
{
    exception << errinfo_stacktrace(VXStackTrace(1, 100));
    boost::throw_exception(std::forward<EXCEPTION>(exception), site);
}

#define VX_THROW(exception) vx_throw_with_trace(exception, BOOST_CURRENT_LOCATION)

// Reports the exception being handled (call it inside a catch block) with the place of the catch and a
// context text. A level outside 0..3 counts as ERROR; at ERROR the process ends.
void log_unhandled_exception_(VXError::ELevel level, const char* file, int line, const char* function,
                              const std::string& context);
// The catch-all handlers' report, at WARN.
void vx_log_unhandled_exception(const char* file, int line, const char* function, const std::string& context);
// An unhandled exception that must end the process: logged at ERROR. The process ends even when ERROR statements
// are silenced, since the caller's catch-all handler has nothing sound to go on with.
[[noreturn]] void vx_crash_on_unhandled_exception(const char* file, int line, const char* function,
                                                  const std::string& context);
// The catch-all handlers' report of an exception that must not be survived; the same report as
// vx_crash_on_unhandled_exception.
[[noreturn]] void vx_fatal_unhandled_exception(const char* file, int line, const char* function,
                                               const std::string& context);

#define VX_LOG_UNHANDLED_EXCEPTION(context) vx_log_unhandled_exception(__FILE__, __LINE__, __PRETTY_FUNCTION__, context)
#define VX_FATAL_UNHANDLED_EXCEPTION(context)                                                                          \
    vx_fatal_unhandled_exception(__FILE__, __LINE__, __PRETTY_FUNCTION__, context)
#define VX_CRASH_ON_UNHANDLED_EXCEPTION(context)                                                                       \
    vx_crash_on_unhandled_exception(__FILE__, __LINE__, __PRETTY_FUNCTION__, context)

// Code that the compiler's runtime gives its own thrown exceptions in a hardware-exception filter.
const uint32_t VX_CXX_EXCEPTION_CODE = 0xE06D7363;
// Filter of a guarded call that survives a hardware exception: logs the code with the current stack; returns 0
// (let ordinary exception handling go on) for the runtime's own exceptions, 1 (run the guard) for the others.
int msc_exception_filter(uint32_t code, const void* exceptionInfo);

// Appends the current stack, one line per frame ("symbol " then "file:line" when known); true when it listed it.
bool vx_get_stack_trace(std::vector<std::string>& lines);
