// Registries of the live instances of a class, keyed or not, with snapshots that tolerate changes while visited.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace VXInstanceTrackerPrivate
{
// Fatal: logs the readable class name followed by the three texts at ERROR, which ends the program.
[[noreturn]] void logerrs(const char* typeName, const std::string& text1, const std::string& text2,
                          const std::string& text3);
} // namespace VXInstanceTrackerPrivate

struct VXInstanceTrackerNoKey
{
};

// Keyed form: at most one live instance per key. T derives from VXInstanceTracker<T, KEY>.
template <class T, class KEY = VXInstanceTrackerNoKey>
class VXInstanceTracker
{
    using self_t = VXInstanceTracker<T, KEY>;

public:
    using key_t = KEY;

    // The instances registered when it was made, by key; an instance destroyed since is skipped.
    class snapshot
    {
    public:
        snapshot()
        {
            auto& registry = sRegistry();
            std::lock_guard<std::mutex> lock(registry.mMutex);
            mEntries.reserve(registry.mMap.size());
            for (const auto& [key, instance] : registry.mMap)
            {
                mEntries.emplace_back(key, instance);
            }
        }

        // Calls visit(key, instance) for every instance that still exists when it is reached.
        template <class VISIT>
        void forEach(VISIT&& visit) const
        {
            for (const auto& [key, weak] : mEntries)
            {
                T* instance = nullptr;
                if (auto strong = weak.lock())
                {
                    instance = static_cast<T*>(strong.get());
                }
                if (instance)
                {
                    visit(key, *instance);
                }
            }
        }
        std::vector<KEY> keys() const
        {
            std::vector<KEY> result;
            for (const auto& entry : mEntries)
            {
                result.push_back(entry.first);
            }
            return result;
        }

    private:
        std::vector<std::pair<KEY, std::weak_ptr<self_t>>> mEntries;
    };

    // A non-owning pointer to the instance under the key (its deleter does nothing), or empty.
    static std::shared_ptr<T> getInstance(const KEY& key)
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        auto found = registry.mMap.find(key);
        if (found == registry.mMap.end())
        {
            return {};
        }
        return std::shared_ptr<T>(found->second, static_cast<T*>(found->second.get()));
    }
    static size_t instanceCount()
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        return registry.mMap.size();
    }

    virtual void setKey(KEY key)
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        removeLocked();
        add_(std::move(key));
    }
    virtual KEY getKey() const { return mKey; }

protected:
    explicit VXInstanceTracker(const KEY& key) : mSelf(this, [](self_t*) {})
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        add_(key);
    }
    virtual ~VXInstanceTracker()
    {
        {
            auto& registry = sRegistry();
            std::lock_guard<std::mutex> lock(registry.mMutex);
            removeLocked();
        }
        mSelf.reset();
    }
    VXInstanceTracker(const VXInstanceTracker&) = delete;
    VXInstanceTracker& operator=(const VXInstanceTracker&) = delete;

private:
    struct Registry
    {
        std::mutex mMutex;
        std::map<KEY, std::shared_ptr<self_t>> mMap;
    };
    static Registry& sRegistry()
    {
        // Never destroyed: instances may outlive static destruction order.
        static Registry* registry = new Registry;
        return *registry;
    }

    void add_(KEY key)
    {
        mKey = key;
        auto& registry = sRegistry();
        if (!registry.mMap.emplace(key, mSelf).second)
        {
            VXInstanceTrackerPrivate::logerrs(typeid(T).name(), " instance with key ", keyText(key),
                                              " already exists!");
        }
    }
    void removeLocked()
    {
        auto& registry = sRegistry();
        auto found = registry.mMap.find(mKey);
        if (found != registry.mMap.end() && found->second == mSelf)
        {
            registry.mMap.erase(found);
        }
    }
    static std::string keyText(const KEY& key)
    {
        if constexpr (std::is_convertible_v<KEY, std::string>)
        {
            return std::string(key);
        }
        else
        {
            return std::to_string(key);
        }
    }

    std::shared_ptr<self_t> mSelf;
    KEY mKey;
};

// Unkeyed form: the set of live instances.
template <class T>
class VXInstanceTracker<T, VXInstanceTrackerNoKey>
{
    using self_t = VXInstanceTracker<T, VXInstanceTrackerNoKey>;

public:
    // The instances registered when it was made; an instance destroyed since is skipped when reached.
    class snapshot
    {
    public:
        snapshot()
        {
            auto& registry = sRegistry();
            std::lock_guard<std::mutex> lock(registry.mMutex);
            mEntries.reserve(registry.mSet.size());
            for (self_t* instance : registry.mSet)
            {
                mEntries.emplace_back(instance->mSelf);
            }
        }

        template <class VISIT>
        void forEach(VISIT&& visit) const
        {
            for (const auto& weak : mEntries)
            {
                T* instance = nullptr;
                if (auto strong = weak.lock())
                {
                    instance = static_cast<T*>(strong.get());
                }
                if (instance)
                {
                    visit(*instance);
                }
            }
        }
        size_t size() const { return mEntries.size(); }

    private:
        std::vector<std::weak_ptr<self_t>> mEntries;
    };

    static size_t instanceCount()
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        return registry.mSet.size();
    }

protected:
    VXInstanceTracker() : mSelf(this, [](self_t*) {})
    {
        auto& registry = sRegistry();
        std::lock_guard<std::mutex> lock(registry.mMutex);
        registry.mSet.insert(this);
    }
    virtual ~VXInstanceTracker()
    {
        {
            auto& registry = sRegistry();
            std::lock_guard<std::mutex> lock(registry.mMutex);
            registry.mSet.erase(this);
        }
        mSelf.reset();
    }
    VXInstanceTracker(const VXInstanceTracker&) = delete;
    VXInstanceTracker& operator=(const VXInstanceTracker&) = delete;

private:
    struct Registry
    {
        std::mutex mMutex;
        std::set<self_t*> mSet;
    };
    static Registry& sRegistry()
    {
        static Registry* registry = new Registry;
        return *registry;
    }

    std::shared_ptr<self_t> mSelf;
};
