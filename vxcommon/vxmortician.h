// Deferred deletion: objects that may still be on the call stack are queued and deleted by the main loop.
#pragma once

#include <cstddef>

// Main-thread mechanism without locks.
class VXMortician
{
public:
    VXMortician() = default;
    VXMortician(const VXMortician&) = delete;
    VXMortician& operator=(const VXMortician&) = delete;
    // Takes every queue entry of this object out, so an owner may delete a queued object early.
    virtual ~VXMortician();

    // Deletes every queued object, also those queued by the destructors run here. Once per frame.
    static void updateClass();
    // From the start of shut-down on, dying objects are deleted at once.
    static void setDestroyImmediately(bool destroy);
    static bool getDestroyImmediately();
    static size_t graveyardCount();

    // Queues the object (once) for the next updateClass, or deletes it now while destroying immediately.
    void markForDeath();
    bool isDead() const { return mIsDead; }

private:
    bool mIsDead = false;
};
