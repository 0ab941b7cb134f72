/*
 * Creates, destroys, shows and places the engine's windows. Each window is a WindowRecord in the
 * shared state under a handle value taken from a counter; a top-level window also gets a hidden
 * SDL window, while a child (WS_CHILD with a parent) is only a record whose client position is
 * relative to its parent. Positions asked for are outer rectangles, stored as client areas by
 * subtracting the frame extents of the style, and queries add the frame back. Creation sends
 * WM_CREATE before any showing; destruction sends WM_DESTROY, destroys children, then frees the
 * SDL window and the record. Boolean results are true on failure.
 */
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/charset/charset.h"
#include "platform/framebuffer/framebuffer.h"
#include "platform/window/sdl_window_access.h"
#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {
namespace {

using detail::Find;
using detail::State;
using detail::WindowRecord;

// SDL windows need at least one pixel each way.
int AtLeastOne(int32_t value) {
  return value < 1 ? 1 : value;
}

// Points a script asks for may lie anywhere; the sums must not overflow.
int32_t SaturateToInt32(int64_t value) {
  // For example 2147483000 + 1000 gives 2147483647 rather than wrapping to a negative value.
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

SDL_Window* CreateSdlWindow(const std::string& title, const WindowRecord& record) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  // Only a caption or a thick frame brings decoration; a thick frame also lets the player resize
  // the window.
  if (!detail::IsDecorated(record.style)) flags |= SDL_WINDOW_BORDERLESS;
  if (record.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  // Titles are held in the game's character set and handed to SDL as UTF-8.
  std::string utf8Title = GameTextToUtf8(title);
  // OpenGL-capable when wanted and the system offers it, so that a renderer can draw
  // into the window later; a plain window otherwise.
  SDL_Window* window = nullptr;
  if (detail::State().glCapableWindows)
    window =
        SDL_CreateWindow(utf8Title.c_str(), record.clientX, record.clientY, AtLeastOne(record.clientWidth),
                         AtLeastOne(record.clientHeight), flags | SDL_WINDOW_OPENGL);
  if (!window)
    window = SDL_CreateWindow(utf8Title.c_str(), record.clientX, record.clientY,
                              AtLeastOne(record.clientWidth), AtLeastOne(record.clientHeight), flags);
  return window;
}

// These commands show or hide without taking the keyboard; any other command raises the window and
// makes it the foreground in ShowNativeWindow.
bool IsActivating(int32_t showCommand) {
  switch (showCommand) {
    case SW_HIDE:
    case SW_SHOWNOACTIVATE:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA:
      return false;
    default:
      return true;
  }
}

// After the window manager has decorated a window, puts its frame back where the
// engine asked for it.
void KeepFrameInPlace(WindowRecord& record) {
  // Example: frame assumed as top 0 before the decoration was measured, measured top 30: clientY
  // grows by 30, so the outer top, clientY minus frame.top, stays at the y the engine asked for.
  FrameExtents assumed = record.frame;
  detail::MeasureFrame(record);
  if (assumed.left == record.frame.left && assumed.top == record.frame.top) return;
  record.clientX += record.frame.left - assumed.left;
  record.clientY += record.frame.top - assumed.top;
  SDL_SetWindowPosition(record.sdlWindow, record.clientX, record.clientY);
}

}  // namespace

WindowHandle CreateNativeWindow(const std::string& className, const std::string& title, uint32_t style,
                                int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                                void* createParams) {
  auto& state = State();
  auto cls = state.classes.find(className);
  // An unknown class or a parent that is no live window fails with null.
  if (cls == state.classes.end()) return nullptr;
  if (parent && !Find(parent)) return nullptr;
  // WS_CHILD without a parent makes a top-level window; SDL is started only for top-level windows,
  // and a failed start (true) fails creation.
  bool child = (style & WS_CHILD) != 0 && parent;
  if (!child && detail::EnsureStarted()) return nullptr;

  WindowRecord record;
  record.className = className;
  record.procedure = cls->second.procedure;
  record.parent = parent;
  record.style = style;
  // Example: decoration {4, 30, 4, 4}, x 100, y 50, 640 by 480 gives the client at 104, 80, 632 by
  // 446; a size below the frame gives 0.
  record.frame = child ? FrameExtents() : detail::ExtentsForStyle(style);
  record.clientX = x + record.frame.left;
  record.clientY = y + record.frame.top;
  record.clientWidth = std::max(0, width - record.frame.left - record.frame.right);
  record.clientHeight = std::max(0, height - record.frame.top - record.frame.bottom);
  record.utf8Title = GameTextToUtf8(title);
  if (!child) {
    record.sdlWindow = CreateSdlWindow(title, record);
    if (!record.sdlWindow) return nullptr;
  }

  // The SDL window id is mapped to the same value so that SDL's events can find the handle.
  uintptr_t value = state.nextHandle++;
  WindowHandle window = detail::ToHandle(value);
  if (record.sdlWindow) state.bySdlId[SDL_GetWindowID(record.sdlWindow)] = value;
  state.windows.emplace(value, std::move(record));
  ++cls->second.windowCount;

  CreateStruct create;
  create.createParams = createParams;
  // The record is in place before WM_CREATE so the procedure can already use the handle; a result
  // of -1 destroys the window and fails creation.
  if (SendWindowMessage(window, WM_CREATE, 0, reinterpret_cast<intptr_t>(&create)) == -1) {
    DestroyNativeWindow(window);
    return nullptr;
  }
  // The procedure may have destroyed the window itself while handling WM_CREATE.
  if (!Find(window)) return nullptr;
  // The SDL window was created hidden, so WS_VISIBLE shows it only after WM_CREATE has been
  // handled.
  if (style & WS_VISIBLE) ShowNativeWindow(window, SW_SHOW);
  return window;
}

bool DestroyNativeWindow(WindowHandle window) {
  // A handle that names no live window is a failure.
  if (!Find(window)) return true;
  SendWindowMessage(window, WM_DESTROY, 0, 0);
  // Children are collected first, because destroying one erases it from the map being walked; the
  // parent sees WM_DESTROY before any child does.
  std::vector<WindowHandle> children;
  for (auto& [value, record] : State().windows)
    if (record.parent == window) children.push_back(detail::ToHandle(value));
  for (WindowHandle child : children) DestroyNativeWindow(child);

  // Found again, since the map has changed while WM_DESTROY was handled and the children went.
  WindowRecord* record = Find(window);
  if (!record) return false;  // destroyed again while handling WM_DESTROY
  auto& state = State();
  if (record->sdlWindow) {
    // Dropping the id mapping first means late SDL events for this window resolve to no window.
    state.bySdlId.erase(SDL_GetWindowID(record->sdlWindow));
    detail::KeepLoadedLibraries();
    // Pictures composed in the window's surface are moved out while it is still there.
    Framebuffer::LeaveWindowSurfaces(window);
    SDL_DestroyWindow(record->sdlWindow);
  }
  auto cls = state.classes.find(record->className);
  // The count lets UnregisterWindowClass refuse a class while windows of it remain.
  if (cls != state.classes.end()) --cls->second.windowCount;
  if (state.foreground == window) {
    // An owned window (a dialog) gives the keyboard back to its owner, as the system does.
    state.foreground = nullptr;
    // Only a top-level window looks to its parent as owner; a child leaves no foreground window
    // behind.
    WindowRecord* owner = record->sdlWindow ? Find(record->parent) : nullptr;
    if (owner && owner->sdlWindow && owner->visible) {
      state.foreground = record->parent;
      SDL_RaiseWindow(owner->sdlWindow);
    }
  }
  // Keyboard focus and input contexts held for this window go before its record does.
  detail::ForgetTextInputOf(window);
  state.windows.erase(detail::HandleValue(window));
  return false;
}

bool IsWindowAlive(WindowHandle window) {
  return Find(window) != nullptr;
}

void SetWindowProperty(WindowHandle window, const std::string& name, void* value) {
  if (WindowRecord* record = Find(window)) record->properties[name] = value;
}

void* GetWindowProperty(WindowHandle window, const std::string& name) {
  WindowRecord* record = Find(window);
  if (!record) return nullptr;
  auto it = record->properties.find(name);
  return it == record->properties.end() ? nullptr : it->second;
}

void* RemoveWindowProperty(WindowHandle window, const std::string& name) {
  WindowRecord* record = Find(window);
  if (!record) return nullptr;
  auto it = record->properties.find(name);
  if (it == record->properties.end()) return nullptr;
  void* value = it->second;
  record->properties.erase(it);
  return value;
}

// The device context is the handle itself, so releasing it does nothing.
DeviceContext AcquireDeviceContext(WindowHandle window) {
  return Find(window) ? reinterpret_cast<DeviceContext>(window) : nullptr;
}

void ReleaseDeviceContext(WindowHandle, DeviceContext) {}

void ShowNativeWindow(WindowHandle window, int32_t showCommand) {
  WindowRecord* record = Find(window);
  if (!record) return;
  auto& state = State();
  // Every command but SW_HIDE counts as visible, minimising included.
  record->visible = showCommand != SW_HIDE;
  if (SDL_Window* sdl = record->sdlWindow) {
    switch (showCommand) {
      case SW_HIDE:
        SDL_HideWindow(sdl);
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE:
        SDL_ShowWindow(sdl);
        SDL_MinimizeWindow(sdl);
        break;
      case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(sdl);
        SDL_MaximizeWindow(sdl);
        break;
      case SW_RESTORE:
        SDL_RestoreWindow(sdl);
        SDL_ShowWindow(sdl);
        break;
      default:
        SDL_ShowWindow(sdl);
        break;
    }
    // Once shown, the window manager may have decorated the window, so its frame is measured and
    // kept in place.
    if (record->visible) KeepFrameInPlace(*record);
    if (record->visible && IsActivating(showCommand)) {
      SDL_RaiseWindow(sdl);
      state.foreground = window;
    }
  }
  // Hiding the foreground window leaves no foreground window.
  if (!record->visible && state.foreground == window) state.foreground = nullptr;
}

uint32_t GetWindowStyle(WindowHandle window) {
  WindowRecord* record = Find(window);
  return record ? record->style : 0;
}

void SetWindowStyle(WindowHandle window, uint32_t style) {
  WindowRecord* record = Find(window);
  if (!record) return;
  record->style = style;
  if (!record->sdlWindow) return;
  // Only a top-level window takes the new frame; the client area stays where it was, so with a
  // caption of top 30 added the outer rectangle's top moves 30 up.
  record->frame = detail::ExtentsForStyle(style);
  SDL_SetWindowBordered(record->sdlWindow, detail::IsDecorated(style) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(record->sdlWindow, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

void SetWindowPlacement(WindowHandle window, ZOrder order, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags) {
  WindowRecord* record = Find(window);
  if (!record) return;
  // Hiding comes before the move and showing after it.
  if (flags & SWP_HIDEWINDOW) ShowNativeWindow(window, SW_HIDE);
  bool move = !(flags & SWP_NOMOVE);
  bool size = !(flags & SWP_NOSIZE);
  if (move) {
    // Like creation, the arguments are the outer rectangle and are turned into the client area
    // with the window's current frame.
    record->clientX = x + record->frame.left;
    record->clientY = y + record->frame.top;
  }
  if (size) {
    record->clientWidth = std::max(0, width - record->frame.left - record->frame.right);
    record->clientHeight = std::max(0, height - record->frame.top - record->frame.bottom);
  }
  if (SDL_Window* sdl = record->sdlWindow) {
    // A maximised window keeps the size the window manager gave it.
    if ((move || size) && (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
      SDL_RestoreWindow(sdl);
    // The record keeps a client size of 0, while SDL gets at least one pixel.
    if (size) SDL_SetWindowSize(sdl, AtLeastOne(record->clientWidth), AtLeastOne(record->clientHeight));
    if (move) SDL_SetWindowPosition(sdl, record->clientX, record->clientY);
    // kTopmost sets always-on-top; kNotTopmost clears it without raising; any other order clears
    // it and raises the window.
    if (!(flags & SWP_NOZORDER)) {
      SDL_SetWindowAlwaysOnTop(sdl, order == ZOrder::kTopmost ? SDL_TRUE : SDL_FALSE);
      if (order != ZOrder::kNotTopmost) SDL_RaiseWindow(sdl);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowNativeWindow(window, SW_SHOW);
}

void SetWindowTitle(WindowHandle window, const std::string& title) {
  WindowRecord* record = Find(window);
  if (!record) return;
  record->utf8Title = GameTextToUtf8(title);
  if (record->sdlWindow) SDL_SetWindowTitle(record->sdlWindow, record->utf8Title.c_str());
}

std::string GetWindowTitle(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (!record) return std::string();
  // Both paths give UTF-8: SDL's title for a top-level window, the stored copy for a child.
  if (record->sdlWindow) return SDL_GetWindowTitle(record->sdlWindow);
  return record->utf8Title;
}

// Example: client at 104, 80, 632 by 446 with frame {4, 30, 4, 4} gives {100, 50, 740, 530}; a
// child's origin includes its parents' client positions.
WindowRect GetWindowRect(WindowHandle window) {
  WindowRect rect;
  WindowRecord* record = Find(window);
  if (!record) return rect;
  int32_t x, y;
  detail::ClientOriginOnScreen(window, x, y);
  rect.left = x - record->frame.left;
  rect.top = y - record->frame.top;
  rect.right = x + record->clientWidth + record->frame.right;
  rect.bottom = y + record->clientHeight + record->frame.bottom;
  return rect;
}

WindowRect GetClientRect(WindowHandle window) {
  WindowRect rect;
  if (WindowRecord* record = Find(window)) {
    // The client rectangle always starts at 0, 0.
    rect.right = record->clientWidth;
    rect.bottom = record->clientHeight;
  }
  return rect;
}

// What SDL reports for the window rather than what the record holds; empty for a child or a dead
// handle.
WindowRect GetReportedClientArea(WindowHandle window) {
  WindowRect rect;
  WindowRecord* record = Find(window);
  if (!record || !record->sdlWindow) return rect;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(record->sdlWindow, &x, &y);
  SDL_GetWindowSize(record->sdlWindow, &width, &height);
  return WindowRect{x, y, x + width, y + height};
}

// A handle that names no live window has origin 0, 0, so the point is unchanged.
void ClientToScreen(WindowHandle window, int32_t& x, int32_t& y) {
  int32_t originX, originY;
  detail::ClientOriginOnScreen(window, originX, originY);
  x = SaturateToInt32(static_cast<int64_t>(x) + originX);
  y = SaturateToInt32(static_cast<int64_t>(y) + originY);
}

void ScreenToClient(WindowHandle window, int32_t& x, int32_t& y) {
  int32_t originX, originY;
  detail::ClientOriginOnScreen(window, originX, originY);
  x = SaturateToInt32(static_cast<int64_t>(x) - originX);
  y = SaturateToInt32(static_cast<int64_t>(y) - originY);
}

// 0 by 0 when SDL cannot start or display 0 reports no desktop mode.
void GetScreenSize(int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
  if (detail::EnsureStarted()) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
  width = mode.w;
  height = mode.h;
}

void AdjustWindowRect(WindowRect& rect, uint32_t style) {
  // Undecorated styles add nothing; decorated ones add the decoration known so far, measured or
  // set.
  FrameExtents extents = detail::ExtentsForStyle(style);
  rect.left -= extents.left;
  rect.top -= extents.top;
  rect.right += extents.right;
  rect.bottom += extents.bottom;
}

SDL_Window* GetSdlWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  return record ? record->sdlWindow : nullptr;
}

}  // namespace velmora::platform
