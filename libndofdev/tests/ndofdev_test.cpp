// The device library against SDL virtual joysticks (test machines have no input devices to spare).
#include "ndofdev.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
class NdofTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(0, ndof_libinit(nullptr, nullptr, nullptr)); }
    void TearDown() override
    {
        ndof_libcleanup();
        if (index >= 0)
        {
            SDL_JoystickDetachVirtual(index);
        }
    }

    // A virtual six-axis, 32-button device; the library opens it by itself, the test drives it through a
    // handle of its own.
    SDL_Joystick* attach(const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = 32;
        desc.name = name;
        index = SDL_JoystickAttachVirtualEx(&desc);
        return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }

    int index = -1;
};
} // namespace

TEST_F(NdofTest, NewRecordHasCreationValues)
{
    NDOF_Device* dev = ndof_create();
    ASSERT_NE(nullptr, dev);
    EXPECT_EQ(0, dev->axes_count);
    EXPECT_EQ(-1, dev->btn_count);
    EXPECT_EQ(-500, dev->axes_min);
    EXPECT_EQ(500, dev->axes_max);
    EXPECT_NE(nullptr, dev->private_data);
    uint8_t guid[16];
    EXPECT_FALSE(ndof_device_guid(dev, guid));
    // Updating a record without a device is a no-op.
    ndof_update(dev);
    EXPECT_EQ(0, dev->axes[0]);
}

TEST_F(NdofTest, NoDeviceFailsToOpen)
{
    NDOF_Device* dev = ndof_create();
    if (SDL_NumJoysticks() > 0)
    {
        GTEST_SKIP() << "a real joystick is attached";
    }
    EXPECT_EQ(-1, ndof_init_first(dev, nullptr));
}

TEST_F(NdofTest, AxesAndButtonsOfAnAbsoluteDevice)
{
    SDL_Joystick* joy = attach("3D mouse (virtual)");
    ASSERT_NE(nullptr, joy);
    NDOF_Device* dev = ndof_create();
    dev->absolute = 1;
    ASSERT_EQ(0, ndof_init_first(dev, nullptr));
    EXPECT_EQ(6, dev->axes_count);
    EXPECT_EQ(32, dev->btn_count);
    EXPECT_STREQ("3D mouse (virtual)", dev->product);

    const Sint16 raw[6] = {32767, -32768, 0, 16384, -16384, 100};
    const int32_t expected[6] = {500, -500, 0, 250, -250, 2};
    for (int i = 0; i < 6; ++i)
    {
        SDL_JoystickSetVirtualAxis(joy, i, raw[i]);
    }
    SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joy, 31, SDL_PRESSED);
    ndof_update(dev);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(expected[i], dev->axes[i], 1) << "axis " << i;
    }
    EXPECT_EQ(1, dev->buttons[0]);
    EXPECT_EQ(0, dev->buttons[1]);
    EXPECT_EQ(1, dev->buttons[31]);

    uint8_t guid[16];
    ASSERT_TRUE(ndof_device_guid(dev, guid));
    const SDL_JoystickGUID id = SDL_JoystickGetGUID(joy);
    EXPECT_EQ(0, std::memcmp(id.data, guid, 16));
    SDL_JoystickClose(joy);
}

TEST_F(NdofTest, RelativeDeviceReportsDifferences)
{
    SDL_Joystick* joy = attach("relative");
    ASSERT_NE(nullptr, joy);
    NDOF_Device* dev = ndof_create();
    ASSERT_EQ(0, ndof_init_first(dev, nullptr));
    SDL_JoystickSetVirtualAxis(joy, 0, 32767);
    ndof_update(dev);
    EXPECT_EQ(500, dev->axes[0]);
    ndof_update(dev);
    EXPECT_EQ(0, dev->axes[0]) << "no movement, no difference";
    SDL_JoystickSetVirtualAxis(joy, 0, 0);
    ndof_update(dev);
    EXPECT_NEAR(-500, dev->axes[0], 1);
    SDL_JoystickClose(joy);
}

TEST_F(NdofTest, DumpDescribesTheRecord)
{
    char buf[1024] = {};
    FILE* f = fmemopen(buf, sizeof(buf) - 1, "w");
    ASSERT_NE(nullptr, f);
    ndof_dump(f, nullptr);
    NDOF_Device* dev = ndof_create();
    ndof_dump(f, dev);
    std::fclose(f);
    const std::string text(buf);
    EXPECT_EQ(0u, text.find("libndofdev: NULL devicelibndofdev: manufacturer=; product=; axes_count=0; btn_count=-1; "
                            "min=-500; max=500; absolute=0; valid=0; private_data="));
    EXPECT_NE(std::string::npos, text.find("type=0; subtype=0\n"));
}
