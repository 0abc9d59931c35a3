// The device library on SDL's joystick API: the first attached joystick, six axes scaled to the record's
// range, 32 buttons, positions turned into differences for relative devices.
#include "ndofdev.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
struct PrivateData
{
    SDL_Joystick* joystick = nullptr;
    bool owned = false;
    uint16_t type = 0;
    uint16_t subtype = 0;
};

struct Node
{
    NDOF_Device* device;
    Node* next;
};

bool sInited = false;
Node* sDevices = nullptr;
int sDeviceCount = 0;
// Shared by every record, as relative devices have always been read.
int32_t sPreviousAxes[6] = {};

PrivateData* privateOf(const NDOF_Device* device)
{
    return device ? static_cast<PrivateData*>(device->private_data) : nullptr;
}

void copyText(char (&dst)[256], const char* src)
{
    std::snprintf(dst, sizeof(dst), "%s", src ? src : "");
}

int32_t scaleAxis(Sint16 raw, int32_t lo, int32_t hi)
{
    // -32768..32767 onto lo..hi, centre on the centre.
    const double t = (static_cast<double>(raw) + 32768.0) / 65535.0;
    return static_cast<int32_t>(static_cast<double>(lo) + t * (static_cast<double>(hi) - static_cast<double>(lo)) +
                                (t >= 0.5 ? 0.5 : -0.5));
}
} // namespace

int ndof_libinit(NDOF_DeviceAddCallback, NDOF_DeviceRemovalCallback, void*)
{
    std::fprintf(stderr, "libndofdev: initializing...\n");
    if (sInited)
    {
        return 0;
    }
    // Virtual and real joysticks alike; nothing here needs a display.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    {
        std::fprintf(stderr, "libndofdev: Error initializing the joystick system: %s\n", SDL_GetError());
        return -1;
    }
    sInited = true;
    return 0;
}

NDOF_Device* ndof_create()
{
    auto* device = static_cast<NDOF_Device*>(std::calloc(1, sizeof(NDOF_Device)));
    auto* node = static_cast<Node*>(std::calloc(1, sizeof(Node)));
    if (!device || !node)
    {
        std::free(device);
        std::free(node);
        return nullptr;
    }
    device->btn_count = -1;
    device->axes_min = -500;
    device->axes_max = 500;
    device->private_data = new PrivateData();
    node->device = device;
    node->next = sDevices;
    sDevices = node;
    ++sDeviceCount;
    return device;
}

int ndof_init_first(NDOF_Device* device, void* platform)
{
    PrivateData* priv = privateOf(device);
    if (!priv || !sInited)
    {
        return -1;
    }
    SDL_Joystick* given = platform ? *static_cast<SDL_Joystick**>(platform) : nullptr;
    if (given)
    {
        priv->joystick = given;
        priv->owned = false;
    }
    else
    {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count && !priv->joystick; ++i)
        {
            priv->type = static_cast<uint16_t>(SDL_JoystickGetDeviceType(i));
            copyText(device->product, SDL_JoystickNameForIndex(i));
            priv->joystick = SDL_JoystickOpen(i);
        }
        priv->owned = priv->joystick != nullptr;
    }
    if (!priv->joystick)
    {
        return -1;
    }
    if (const char* serial = SDL_JoystickGetSerial(priv->joystick))
    {
        copyText(device->manufacturer, serial);
    }
    device->axes_count = 6;
    device->btn_count = 32;
    std::fprintf(stderr,
                 "libndofdev: using device: manufacturer=%s; product=%s; axes_count=%d; btn_count=%d; opaque=%p; "
                 "valid=%d\n",
                 device->manufacturer, device->product, 6, 32, device->private_data, 1);
    return 0;
}

void ndof_update(NDOF_Device* device)
{
    PrivateData* priv = privateOf(device);
    if (!priv || !priv->joystick)
    {
        return;
    }
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(priv->joystick))
    {
        // A lost device gives no data this time.
        return;
    }
    const int axes = std::min(6, std::max(0, SDL_JoystickNumAxes(priv->joystick)));
    for (int i = 0; i < 6; ++i)
    {
        device->axes[i] =
            i < axes ? scaleAxis(SDL_JoystickGetAxis(priv->joystick, i), device->axes_min, device->axes_max) : 0;
    }
    if (!device->absolute)
    {
        const int n = std::clamp<int>(device->axes_count, 0, 6);
        for (int i = 0; i < n; ++i)
        {
            const int32_t now = device->axes[i];
            device->axes[i] = now - sPreviousAxes[i];
            sPreviousAxes[i] = now;
        }
    }
    const int buttons = std::max(0, SDL_JoystickNumButtons(priv->joystick));
    const int n = std::clamp<int>(device->btn_count, 0, 32);
    for (int i = 0; i < n; ++i)
    {
        device->buttons[i] = (i < buttons && SDL_JoystickGetButton(priv->joystick, i)) ? 1 : 0;
    }
}

void ndof_dump(FILE* stream, NDOF_Device* device)
{
    if (!device)
    {
        std::fprintf(stream, "libndofdev: NULL device");
        return;
    }
    std::fprintf(stream,
                 "libndofdev: manufacturer=%s; product=%s; axes_count=%d; btn_count=%d; min=%ld; max=%ld; "
                 "absolute=%d; valid=%d; private_data=%p;\n",
                 device->manufacturer, device->product, device->axes_count, device->btn_count,
                 static_cast<long>(device->axes_min), static_cast<long>(device->axes_max), device->absolute,
                 device->valid, device->private_data);
    const PrivateData* priv = privateOf(device);
    std::fprintf(stream, "type=%hd; subtype=%hd\n", priv ? static_cast<short>(priv->type) : 0,
                 priv ? static_cast<short>(priv->subtype) : 0);
}

void ndof_libcleanup()
{
    while (sDevices)
    {
        Node* node = sDevices;
        sDevices = node->next;
        PrivateData* priv = privateOf(node->device);
        if (priv && priv->joystick && priv->owned)
        {
            SDL_JoystickClose(priv->joystick);
        }
        delete priv;
        std::free(node->device);
        std::free(node);
    }
    sDeviceCount = 0;
    std::fill(std::begin(sPreviousAxes), std::end(sPreviousAxes), 0);
    if (sInited)
    {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        sInited = false;
    }
}

bool ndof_device_guid(const NDOF_Device* device, uint8_t guid[16])
{
    const PrivateData* priv = privateOf(device);
    if (!priv || !priv->joystick)
    {
        return false;
    }
    const SDL_JoystickGUID id = SDL_JoystickGetGUID(priv->joystick);
    std::memcpy(guid, id.data, 16);
    return true;
}
