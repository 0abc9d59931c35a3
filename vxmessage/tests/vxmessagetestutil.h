// Helpers of the message tests: fatal errors caught as exceptions, the project's template file and a message
// system loaded from it.
#pragma once

#include "vxapr.h"
#include "vxerrorcontrol.h"
#include "vxmessagesystem.h"
#include "vxtestutil.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace vxtest
{
// A fatal log statement throws its message while this lives, so that a test can check it in-process.
class FatalThrows
{
public:
    FatalThrows() : mPrevious(VXError::getFatalFunction())
    {
        VXError::setFatalFunction([](const std::string& message) { throw std::runtime_error(message); });
    }
    ~FatalThrows() { VXError::setFatalFunction(mPrevious); }
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

private:
    VXError::FatalFunction mPrevious;
};

// The fatal message the call ends in, or an empty string when it returns normally.
template <typename F> std::string fatalMessage(F&& call)
{
    FatalThrows guard;
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return std::string();
}

// The message system starts only after the process's APR pool exists.
inline void aprReady()
{
    static const bool ready = []
    {
        vx_init_apr();
        return true;
    }();
    (void)ready;
}

// The project's template file; asking for it readies the APR pool, since a message system is made from it next.
inline std::string projectTemplateFile()
{
    aprReady();
    return (std::filesystem::path(VX_TEST_DATA_DIR) / ".." / ".." / ".." / "newview" / "app_settings" /
            "message_template.msg")
        .lexically_normal()
        .string();
}

// A message system loaded from the project's template file, installed as gMessageSystem while it lives.
class TemplateMessageSystem
{
public:
    TemplateMessageSystem()
    {
        aprReady();
        mMessageSystem = std::make_unique<VXMessageSystem>(projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
        gMessageSystem = mMessageSystem.get();
    }
    ~TemplateMessageSystem() { gMessageSystem = nullptr; }
    TemplateMessageSystem(const TemplateMessageSystem&) = delete;
    TemplateMessageSystem& operator=(const TemplateMessageSystem&) = delete;

    VXMessageSystem* operator->() const { return mMessageSystem.get(); }
    VXMessageSystem& operator*() const { return *mMessageSystem; }

private:
    std::unique_ptr<VXMessageSystem> mMessageSystem;
};
} // namespace vxtest
