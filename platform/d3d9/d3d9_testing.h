// Hooks that let tests reach the device's rare paths without a second program or
// another machine: a device that is lost, a context that cannot be made, a device that
// needs power-of-two textures, locks whose pitch is wider than the row, and a look at
// what the device did. Nothing in the engine calls them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace velmora::platform::d3d9::testing {

// The next `count` device creations fail with RESULT_NOT_AVAILABLE, as on a machine
// without a usable GL context.
void RefuseDeviceCreations(int32_t count);

// Devices created from now on report D3DPTEXTURECAPS_POW2 and refuse other sizes.
void SetPowerOfTwoRequired(bool required);

// Textures and surfaces made from now on lock with this many bytes (rounded up to a
// multiple of 4) beyond the aligned row in their pitch.
void SetLockPitchPadding(int32_t bytes);

// The device loses its content as a display-mode switch would: the GPU copies of its
// managed textures and its back buffer become undefined, Present answers
// D3DERR_DEVICELOST, and TestCooperativeLevel answers D3DERR_DEVICELOST for the next
// `pollsBeforeReset` calls and D3DERR_DEVICENOTRESET after them.
void LoseDevice(Device* device, int32_t pollsBeforeReset);

// Waits until the GPU has finished everything asked of it (for timing).
void WaitForIdle(Device* device);

struct DeviceStatistics {
  uint64_t draws = 0;
  // GL calls that changed a piece of GL state (bindings, enables, factors, uniforms).
  uint64_t glStateChanges = 0;
  uint64_t textureUploads = 0;
  uint64_t bytesUploaded = 0;
  uint64_t presents = 0;
  // Bytes that the device's textures keep in system memory now, beside their GPU copy.
  uint64_t systemMemoryBytes = 0;
};
DeviceStatistics GetStatistics(Device* device);

// Keeps a copy of each picture Present shows (the window's pixels, top row first,
// blue, green, red, alpha).
struct PresentedFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};
void KeepPresentedFrames(Device* device, bool keep);
PresentedFrame GetLastPresentedFrame(Device* device);

}  // namespace velmora::platform::d3d9::testing
