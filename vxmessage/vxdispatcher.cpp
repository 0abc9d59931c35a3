// Generic-message handler table and the unpacking of generic messages.
#include "vxdispatcher.h"

#include "message_prehash.h"
#include "vxerror.h"
#include "vxmessagesystem.h"

namespace
{
// Parameters of large generic messages are copied into a buffer of this many bytes.
constexpr int32_t kMaxLargeParameter = 254;

void unpackMethod(VXMessageSystem* msg, std::string& method, VXUUID& invoice)
{
    msg->getStringFast(_PREHASH_MethodData, _PREHASH_Method, method);
    msg->getUUIDFast(_PREHASH_MethodData, _PREHASH_Invoice, invoice);
}
} // namespace

VXDispatchHandler* VXDispatcher::addHandler(const key_t& name, VXDispatchHandler* handler)
{
    VXDispatchHandler* previous = nullptr;
    auto it = mHandlers.find(name);
    if (it != mHandlers.end())
    {
        previous = it->second;
        mHandlers.erase(it);
    }
    if (handler)
    {
        mHandlers.emplace(name, handler);
    }
    return previous;
}

bool VXDispatcher::isHandlerPresent(const key_t& name) const
{
    return mHandlers.count(name) != 0;
}

bool VXDispatcher::dispatch(const key_t& name, const VXUUID& invoice, const sparam_t& strings) const
{
    auto it = mHandlers.find(name);
    if (it == mHandlers.end())
    {
        VX_WARNS() << "Unable to find handler for Generic message: " << name << VX_ENDL;
        return false;
    }
    return (*it->second)(this, name, invoice, strings);
}

bool VXDispatcher::unpackMessage(VXMessageSystem* msg, key_t& method, VXUUID& invoice, sparam_t& parameters)
{
    unpackMethod(msg, method, invoice);
    const int32_t count = msg->getNumberOfBlocksFast(_PREHASH_ParamList);
    for (int32_t i = 0; i < count; ++i)
    {
        std::string parameter;
        msg->getStringFast(_PREHASH_ParamList, _PREHASH_Parameter, parameter, i);
        parameters.push_back(parameter);
    }
    return true;
}

bool VXDispatcher::unpackLargeMessage(VXMessageSystem* msg, key_t& method, VXUUID& invoice, sparam_t& parameters)
{
    unpackMethod(msg, method, invoice);
    const int32_t count = msg->getNumberOfBlocksFast(_PREHASH_ParamList);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t size = msg->getSizeFast(_PREHASH_ParamList, i, _PREHASH_Parameter);
        if (size < 0)
        {
            continue;
        }
        char buffer[kMaxLargeParameter];
        msg->getBinaryDataFast(_PREHASH_ParamList, _PREHASH_Parameter, buffer, size, i, kMaxLargeParameter);
        const int32_t copied = size < kMaxLargeParameter ? size : kMaxLargeParameter;
        if (copied > 0 && buffer[copied - 1] == '\0')
        {
            parameters.emplace_back(buffer, size_t(copied - 1));
        }
        else
        {
            parameters.emplace_back(buffer, size_t(copied));
        }
    }
    return true;
}
