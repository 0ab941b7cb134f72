/*
 * Gives each object its own registered window class and native window. Every message goes through
 * the static WindowProcedure, which finds the object from the creation parameters on WM_CREATE and
 * from a window property afterwards. Each message passes to OnMessage, then to the owner-keyed
 * hooks, and then to the default procedure. Create calls Destroy first, so creating again replaces
 * the window. Top-level windows sit in a process-wide deque that GetCurrent reads from the front.
 */
#include "classes/gui/win32/cwindow.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

#include "platform/window/window_system.h"

namespace velmora {
namespace {

const char kCoreProperty[] = "core";

std::deque<CWindow*>& WindowList() {
  // A function-local static, built on first use.
  static std::deque<CWindow*> list;
  return list;
}

}  // namespace

CWindow::~CWindow() {
  Destroy();
  auto& list = WindowList();
  // Only one entry is removed; Create adds no duplicates.
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
}

int32_t CWindow::Centred(int32_t position, int32_t screenSize, int32_t frameSize) {
  // Example: screen 1920 and frame 1296 give (1920 - 1296) / 2 = 312.
  return position == INT_MAX ? (screenSize - frameSize) / 2 : position;
}

void CWindow::MeasureFrameExtras(int32_t width, int32_t height, uint32_t style, int32_t& frameWidth,
                                 int32_t& frameHeight) {
  platform::WindowRect rect{0, 0, width, height};
  // The rectangle grows by the frame this style adds around a client area of the given size.
  platform::AdjustWindowRect(rect, style);
  frameWidth = rect.Width();
  frameHeight = rect.Height();
  frameExtraWidth_ = frameWidth - width;
  frameExtraHeight_ = frameHeight - height;
}

bool CWindow::Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                     const std::string& className, const std::string& title, uint32_t style,
                     int32_t showCommand, platform::WindowHandle parent) {
  Destroy();
  className_ = className;
  // WS_CLIPCHILDREN is always added to the requested style.
  style_ = style | platform::WS_CLIPCHILDREN;
  showCommand_ = showCommand;
  parent_ = parent;
  platform::GetScreenSize(screenWidth_, screenHeight_);
  // A negative size fails before anything is registered.
  if (width < 0 || height < 0) return true;

  // A width or height of 0 makes the frame the whole screen.
  int32_t frameWidth = screenWidth_;
  int32_t frameHeight = screenHeight_;
  if (width != 0 && height != 0) MeasureFrameExtras(width, height, style_, frameWidth, frameHeight);
  // A frame larger than the screen fails.
  if (frameWidth > screenWidth_ || frameHeight > screenHeight_) return true;

  x_ = Centred(x, screenWidth_, frameWidth);
  y_ = Centred(y, screenHeight_, frameHeight);
  width_ = width;
  height_ = height;
  // A screen-sized window (a size of 0) takes the screen's proportions.
  if (width != 0 && height != 0)
    aspectRatio_ = static_cast<float>(width) / static_cast<float>(height);
  else if (screenHeight_ != 0)
    aspectRatio_ = static_cast<float>(screenWidth_) / static_cast<float>(screenHeight_);

  if (platform::RegisterWindowClass(className_, &CWindow::WindowProcedure, icon)) return true;
  window_ =
      platform::CreateNativeWindow(className_, title, style_, x_, y_, frameWidth, frameHeight, parent_, this);
  if (!window_) {
    // Nothing may stay behind: the class would block the next attempt.
    platform::UnregisterWindowClass(className_);
    className_.clear();
    return true;
  }
  // From here on, the property is how the procedure finds the object.
  platform::SetWindowProperty(window_, kCoreProperty, this);
  platform::ShowNativeWindow(window_, showCommand_);
  deviceContext_ = platform::AcquireDeviceContext(window_);
  if (width == 0 || height == 0) {
    // The device's own size: what the frame leaves of the screen.
    int32_t deviceWidth, deviceHeight;
    platform::GetScreenSize(deviceWidth, deviceHeight);
    // The frame covers the screen, so the extras are the frame less the screen size read now.
    frameExtraWidth_ = frameWidth - deviceWidth;
    frameExtraHeight_ = frameHeight - deviceHeight;
  }
  // Once in the list, however often the object is created again: the destructor
  // removes one entry.
  auto& list = WindowList();
  // Child windows never enter the list.
  if (!parent_ && std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  return false;
}

void CWindow::Reshape(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style) {
  int32_t frameWidth, frameHeight;
  // The frame extras are updated; x_, y_, width_, height_ and style_ are not.
  MeasureFrameExtras(width, height, style, frameWidth, frameHeight);
  x = Centred(x, screenWidth_, frameWidth);
  y = Centred(y, screenHeight_, frameHeight);
  platform::SetWindowStyle(window_, style);
  platform::SetWindowPlacement(window_, platform::ZOrder::kTop, x, y, frameWidth, frameHeight,
                               platform::SWP_NOCOPYBITS | platform::SWP_SHOWWINDOW |
                                   platform::SWP_FRAMECHANGED | platform::SWP_NOZORDER);
}

void CWindow::Destroy() {
  if (window_) {
    // The device context is released before the window is destroyed.
    platform::ReleaseDeviceContext(window_, deviceContext_);
    deviceContext_ = nullptr;
    // The property goes first, so the messages of the destruction no longer reach us.
    platform::RemoveWindowProperty(window_, kCoreProperty);
    platform::DestroyNativeWindow(window_);
    window_ = nullptr;
  }
  // The class is unregistered only after its window is gone.
  if (!className_.empty()) {
    platform::UnregisterWindowClass(className_);
    className_.clear();
  }
}

void CWindow::AddMessageHandler(const void* owner, MessageHook hook) {
  // Keyed by owner address: one hook per owner, and dispatch order follows the map's address
  // order.
  hooks_[owner] = std::move(hook);
}

void CWindow::RemoveMessageHandler(const void* owner) {
  hooks_.erase(owner);
}

bool CWindow::OnMessage(platform::WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&) {
  // The base handler passes every message on.
  return true;
}

bool CWindow::DispatchToHooks(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam, intptr_t& result) {
  // With no hooks, false lets the default procedure run.
  if (hooks_.empty()) return false;
  // A hook may add or remove hooks (its owner may be deleted by it): walk a snapshot of
  // the owners and call only those still registered, each through a copy.
  std::vector<const void*> owners;
  owners.reserve(hooks_.size());
  for (const auto& entry : hooks_) owners.push_back(entry.first);
  for (const void* owner : owners) {
    auto it = hooks_.find(owner);
    if (it == hooks_.end() || !it->second) continue;
    // Calling through a copy keeps the callable alive even if the hook removes itself.
    MessageHook hook = it->second;
    // The first hook that returns false ends the dispatch.
    if (!hook(window, message, wParam, lParam, result)) return true;
  }
  return false;
}

CWindow* CWindow::GetCurrent() {
  auto& list = WindowList();
  // The front entry is the oldest top-level window still alive.
  return list.empty() ? nullptr : list.front();
}

intptr_t CWindow::WindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  // A null handle gets 0 and never reaches the default procedure.
  if (!window) return 0;
  CWindow* object = nullptr;
  if (message == platform::WM_CREATE) {
    auto* create = reinterpret_cast<platform::CreateStruct*>(lParam);
    // WM_CREATE arrives before the property is set, so the object comes from the creation
    // parameters.
    object = create ? static_cast<CWindow*>(create->createParams) : nullptr;
  } else {
    object = static_cast<CWindow*>(platform::GetWindowProperty(window, kCoreProperty));
  }
  if (object) {
    intptr_t result = 0;
    // When OnMessage handles a message, its result is returned and the hooks are skipped.
    if (!object->OnMessage(window, message, wParam, lParam, result)) return result;
    if (object->DispatchToHooks(window, message, wParam, lParam, result)) return result;
  }
  return platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

}  // namespace velmora
