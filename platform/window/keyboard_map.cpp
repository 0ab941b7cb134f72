/*
 * Converts between SDL key positions and virtual-key codes in both directions. Letters and digits
 * are worked out from their contiguous SDL ranges, and every other key is found by a linear search
 * of kKeys. Several scancodes share one code, so the forward map folds them together, and the
 * reverse map returns the first row with that code: 0x0D comes back as SDL_SCANCODE_RETURN, never
 * KP_ENTER.
 */
#include "platform/window/keyboard_map.h"

namespace velmora::platform::detail {
namespace {

// One row of kKeys: a key position and the virtual-key code it reports.
struct KeyEntry {
  SDL_Scancode scancode;
  int32_t virtualKey;
};

// Keys other than letters and digits, by position.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_F1, 0x70},
    {SDL_SCANCODE_F2, 0x71},
    {SDL_SCANCODE_F3, 0x72},
    {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74},
    {SDL_SCANCODE_F6, 0x75},
    {SDL_SCANCODE_F7, 0x76},
    {SDL_SCANCODE_F8, 0x77},
    {SDL_SCANCODE_F9, 0x78},
    {SDL_SCANCODE_F10, 0x79},
    {SDL_SCANCODE_F11, 0x7A},
    {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},
    {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},
    {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2},
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},
    {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_LSHIFT, 0xA0},
    {SDL_SCANCODE_LALT, 0xA4},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RCTRL, 0xA3},
    {SDL_SCANCODE_RSHIFT, 0xA1},
    {SDL_SCANCODE_RALT, 0xA5},
    {SDL_SCANCODE_RGUI, 0x5C},
};

}  // namespace

int32_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode) {
  // Letters are taken from the keycode first, so the letter the layout types wins over the key's
  // place: SDLK_c gives 'C'. A letter key whose keycode is not a letter falls back to its
  // position.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // Digits go by position only: SDL_SCANCODE_5 gives '5'. '0' comes before '1' but its scancode
  // comes after 9, so it is matched on its own.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  for (const KeyEntry& entry : kKeys)
    if (entry.scancode == scancode) return entry.virtualKey;
  // Keys with no row give 0, which TranslateKey drops.
  return 0;
}

SDL_Scancode ScancodeFromVirtualKey(int32_t virtualKey, SDL_Keycode* keycode) {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode key = SDLK_UNKNOWN;
  // Letters and digits map back through the same contiguous ranges that VirtualKeyFromSdl uses.
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A'));
    key = SDLK_a + (virtualKey - 'A');
  } else if (virtualKey >= '1' && virtualKey <= '9') {
    scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1'));
    key = SDLK_1 + (virtualKey - '1');
  } else if (virtualKey == '0') {
    scancode = SDL_SCANCODE_0;
    key = SDLK_0;
  } else {
    // The generic modifier codes stand for their left key.
    int32_t code = virtualKey == 0x10   ? 0xA0
                   : virtualKey == 0x11 ? 0xA2
                   : virtualKey == 0x12 ? 0xA4
                                        : virtualKey;
    // The first row with the code wins: 0xDC gives BACKSLASH and 0xE2 gives NONUSBACKSLASH.
    for (const KeyEntry& entry : kKeys) {
      if (entry.virtualKey == code) {
        scancode = entry.scancode;
        // The keycode is derived from the scancode, not from the current layout.
        key = SDL_SCANCODE_TO_KEYCODE(scancode);
        break;
      }
    }
  }
  // keycode may be null; an unmapped code leaves SDL_SCANCODE_UNKNOWN and SDLK_UNKNOWN.
  if (keycode) *keycode = key;
  return scancode;
}

}  // namespace velmora::platform::detail
