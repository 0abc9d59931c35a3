// VXDispatcher: handlers of "generic" messages (a method name, an invoice and string parameters) by method.
#pragma once

#include "vxuuid.h"

#include <map>
#include <string>
#include <vector>

class VXDispatcher;
class VXMessageSystem;

class VXDispatchHandler
{
public:
    typedef std::vector<std::string> sparam_t;

    VXDispatchHandler() = default;
    virtual ~VXDispatchHandler() = default;
    virtual bool operator()(const VXDispatcher* dispatcher, const std::string& key, const VXUUID& invoice,
                            const sparam_t& string) = 0;
};

// Does not own its handlers.
class VXDispatcher
{
public:
    typedef std::string key_t;
    typedef std::vector<std::string> sparam_t;

    VXDispatcher() = default;
    virtual ~VXDispatcher() = default;

    // Returns the handler registered under the name before (null when none); a null handler removes the name.
    VXDispatchHandler* addHandler(const key_t& name, VXDispatchHandler* handler);
    bool isHandlerPresent(const key_t& name) const;
    // The handler's result; false (with a warning) when no handler has the name.
    bool dispatch(const key_t& name, const VXUUID& invoice, const sparam_t& strings) const;

    // Method, invoice and parameters of the message being handled; parameters read as strings.
    static bool unpackMessage(VXMessageSystem* msg, key_t& method, VXUUID& invoice, sparam_t& parameters);
    // The same with parameters read as bytes (at most 254 each, a trailing zero byte dropped).
    static bool unpackLargeMessage(VXMessageSystem* msg, key_t& method, VXUUID& invoice, sparam_t& parameters);

private:
    std::map<key_t, VXDispatchHandler*> mHandlers;
};
