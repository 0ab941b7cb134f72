// Windows and messages: stands in for the Win32 window manager (user32) over SDL2.
//
// Offers what the window classes need of a window system: window classes registered
// by name with a window procedure, windows created from a frame rectangle and a style
// word, named window properties, titles, show, hide, move and size, the screen size and the
// frame decoration, and a message queue of our own with a quit flag. SDL's events are
// turned into messages (keys with virtual-key codes, mouse buttons, motion and wheel,
// close, size and focus) when the queue is read, and a default procedure does what a
// window relies on when its own procedure passes a message on (a close request
// destroys the window, Alt+F4 asks to close, an input method's committed text becomes
// characters). The keyboard and mouse state that the
// events leave behind answers the asynchronous key queries and the cursor position.
//
// Styles map onto SDL: no caption gives a borderless window, WS_THICKFRAME a resizable
// one; WS_CHILD windows have no SDL window of their own and live in their parent's
// client coordinates. Positions are the frame's top-left corner on the screen, as the
// engine expects; the decoration is measured from real windows where the window
// manager reports it, else it is 0.
//
// Key messages go to the window with the keyboard focus when it lies in the
// top-level window they were typed into, else to that window. Typed text and the input
// method are in platform/window/text_input.h.
//
// Does not: draw anything (windows show what the renderer presents), route the mouse
// to child windows, keep a z-order of its own, or block in a modal loop. A message box
// is in platform/messagebox.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/window_types.h"

namespace velmora::platform {

// Starts SDL's video and event subsystems; every call below starts them on demand as
// well. True on failure (no display and no usable video driver).
bool InitializeWindowSystem();
// Destroys every window and class, drops the queued messages and the quit flag, forgets
// the input state and the decoration, and stops SDL video.
void ShutdownWindowSystem();

// Window classes. Registering a name that is registered already fails (true), and
// so does unregistering a name that is unknown or still used by a window.
bool RegisterWindowClass(const std::string& name, WindowProcedure procedure, IconHandle icon);
bool UnregisterWindowClass(const std::string& name);

// Creates a window of a registered class: frame at (x, y) of width x height, the
// title in the game's character set. WM_CREATE is sent before this returns (its
// second parameter points to a CreateStruct holding createParams); a result of -1
// from the procedure destroys the window again. Windows start hidden unless the
// style holds WS_VISIBLE. Null on failure.
WindowHandle CreateNativeWindow(const std::string& className, const std::string& title, uint32_t style,
                                int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                                void* createParams);
// Sends WM_DESTROY to the window and then to its children, and ends them. True when
// the handle is no live window.
bool DestroyNativeWindow(WindowHandle window);
bool IsWindowAlive(WindowHandle window);

// Named properties: one pointer per name and window.
void SetWindowProperty(WindowHandle window, const std::string& name, void* value);
void* GetWindowProperty(WindowHandle window, const std::string& name);
void* RemoveWindowProperty(WindowHandle window, const std::string& name);

// The window's "device context": a token held for the window's life. The renderer
// reaches the SDL window through platform/window/sdl_window_access.h instead.
DeviceContext AcquireDeviceContext(WindowHandle window);
void ReleaseDeviceContext(WindowHandle window, DeviceContext context);

void ShowNativeWindow(WindowHandle window, int32_t showCommand);
// The title bar's text: set in the game's character set, read back as the window
// system shows it (UTF-8); nothing and empty for a handle that is no live window.
void SetWindowTitle(WindowHandle window, const std::string& title);
std::string GetWindowTitle(WindowHandle window);
uint32_t GetWindowStyle(WindowHandle window);
// Replaces the style word and applies its decoration and sizing frame at once.
void SetWindowStyle(WindowHandle window, uint32_t style);
// Moves and sizes the frame; flags are the SWP_ values.
void SetWindowPlacement(WindowHandle window, ZOrder order, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags);
// The frame in screen coordinates, and the client area as (0, 0, width, height).
WindowRect GetWindowRect(WindowHandle window);
WindowRect GetClientRect(WindowHandle window);
void ClientToScreen(WindowHandle window, int32_t& x, int32_t& y);
// The client area on the screen as the window system reports it at this moment; the
// calls above answer with what the engine set or the window manager confirmed.
WindowRect GetReportedClientArea(WindowHandle window);
void ScreenToClient(WindowHandle window, int32_t& x, int32_t& y);

// The size of the screen (the first display) in pixels.
void GetScreenSize(int32_t& width, int32_t& height);
// Grows a client rectangle into the frame rectangle of the style.
void AdjustWindowRect(WindowRect& rect, uint32_t style);
// The decoration that captioned windows get. Measured from the first such window the
// window manager reports on; tests may set it to exercise the arithmetic.
FrameExtents GetDecorationExtents();
void SetDecorationExtents(const FrameExtents& extents);

// The message queue. Posting to a null window posts a message for the loop itself.
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int32_t exitCode);
// True when a message waits (reading SDL's events first when the queue is empty);
// with remove, it is taken into `message`.
bool PeekWindowMessage(Message& message, bool remove);
// Waits for the next message: 0 for WM_QUIT (which is reported once the queue is
// empty), 1 for any other.
int32_t GetWindowMessage(Message& message);
// Kept for the shape of the loop: the event pump makes the character messages.
void TranslateWindowMessage(const Message& message);
// Calls the procedure of the message's window; 0 for a window that has gone.
intptr_t DispatchWindowMessage(const Message& message);
// Calls the window's procedure at once.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Drops every queued message and the quit flag (a fresh start for tests).
void DiscardPendingMessages();

// A request to end from outside the program (SIGINT or SIGTERM: an interrupt, the
// session or a service manager ending it) arrived and the queue has not been read
// since, or a request to close waits in the queue (WM_CLOSE, WM_DESTROY, Alt+F4 or a
// posted quit). Reading the queue turns the first into WM_CLOSE for every top-level
// window, as a request of the session does; until the loop takes them, code that runs
// long inside one frame can see either and return to the loop.
bool IsCloseRequestPending();
// Turns the window system's waiting events into queued messages without taking any:
// code that runs long inside one frame calls it so that the window system sees the
// program answer and a close the player asks for shows in IsCloseRequestPending.
void ReadWindowEvents();

// Called when the connection to the display (the X server) is lost, before the program
// ends (with status 1) without running its exit handlers: the game keeps its data
// there, as a close would. An empty handler takes it away.
void SetDisplayLostHandler(std::function<void()> handler);

// Keyboard and mouse state as the events left it.
WindowHandle GetForegroundWindow();
// The keyboard focus: a window (a child window too) or null. A window that ends loses it.
void SetFocus(WindowHandle window);
WindowHandle GetFocus();
// Bit 15 set when the key (a virtual-key code 0 to 255) is down.
int16_t GetAsyncKeyState(int32_t virtualKey);
void GetCursorPosition(int32_t& x, int32_t& y);
// Moves the cursor to normalised coordinates: 0 to 65535 across the screen; values
// beyond that range leave it on the screen's edge.
void MoveCursorAbsolute(int32_t normalizedX, int32_t normalizedY);
// The window system reports buttons already mapped to primary and secondary, so this
// answers false unless a test sets it.
bool AreMouseButtonsSwapped();
void SetMouseButtonsSwapped(bool swapped);

}  // namespace velmora::platform
