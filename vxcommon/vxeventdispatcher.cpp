// Tables of named operations called with one structured-data argument, and the event listener built on them.
#include "vxeventdispatcher.h"

#include "vxerror.h"
#include "vxsdutil.h"

#include <boost/fiber/fiber.hpp>
#include <boost/fiber/operations.hpp>

#include <typeinfo>

namespace
{
// Labels by dispatcher and coroutine. Each thread has its own table, and fiber ids of one thread are distinct,
// so concurrent coroutines never see each other's labels.
typedef std::map<std::pair<const VXEventDispatcher*, boost::fibers::fiber::id>, std::string> LabelMap;

LabelMap& labels()
{
    thread_local LabelMap sLabels;
    return sLabels;
}

LabelMap::key_type labelKey(const VXEventDispatcher* dispatcher)
{
    return {dispatcher, boost::this_fiber::get_id()};
}
} // namespace

VXEventDispatcher::VXEventDispatcher(const std::string& desc, const std::string& key)
    : mDesc(desc), mKey(key), mArgsKey("args")
{
}

VXEventDispatcher::~VXEventDispatcher()
{
    clearState();
}

void VXEventDispatcher::addVXSDEntry(const std::string& name, const std::string& desc, Callable func,
                                     const VXSD& required)
{
    mDispatch.emplace(name, std::make_unique<VXSDDispatchEntry>(this, desc, std::move(func), required));
}

VXSD VXEventDispatcher::operator()(const std::string& name, const VXSD& event)
{
    return invokeEntry(std::string(), name, event);
}

VXSD VXEventDispatcher::operator()(const VXSD& event)
{
    return invokeEntry(mKey, event[mKey].asString(), event);
}

bool VXEventDispatcher::tryInvoke(const VXSD& event)
{
    try
    {
        (*this)(event);
        return true;
    }
    catch (const DispatchMissing&)
    {
        // already logged by the failure itself
        return false;
    }
}

VXSD VXEventDispatcher::invokeEntry(const std::string& key, const std::string& name, const VXSD& event)
{
    if (name.empty())
    {
        if (key.empty())
        {
            callFail<DispatchError>("attempting to call with no name");
        }
        callFail<DispatchError>("no ", key);
    }
    auto found = mDispatch.find(name);
    if (found == mDispatch.end())
    {
        if (key.empty())
        {
            callFail<DispatchMissing>(quoted(name), " not found");
        }
        callFail<DispatchMissing>("bad ", key, " value ", quoted(name));
    }
    SetState label(*this, "[", key, key.empty() ? "" : "=", name, "]");
    return found->second->call(std::string(), event, !key.empty(), mArgsKey);
}

VXSD VXEventDispatcher::entryMetadata(const std::string& name) const
{
    auto found = mDispatch.find(name);
    if (found == mDispatch.end())
    {
        return VXSD();
    }
    VXSD meta = found->second->metadata();
    meta["name"] = name;
    meta["desc"] = found->second->getDesc();
    return meta;
}

std::vector<std::pair<std::string, std::string>> VXEventDispatcher::entries() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& [name, entry] : mDispatch)
    {
        result.emplace_back(name, entry->getDesc());
    }
    return result;
}

bool VXEventDispatcher::setState(const std::string& state)
{
    auto key = labelKey(this);
    LabelMap& map = labels();
    if (map.count(key))
    {
        return false;
    }
    if (!state.empty())
    {
        map.emplace(key, state);
    }
    return true;
}

std::string VXEventDispatcher::getState() const
{
    const LabelMap& map = labels();
    auto found = map.find(labelKey(this));
    return found == map.end() ? std::string() : found->second;
}

void VXEventDispatcher::clearState()
{
    labels().erase(labelKey(this));
}

VXEventDispatcher::SetState::~SetState()
{
    if (mSet)
    {
        mDispatcher.clearState();
    }
}

std::ostream& operator<<(std::ostream& out, const VXEventDispatcher& self)
{
    return out << VXError::Log::demangle(typeid(self).name()) << "(" << self.mDesc << ")" << self.getState();
}

std::string VXEventDispatcher::quoted(const std::string& name)
{
    std::string result("\"");
    for (char c : name)
    {
        if (c == '"' || c == '\\')
        {
            result += '\\';
        }
        result += c;
    }
    result += '"';
    return result;
}

void VXEventDispatcher::logCallFail(const std::string& text)
{
    VX_WARNS("VXEventDispatcher") << text << VX_ENDL;
}

VXSD VXEventDispatcher::VXSDDispatchEntry::call(const std::string& desc, const VXSD& event, bool,
                                                const std::string&) const
{
    std::string mismatch = vxsd_matches(mRequired, event);
    if (!mismatch.empty())
    {
        callFail(desc, ": bad request: ", mismatch);
    }
    return mFunc(event);
}

VXSD VXEventDispatcher::VXSDDispatchEntry::metadata() const
{
    VXSD meta = VXSD::emptyMap();
    meta["required"] = mRequired;
    return meta;
}

VXDispatchListener::VXDispatchListener(const std::string& pumpname, const std::string& key)
    : VXEventDispatcher(pumpname, key), VXEventStream(pumpname, false)
{
    mBoundListener = listen("self", [this](const VXSD& event) { return process(event); });
}

VXDispatchListener::~VXDispatchListener() = default;

bool VXDispatchListener::process(const VXSD& event)
{
    const VXSD& selector = event[getDispatchKey()];
    if (selector.type() == VXSD::TypeMap)
    {
        callMap(selector, event);
    }
    else if (selector.type() == VXSD::TypeArray)
    {
        callArray(selector, event);
    }
    else
    {
        callSingle(event);
    }
    return false;
}

void VXDispatchListener::callSingle(const VXSD& event)
{
    VXSD result;
    try
    {
        result = (*this)(event);
    }
    catch (const DispatchError& err)
    {
        if (!event.has("reply"))
        {
            throw;
        }
        postReply(vxsd::map("error", err.what()), event, "reply");
        return;
    }
    if (result.type() == VXSD::TypeUndefined)
    {
        return;
    }
    if (result.type() != VXSD::TypeMap)
    {
        VXSD wrapped = VXSD::emptyMap();
        wrapped["data"] = result;
        result = wrapped;
    }
    postReply(result, event, "reply");
}

namespace
{
std::string exceptionText(const std::exception& err)
{
    return VXError::Log::demangle(typeid(err).name()) + ": " + err.what();
}
} // namespace

void VXDispatchListener::callMap(const VXSD& opmap, const VXSD& event)
{
    VXSD reply = VXSD::emptyMap();
    std::string errors;
    const std::string& key = getDispatchKey();
    for (auto it = opmap.beginMap(); it != opmap.endMap(); ++it)
    {
        const std::string& name = it->first;
        try
        {
            SetState label(*this, "[", key, "[", name, "]]");
            reply[name] = (*this)(name, it->second);
        }
        catch (const std::exception& err)
        {
            if (!errors.empty())
            {
                errors += "\n";
            }
            errors += exceptionText(err);
        }
    }
    if (!errors.empty())
    {
        if (!event.has("reply"))
        {
            sCallFail<DispatchError>(errors);
        }
        reply["error"] = errors;
    }
    postReply(reply, event, "reply");
}

void VXDispatchListener::callArray(const VXSD& oparray, const VXSD& event)
{
    const VXSD& args = event[getArgsKey()];
    const std::string& key = getDispatchKey();
    VXSD results;
    std::string error;
    for (size_t i = 0; i < oparray.size(); ++i)
    {
        const VXSD& element = oparray[i];
        std::string name;
        VXSD arg;
        if (element.type() == VXSD::TypeString)
        {
            name = element.asString();
            if (args.type() == VXSD::TypeArray && i < args.size())
            {
                arg = args[i];
            }
        }
        else if (element.type() == VXSD::TypeArray && element.size() == 2 &&
                 element[size_t(0)].type() == VXSD::TypeString)
        {
            name = element[size_t(0)].asString();
            arg = element[size_t(1)];
        }
        else
        {
            std::ostringstream out;
            out << static_cast<const VXEventDispatcher&>(*this) << ": " << key << "[" << i << "] "
                << vx_sd_notation_string(element) << " unsupported";
            error = out.str();
            break;
        }
        try
        {
            SetState label(*this, "[", key, "[", i, "]=", name, "]");
            results.append((*this)(name, arg));
        }
        catch (const std::exception& err)
        {
            error = exceptionText(err);
            break;
        }
    }
    VXSD reply;
    if (!error.empty())
    {
        if (!event.has("reply"))
        {
            sCallFail<DispatchError>(error);
        }
        reply["error"] = error;
    }
    if (results.type() != VXSD::TypeUndefined)
    {
        reply["data"] = results;
    }
    postReply(reply, event, "reply");
}
