// Cached settings: one shared cache per setting name and value type, kept current by the setting's commit
// signal, and the handle (VXCachedControl) that reads it without a name lookup.
#pragma once

#include "vxcontrol.h"
#include "vxinstancetracker.h"

#include <boost/signals2/connection.hpp>

#include <string>

// Registered in the tracker under the setting's name for its life: one cache per name and value type.
template <class T>
class VXControlCache : public VXRefCount, public VXInstanceTracker<VXControlCache<T>, std::string>
{
    VX_LOG_CLASS(VXControlCache);
    using tracker_t = VXInstanceTracker<VXControlCache<T>, std::string>;

public:
    // Binds to a setting that must exist; a missing one is a programming error.
    VXControlCache(VXControlGroup& group, const std::string& name) : tracker_t(name), mName(name)
    {
        if (!group.controlExists(name))
        {
            VX_ERRS() << "Control named \"" << name << "\" not found." << VX_ENDL;
        }
        bind(group);
    }

    // Declares the setting (never written to a file) when it is missing, then binds.
    VXControlCache(VXControlGroup& group, const std::string& name, const T& defaultValue, const std::string& comment)
        : tracker_t(name), mName(name)
    {
        if (!group.controlExists(name))
        {
            group.declareControl(name, controlTypeOf<T>(), convert_to_vxsd<T>(defaultValue), comment, SANITY_TYPE_NONE,
                                 VXSD(), std::string(), VXControlVariable::PERSIST_NO);
        }
        bind(group);
    }

    const T& getValue() const { return mCachedValue; }

    // The live cache of the name for this value type, or null.
    static VXControlCache* getInstance(const std::string& name) { return tracker_t::getInstance(name).get(); }

private:
    void bind(VXControlGroup& group)
    {
        VXControlVariablePtr control = group.getControl(mName);
        if (control.isNull())
        {
            // Only an invalid type reaches here (the declaration refused it).
            return;
        }
        mType = control->type();
        mCachedValue = convert_from_vxsd<T>(control->getValue(), mType, mName);
        mConnection = control->getCommitSignal()->connect(
            [this](VXControlVariable*, const VXSD& newValue, const VXSD&)
            { mCachedValue = convert_from_vxsd<T>(newValue, mType, std::string()); });
    }

    T mCachedValue{};
    eSettingType mType = TYPE_COUNT;
    boost::signals2::scoped_connection mConnection;
    std::string mName;
};

template <class T>
class VXCachedControl
{
public:
    VXCachedControl(VXControlGroup& group, const std::string& name) : mCache(VXControlCache<T>::getInstance(name))
    {
        if (mCache.isNull())
        {
            mCache = new VXControlCache<T>(group, name);
        }
    }

    VXCachedControl(VXControlGroup& group, const std::string& name, const T& defaultValue,
                    const std::string& comment = "Declared In Code")
        : mCache(VXControlCache<T>::getInstance(name))
    {
        if (mCache.isNull())
        {
            mCache = new VXControlCache<T>(group, name, defaultValue, comment);
        }
    }

    const T& get() const { return mCache->getValue(); }
    operator const T&() const { return mCache->getValue(); }
    const T& operator()() const { return mCache->getValue(); }

private:
    VXPointer<VXControlCache<T>> mCache;
};
