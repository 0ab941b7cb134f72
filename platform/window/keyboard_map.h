// SDL's keys as the virtual-key codes the engine tests. Internal to platform/window.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace velmora::platform::detail {

// The virtual-key code of a key; letters follow the keyboard layout (the key that
// types "a" is 0x41), the other keys their position. 0 for keys without a code.
int32_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

// A key that produces the code (the left one of a pair such as Shift), with the
// keycode of the default layout; SDL_SCANCODE_UNKNOWN when none does.
SDL_Scancode ScancodeFromVirtualKey(int32_t virtualKey, SDL_Keycode* keycode);

}  // namespace velmora::platform::detail
