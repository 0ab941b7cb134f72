// The keyboard and mouse state of the game window, sampled once per frame.
//
// Each virtual-key code 0 to 255 runs a small state machine: up (0), pressed this
// frame (1), held (2), repeating after the repeat delay (3), released this frame (4).
// The wheel is two pseudo keys, 136 (up) and 137 (down), set by OnWheel, never
// sampled, and consumed by the first positive query. Nothing answers while the game
// window is not in front, and the buttons 1 and 2 answer only with the cursor in the
// client area. Mouse points are read at most once per frame and converted to game
// coordinates through the scale and offset of the stage's screen fit.
#pragma once

#include <array>
#include <cstdint>

#include "classes/geometry/cpoint.h"
#include "platform/window/window_types.h"

namespace velmora {

class CInput {
 public:
  static constexpr int32_t kLeftButton = 1;
  static constexpr int32_t kWheelUp = 136;
  static constexpr int32_t kWheelDown = 137;

  // Creates the singleton for the window, or returns the one that exists.
  static CInput* Create(platform::WindowHandle window);
  static CInput* GetInstance();
  static void Release();

  virtual ~CInput() = default;

  // Samples every key at the frame time `now` (milliseconds).
  void Update(uint32_t now);
  bool IsPush(int32_t code);      // pressed now or repeating
  bool IsDown(int32_t code);      // pressed, held or repeating
  bool IsDownEdge(int32_t code);  // pressed now
  bool IsUpEdge(int32_t code);    // released now
  bool IsDecide(int32_t code);    // as IsDownEdge
  bool IsForeground();
  bool IsMouseInClient();
  CPoint GetMousePoint();
  CPoint GetClientMousePoint();
  // Moves the cursor to a point in game coordinates; the points read change with the
  // next frame.
  void SetMousePoint(int32_t x, int32_t y);
  // A point in game coordinates in the window's client coordinates.
  CPoint GameToClient(int32_t x, int32_t y) const;
  void OnWheel(bool up);
  // How many presses (a key or button pressed or repeating, a wheel notch) a query
  // found so far: the player's input that the game took, which a count of states
  // sampled would not tell from a key nobody asks about.
  uint64_t TakenPresses() const { return takenPresses_; }
  void SetMouseScale(float scale) { mouseScale_ = scale; }
  void SetMouseOffset(float x, float y) {
    mouseOffsetX_ = x;
    mouseOffsetY_ = y;
  }

 private:
  enum State { kUp = 0, kPressed = 1, kHeld = 2, kRepeating = 3, kReleased = 4 };
  enum class Query { kPush, kDown, kDownEdge, kUpEdge };

  explicit CInput(platform::WindowHandle window) : window_(window) {}
  CInput(const CInput&) = delete;
  CInput& operator=(const CInput&) = delete;

  bool Ask(int32_t code, Query query);
  void RefreshMouse();

  int32_t repeatDelay_ = 500;
  std::array<int32_t, 256> states_{};
  std::array<uint32_t, 256> pressTimes_{};
  bool mouseRefreshed_ = false;
  CPoint mousePoint_;
  CPoint clientMousePoint_;
  float mouseScale_ = 1.0f;
  float mouseOffsetX_ = 0.0f;
  float mouseOffsetY_ = 0.0f;
  platform::WindowHandle window_;
  uint64_t takenPresses_ = 0;
};

}  // namespace velmora
