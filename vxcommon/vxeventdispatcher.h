// Tables of named operations called with one structured-data argument, and the event listener built on them.
#pragma once

#include "vxevents.h"
#include "vxexception.h"
#include "vxsd.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace VX
{
// Wraps a callable without result into one that returns the given value.
template <class RESULT, class CALLABLE>
auto make_always_return(CALLABLE callable, RESULT result = RESULT())
{
    return [callable = std::move(callable), result](auto&&... args) -> RESULT
    {
        callable(std::forward<decltype(args)>(args)...);
        return result;
    };
}
} // namespace VX

class VXEventDispatcher
{
public:
    class DispatchError : public VXException
    {
    public:
        explicit DispatchError(const std::string& what) : VXException(what) {}
    };
    class DispatchMissing : public DispatchError
    {
    public:
        explicit DispatchMissing(const std::string& what) : DispatchError(what) {}
    };

    typedef std::function<VXSD(const VXSD&)> Callable;

    class DispatchEntry
    {
    public:
        DispatchEntry(VXEventDispatcher* parent, const std::string& desc) : mParent(parent), mDesc(desc) {}
        virtual ~DispatchEntry() = default;
        virtual VXSD call(const std::string& desc, const VXSD& event, bool fromMap,
                          const std::string& argsKey) const = 0;
        virtual VXSD metadata() const = 0;
        const std::string& getDesc() const { return mDesc; }

    protected:
        template <class... ARGS>
        [[noreturn]] void callFail(ARGS&&... args) const
        {
            mParent->callFail<DispatchError>(std::forward<ARGS>(args)...);
        }

        VXEventDispatcher* mParent;
        std::string mDesc;
    };

    class VXSDDispatchEntry : public DispatchEntry
    {
    public:
        VXSDDispatchEntry(VXEventDispatcher* parent, const std::string& desc, Callable func, const VXSD& required)
            : DispatchEntry(parent, desc), mFunc(std::move(func)), mRequired(required)
        {
        }
        VXSD call(const std::string& desc, const VXSD& event, bool fromMap, const std::string& argsKey) const override;
        VXSD metadata() const override;

    private:
        Callable mFunc;
        VXSD mRequired;
    };

    // Labels the calls of this coroutine while it lives, unless an outer label is already in place.
    class SetState
    {
    public:
        template <class... ARGS>
        SetState(VXEventDispatcher& dispatcher, ARGS&&... args) : mDispatcher(dispatcher)
        {
            std::ostringstream out;
            (out << ... << args);
            mSet = mDispatcher.setState(out.str());
        }
        ~SetState();
        SetState(const SetState&) = delete;
        SetState& operator=(const SetState&) = delete;

    private:
        VXEventDispatcher& mDispatcher;
        bool mSet = false;
    };

    VXEventDispatcher(const std::string& desc, const std::string& key);
    virtual ~VXEventDispatcher();
    VXEventDispatcher(const VXEventDispatcher&) = delete;
    VXEventDispatcher& operator=(const VXEventDispatcher&) = delete;

    // A name already registered keeps its first entry.
    void addVXSDEntry(const std::string& name, const std::string& desc, Callable func, const VXSD& required = VXSD());

    template <class CLASS, class RESULT>
    void addMethod(const std::string& name, const std::string& desc, RESULT (CLASS::*method)(const VXSD&),
                   const VXSD& required = VXSD())
    {
        CLASS* self = dynamic_cast<CLASS*>(this);
        if constexpr (std::is_void_v<RESULT>)
        {
            addVXSDEntry(name, desc,
                         VX::make_always_return<VXSD>([self, method](const VXSD& event) { (self->*method)(event); }),
                         required);
        }
        else
        {
            addVXSDEntry(
                name, desc, [self, method](const VXSD& event) -> VXSD { return VXSD((self->*method)(event)); },
                required);
        }
    }

    VXSD operator()(const std::string& name, const VXSD& event);
    VXSD operator()(const VXSD& event);
    // False, after the warning, when the event names no entry; other failures propagate.
    bool tryInvoke(const VXSD& event);

    VXSD entryMetadata(const std::string& name) const;
    const std::string& getDesc() const { return mDesc; }
    const std::string& getDispatchKey() const { return mKey; }
    const std::string& getArgsKey() const { return mArgsKey; }
    // (name, description) in ascending name order.
    std::vector<std::pair<std::string, std::string>> entries() const;

    // False, changing nothing, when this coroutine already has a label here; an empty text stores none.
    bool setState(const std::string& state);
    // The label of this coroutine, empty when none.
    std::string getState() const;

    template <class EXCEPTION = DispatchError, class... ARGS>
    [[noreturn]] void callFail(ARGS&&... args) const
    {
        sCallFail<EXCEPTION>(*this, ": ", std::forward<ARGS>(args)...);
    }

    template <class EXCEPTION = DispatchError, class... ARGS>
    [[noreturn]] static void sCallFail(ARGS&&... args)
    {
        std::ostringstream out;
        (out << ... << args);
        std::string text = out.str();
        logCallFail(text);
        VX_THROW(EXCEPTION(text));
    }

    friend std::ostream& operator<<(std::ostream& out, const VXEventDispatcher& self);

    static std::string quoted(const std::string& name);

protected:
    VXSD invokeEntry(const std::string& key, const std::string& name, const VXSD& event);

private:
    static void logCallFail(const std::string& text);
    void clearState();

    std::string mDesc;
    std::string mKey;
    std::string mArgsKey;
    std::map<std::string, std::unique_ptr<DispatchEntry>> mDispatch;
};

// A dispatcher that is also the pump of its own name, listening to itself under "self".
class VXDispatchListener : public VXEventDispatcher, public VXEventStream
{
public:
    VXDispatchListener(const std::string& pumpname, const std::string& key);
    ~VXDispatchListener() override;

    // Always false, so that other listeners of the pump see the event too.
    bool process(const VXSD& event);

private:
    void callSingle(const VXSD& event);
    void callMap(const VXSD& opmap, const VXSD& event);
    void callArray(const VXSD& oparray, const VXSD& event);

    boost::signals2::scoped_connection mBoundListener;
};
