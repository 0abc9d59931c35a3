// N-degrees-of-freedom input devices (3D mice, joysticks): six axes and 32 buttons per device record.
#pragma once

#include <cstdint>
#include <cstdio>

struct NDOF_Device
{
    int32_t axes[6];
    int32_t buttons[32];
    int16_t axes_count;
    int16_t btn_count;
    int32_t axes_max;
    int32_t axes_min;
    // 1: the device reports positions; 0: the library turns positions into differences.
    uint8_t absolute;
    uint8_t valid;
    char manufacturer[256];
    char product[256];
    void* private_data;
};

typedef int (*NDOF_DeviceAddCallback)(NDOF_Device* device);
typedef void (*NDOF_DeviceRemovalCallback)(NDOF_Device* device);

// platform: address of the caller's joystick-system handle, or null. 0 on success, -1 on failure.
int ndof_libinit(NDOF_DeviceAddCallback add, NDOF_DeviceRemovalCallback removal, void* platform);
NDOF_Device* ndof_create();
// platform: address of a joystick the caller opened already, or null for the first attached one.
int ndof_init_first(NDOF_Device* device, void* platform);
void ndof_update(NDOF_Device* device);
void ndof_dump(FILE* stream, NDOF_Device* device);
void ndof_libcleanup();
// The opened device's 16-byte identity (the joystick GUID); false when no device is open.
bool ndof_device_guid(const NDOF_Device* device, uint8_t guid[16]);
