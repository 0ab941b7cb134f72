// One window of the window layer, with a window class of its own.
//
// Every message of a window made here goes through one shared procedure: first to
// the object's virtual OnMessage, then to the message hooks that other objects attach
// (in ascending order of their owners' addresses), then to the default procedure. A
// handler or hook returns false when it has handled the message; the procedure then
// returns the result it set. Hooks may be added or removed while a message is being
// dispatched: a hook removed meanwhile is not called any more.
//
// A process-wide list in creation order holds the top-level windows, so that parts
// without a window reference find the main window (GetCurrent).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/window/window_types.h"

namespace velmora {

class CWindow {
 public:
  // (window, message, first parameter, second parameter, result) -> false when handled.
  using MessageHook = std::function<bool(platform::WindowHandle, uint32_t, uintptr_t, intptr_t, intptr_t&)>;

  CWindow() = default;
  virtual ~CWindow();

  // x or y INT_MAX centres the frame on the screen; a width or height of 0 makes the
  // window as large as the screen. True on failure: the frame does not fit on the
  // screen, the class name is registered already, or the window cannot be made.
  virtual bool Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                      const std::string& className, const std::string& title, uint32_t style,
                      int32_t showCommand, platform::WindowHandle parent);
  // Restyles, moves and sizes the window; the stored geometry and style stay.
  virtual void Reshape(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
  virtual void Destroy();

  virtual int32_t GetX() const { return x_; }
  virtual int32_t GetY() const { return y_; }
  virtual int32_t GetWidth() const { return width_; }
  virtual int32_t GetHeight() const { return height_; }
  virtual float GetAspectRatio() const { return aspectRatio_; }
  virtual std::string GetWindowClassName() const { return className_; }
  virtual uint32_t GetStyle() const { return style_; }
  virtual int32_t GetShowCommand() const { return showCommand_; }
  virtual platform::WindowHandle GetParentWindow() const { return parent_; }
  virtual int32_t GetScreenWidth() const { return screenWidth_; }
  virtual int32_t GetScreenHeight() const { return screenHeight_; }
  virtual platform::WindowHandle GetWindowHandle() const { return window_; }
  virtual platform::DeviceContext GetDeviceContext() const { return deviceContext_; }

  // Sets the owner's hook, replacing an earlier one of the same owner.
  virtual void AddMessageHandler(const void* owner, MessageHook hook);
  virtual void RemoveMessageHandler(const void* owner);

  // The object's own handler; true passes the message on.
  virtual bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                         intptr_t& result);

  // The oldest top-level window still alive (the main window), or null.
  static CWindow* GetCurrent();
  // The procedure every window class made here is registered with.
  static intptr_t WindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

 protected:
  // Recomputes the frame extras from a client size and a style.
  void MeasureFrameExtras(int32_t width, int32_t height, uint32_t style, int32_t& frameWidth,
                          int32_t& frameHeight);
  // The centred coordinate for INT_MAX, else the coordinate itself.
  static int32_t Centred(int32_t position, int32_t screenSize, int32_t frameSize);

  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  float aspectRatio_ = 1.0f;
  std::string className_;
  uint32_t style_ = 0;
  int32_t showCommand_ = 0;
  platform::WindowHandle parent_ = nullptr;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  int32_t frameExtraWidth_ = 0;
  int32_t frameExtraHeight_ = 0;
  platform::WindowHandle window_ = nullptr;
  platform::DeviceContext deviceContext_ = nullptr;

 private:
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // True when a hook handled the message.
  bool DispatchToHooks(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       intptr_t& result);

  std::map<const void*, MessageHook> hooks_;
};

}  // namespace velmora
