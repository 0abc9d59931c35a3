// Cached settings: one shared cache per setting name and value type, kept current by the setting's commit
// signal, and the handle (VXCachedControl) that reads it without a name lookup.
#pragma once

#include "vxcontrol.h"

#include <boost/signals2/connection.hpp>

#include <string>
#include <unordered_map>

template <class T>
class VXControlCache : public VXRefCount
{
    VX_LOG_CLASS(VXControlCache);

public:
    // Binds to a setting that must exist; a missing one is a programming error.
    VXControlCache(VXControlGroup& group, const std::string& name) : mName(name)
    {
        registerName();
        if (!group.controlExists(name))
        {
            VX_ERRS() << "Control named \"" << name << "\" not found." << VX_ENDL;
        }
        bind(group);
    }

    // Declares the setting (never written to a file) when it is missing, then binds.
    VXControlCache(VXControlGroup& group, const std::string& name, const T& defaultValue, const std::string& comment)
        : mName(name)
    {
        registerName();
        if (!group.controlExists(name))
        {
            group.declareControl(name, controlTypeOf<T>(), convert_to_vxsd<T>(defaultValue), comment, SANITY_TYPE_NONE,
                                 VXSD(), std::string(), VXControlVariable::PERSIST_NO);
        }
        bind(group);
    }

    ~VXControlCache() override
    {
        auto& table = instances();
        auto it = table.find(mName);
        if (it != table.end() && it->second == this)
        {
            table.erase(it);
        }
    }

    const T& getValue() const { return mCachedValue; }
    const std::string& getKey() const { return mName; }

    // The live cache of the name for this value type, or null.
    static VXControlCache* getInstance(const std::string& name)
    {
        auto& table = instances();
        auto it = table.find(name);
        return it == table.end() ? nullptr : it->second;
    }

private:
    static std::unordered_map<std::string, VXControlCache*>& instances()
    {
        static std::unordered_map<std::string, VXControlCache*> table;
        return table;
    }

    void registerName() { instances()[mName] = this; }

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
