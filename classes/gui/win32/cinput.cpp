/*
 * Keeps a five-state machine for each of the 256 key codes and answers queries about it for the
 * single instance made by Create and freed by Release. Update samples every key once per frame,
 * and the Is… queries read the result through Ask. The two wheel codes are skipped by Update:
 * OnWheel marks them pressed, and the first positive query clears them. The mouse position is read
 * at most once between two Updates and converted into game coordinates with the scale and offset;
 * SetMousePoint runs that conversion the other way.
 */
#include "classes/gui/win32/cinput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/window/window_system.h"

namespace velmora {
namespace {

CInput* g_instance = nullptr;

// Floored, and kept inside int32 whatever scale the screen fit set.
int32_t FloorToInt(float value) {
  float floored = std::floor(value);
  // Both tests are written negated, so NaN fails the first one and becomes INT32_MIN.
  // 2147483648.0f is exactly 2^31, so 3e9f becomes INT32_MAX.
  if (!(floored > -2147483648.0f)) return INT32_MIN;
  if (!(floored < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(floored);
}

}  // namespace

CInput* CInput::Create(platform::WindowHandle window) {
  // Once the instance exists, a later call gets it back and its window argument goes unused.
  if (!g_instance) g_instance = new CInput(window);
  return g_instance;
}

CInput* CInput::GetInstance() {
  return g_instance;
}

void CInput::Release() {
  delete g_instance;
  g_instance = nullptr;
}

void CInput::Update(uint32_t now) {
  for (int32_t code = 0; code < 256; ++code) {
    if (code == kWheelUp || code == kWheelDown) continue;
    int32_t& state = states_[static_cast<size_t>(code)];
    uint32_t& pressTime = pressTimes_[static_cast<size_t>(code)];
    // The high bit of the async state means the key is down right now.
    bool down = (platform::GetAsyncKeyState(code) & 0x8000) != 0;
    if (down) {
      // With the 500 ms delay, a key first seen down at 1000 is kPressed on that frame and kHeld
      // on the next. From the first frame after 1500 it stays kRepeating.
      if (state == kUp || state == kReleased) {
        state = kPressed;
        pressTime = now;
      } else {
        state = kHeld;
        if (pressTime + static_cast<uint32_t>(repeatDelay_) < now) state = kRepeating;
      }
    } else {
      // kReleased lasts a single frame and then falls back to kUp.
      state = (state == kPressed || state == kHeld || state == kRepeating) ? kReleased : kUp;
    }
  }
  // The next mouse query reads the cursor again.
  mouseRefreshed_ = false;
}

bool CInput::Ask(int32_t code, Query query) {
  if (!IsForeground()) return false;
  // This test uses the code before any button swap and before the range check.
  if ((code == 1 || code == 2) && !IsMouseInClient()) return false;
  // Codes come from scripts (key configuration): anything outside the table is no key.
  if (code < 0 || code > 255) return false;
  // With swapped buttons, 3 - code trades 1 and 2, so a query for button 1 reads the state of code
  // 2.
  if (platform::AreMouseButtonsSwapped() && (code == 1 || code == 2)) code = 3 - code;
  int32_t& state = states_[static_cast<size_t>(code)];
  bool answer = false;
  switch (query) {
    case Query::kPush:
      answer = state == kPressed || state == kRepeating;
      break;
    case Query::kDown:
      answer = state == kPressed || state == kHeld || state == kRepeating;
      break;
    case Query::kDownEdge:
      answer = state == kPressed;
      break;
    case Query::kUpEdge:
      answer = state == kReleased;
      break;
  }
  // Each positive kPush or kDownEdge answer counts, and IsDecide answers through kDownEdge.
  if (answer && (query == Query::kPush || query == Query::kDownEdge)) ++takenPresses_;
  // One wheel notch answers once.
  if (answer && query != Query::kUpEdge && (code == kWheelUp || code == kWheelDown)) state = kUp;
  return answer;
}

bool CInput::IsPush(int32_t code) {
  return Ask(code, Query::kPush);
}
bool CInput::IsDown(int32_t code) {
  return Ask(code, Query::kDown);
}
bool CInput::IsDownEdge(int32_t code) {
  return Ask(code, Query::kDownEdge);
}
bool CInput::IsUpEdge(int32_t code) {
  return Ask(code, Query::kUpEdge);
}
bool CInput::IsDecide(int32_t code) {
  return Ask(code, Query::kDownEdge);
}

bool CInput::IsForeground() {
  // With a null window, the answer is always false.
  return window_ && platform::GetForegroundWindow() == window_;
}

void CInput::RefreshMouse() {
  if (mouseRefreshed_) return;
  int32_t x, y;
  platform::GetCursorPosition(x, y);
  platform::ScreenToClient(window_, x, y);
  clientMousePoint_ = CPoint(x, y);
  // Example: client x 300, offset 60, scale 0.5 gives 240 * 0.5 + 0.5 = 120.5, which floors to
  // 120.
  mousePoint_ = CPoint(FloorToInt((static_cast<float>(x) - mouseOffsetX_) * mouseScale_ + 0.5f),
                       FloorToInt((static_cast<float>(y) - mouseOffsetY_) * mouseScale_ + 0.5f));
  mouseRefreshed_ = true;
}

bool CInput::IsMouseInClient() {
  RefreshMouse();
  platform::WindowRect client = platform::GetClientRect(window_);
  int32_t x = clientMousePoint_.GetX();
  int32_t y = clientMousePoint_.GetY();
  return client.left <= x && x <= client.right && client.top <= y && y <= client.bottom;
}

CPoint CInput::GetMousePoint() {
  RefreshMouse();
  return mousePoint_;
}

CPoint CInput::GetClientMousePoint() {
  RefreshMouse();
  return clientMousePoint_;
}

CPoint CInput::GameToClient(int32_t x, int32_t y) const {
  // A zero scale cannot be inverted, so the point is returned unchanged.
  if (mouseScale_ == 0.0f) return CPoint(x, y);
  // Example: 120 / 0.5 + 60 = 300, which is the client x from the example in RefreshMouse.
  return CPoint(FloorToInt(static_cast<float>(x) / mouseScale_ + mouseOffsetX_),
                FloorToInt(static_cast<float>(y) / mouseScale_ + mouseOffsetY_));
}

void CInput::SetMousePoint(int32_t x, int32_t y) {
  // With a zero scale, the cursor is left where it is.
  if (mouseScale_ == 0.0f) return;
  const CPoint client = GameToClient(x, y);
  int32_t screenX = client.GetX();
  int32_t screenY = client.GetY();
  platform::ClientToScreen(window_, screenX, screenY);
  int32_t screenWidth, screenHeight;
  platform::GetScreenSize(screenWidth, screenHeight);
  if (screenWidth <= 0 || screenHeight <= 0) return;
  // The input system's absolute coordinates: 0 to 65535 across the screen.
  int64_t normalizedX = (static_cast<int64_t>(0x1000000 / screenWidth) * screenX) >> 8;
  int64_t normalizedY = (static_cast<int64_t>(0x1000000 / screenHeight) * screenY) >> 8;
  // Far beyond the screen these leave the 32-bit range; clamped, they stay beyond the edge.
  auto clampToInt32 = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  platform::MoveCursorAbsolute(clampToInt32(normalizedX), clampToInt32(normalizedY));
}

void CInput::OnWheel(bool up) {
  // A notch counts as a taken press only when a query answers it.
  states_[static_cast<size_t>(up ? kWheelUp : kWheelDown)] = kPressed;
}

}  // namespace velmora
