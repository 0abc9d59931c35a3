// A viewer-side message system with one open circuit to the loopback test grid, stepped by hand.
#pragma once

#include "vxmessagesystem.h"
#include "vxmessagetestutil.h"
#include "vxtestgrid.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <utility>

namespace vxtest
{
// One network step of a message system: every waiting message, then the acknowledgement pass (acknowledgements
// sent at once).
inline void stepNetwork(VXMessageSystem& system)
{
    pollfd entry{system.getSocket(), POLLIN, 0};
    poll(&entry, 1, 20);
    VXMessageReaderLock lock(&system);
    while (system.checkMessages(lock))
    {
    }
    system.processAcks(lock, 0.f);
}

// Runs network steps until the condition holds; the limit only guards against a hang.
template <typename F> bool stepNetworkUntil(VXMessageSystem& system, F&& done, double limitSeconds = 60.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        stepNetwork(system);
    }
    return true;
}

class GridCircuitTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kCode = 424242;
    static constexpr const char* kSession = "21223344-5566-7788-99aa-bbccddeeff00";
    static constexpr const char* kAgent = "20ffeedd-ccbb-aa99-8877-665544332211";

    void SetUp() override
    {
        VXTestGrid::Options options;
        options.timeLimit = 240;
        std::string error;
        ASSERT_TRUE(mGrid.start(options, &error)) << error;
        mGridHost = VXHost(inet_addr("127.0.0.1"), uint32_t(mGrid.udpPort()));
        mSystem = std::make_unique<VXMessageSystem>(projectTemplateFile(), 0, 1, 0, 0, true, 5.f, 100.f);
        ASSERT_TRUE(mSystem->isOK());
        gMessageSystem = mSystem.get();
        mSystem->registerSystemHandlers();
    }
    void TearDown() override
    {
        gMessageSystem = nullptr;
        mSystem.reset();
        mGrid.stop();
    }

    void openCircuit()
    {
        ASSERT_TRUE(mGrid.addCircuitCode(kCode, kSession, kAgent));
        mSystem->enableCircuit(mGridHost, false);
        mSystem->setMyCircuitCode(kCode);
        mSystem->newMessage("UseCircuitCode");
        mSystem->nextBlock("CircuitCode");
        mSystem->addU32("Code", mSystem->getOurCircuitCode());
        mSystem->addUUID("SessionID", VXUUID(kSession));
        mSystem->addUUID("ID", VXUUID(kAgent));
        mSystem->sendReliable(mGridHost, 3, false, 0.5f, nullptr, nullptr);
        ASSERT_EQ(1u, mGrid.received("UseCircuitCode", 1, 30.0).size());
    }

    // One network step: every waiting message, then the acknowledgement pass.
    void step()
    {
        stepNetwork(*mSystem);
    }

    // Runs network steps until the condition holds; the limit only guards against a hang.
    template <typename F> bool runUntil(F&& done, double limitSeconds = 60.0)
    {
        return stepNetworkUntil(*mSystem, std::forward<F>(done), limitSeconds);
    }

    VXTestGrid mGrid;
    VXHost mGridHost;
    std::unique_ptr<VXMessageSystem> mSystem;
};
} // namespace vxtest
