/*
 * Builds a text field as a child CWindow of the current window. Its registered hook, CreateEdit,
 * makes the edit line, the input context and the font when WM_CREATE arrives, and sends every
 * later message through EditProcedure to the edit line. Create either makes the window or, when it
 * already exists, moves it and renews the font. GetPicture paints the edit line into an offscreen
 * surface only when the size, the edit line's version or the focus has changed, and then raises
 * pictureVersion_. GetText and InitialText both cut the text to kMaxTextBytes at character
 * boundaries.
 */
#include "classes/gui/win32/ctextfield.h"

#include <cstdio>

#include "classes/gui/win32/ccontrolcanvas.h"
#include "classes/gui/win32/cwindow.h"
#include "classes/string/mbstring.h"
#include "classes/system/ctimer.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

// The system's fixed-pitch face (the font aliases give it a Japanese face here).
const char kFieldFace[] = "ＭＳ ゴシック";

// The text cut to CTextField::kMaxTextBytes between characters.
std::string CutToReportedText(const std::string& text) {
  // end only moves to a character's end, so a character whose bytes would pass byte 1023 is
  // dropped, together with everything after it.
  size_t end = 0;
  while (end < text.size()) {
    const size_t next =
        end + static_cast<size_t>(CharLength(text.c_str() + end, platform::GetGameCharsetKind()));
    if (next > CTextField::kMaxTextBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

CTextField::CTextField() = default;

CTextField::~CTextField() {
  // The input context is released while window_ still supplies the handle, and the window goes
  // last.
  font_.reset();
  edit_.reset();
  if (context_) platform::ReleaseInputContext(GetWindowHandle(), context_);
  window_.reset();
}

platform::WindowHandle CTextField::GetWindowHandle() const {
  return window_ ? window_->GetWindowHandle() : nullptr;
}

void CTextField::MakeFont(int32_t height) {
  font_.reset();
  // A height of zero or less leaves the field without a font.
  if (height > 0) font_ = platform::NativeFont::Create(platform::FontRequest{kFieldFace, height, 400, false});
  // Any font change forces a repaint.
  painted_ = false;
}

bool CTextField::Create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  if (!window_) {
    window_ = std::make_unique<CWindow>();
    // The Enter delay is measured from this time.
    createdAt_ = CTimer::GetInstance()->GetTime();
    // The hook is registered before the window is created, because CWindow's procedure hands
    // WM_CREATE to the hooks and CreateEdit has to see it.
    window_->AddMessageHandler(
        this, [this](platform::WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) { return CreateEdit(handle, message, wParam, lParam, result); });
    char className[64];
    // The class name carries the object's address, since CWindow::Create fails on a class name
    // that is already registered.
    std::snprintf(className, sizeof className, "VelmoraTextField#0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    CWindow* parent = CWindow::GetCurrent();
    // CWindow::Create returns true when it fails.
    if (window_->Create(x, y, width, height, nullptr, className, "", platform::WS_CHILD, platform::SW_SHOW,
                        parent ? parent->GetWindowHandle() : nullptr)) {
      // Nothing stays half made: a later call tries again.
      edit_.reset();
      window_.reset();
      return true;
    }
    platform::SetFocus(GetWindowHandle());
  } else {
    // This moves and sizes the native window only; the CWindow's stored geometry keeps its old
    // values.
    platform::SetWindowPlacement(GetWindowHandle(), platform::ZOrder::kTop, x, y, width, height,
                                 platform::SWP_NOZORDER);
    MakeFont(height);
  }
  // An empty text keeps whatever the field already holds.
  if (!text.empty() && edit_) edit_->SetText(text);
  return false;
}

std::string CTextField::GetText() const {
  if (!edit_) return std::string();
  return CutToReportedText(edit_->GetText());
}

std::string CTextField::InitialText(const std::string& text) {
  // A temporary edit line applies the same conversion as a real field, so the result matches
  // GetText before any typing.
  CEditLine edit(platform::GetGameCharsetKind());
  edit.SetText(text);
  return CutToReportedText(edit.GetText());
}

bool CTextField::CreateEdit(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam, intptr_t& result) {
  // After window_ has been reset, messages go to the default handling.
  if (!window_) return true;
  if (message != platform::WM_CREATE) return EditProcedure(message, wParam, lParam);
  edit_ = std::make_unique<CEditLine>(platform::GetGameCharsetKind());
  context_ = platform::GetInputContext(window);
  MakeFont(window_->GetHeight());
  // Returning false with a result of 0 marks WM_CREATE as handled and lets creation go on.
  result = 0;
  return false;
}

bool CTextField::EditProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  using namespace platform;
  // Messages that arrive before WM_CREATE has made the edit line are passed on.
  if (!edit_) return true;
  switch (message) {
    case WM_CHAR:
      // The callback sees the text as it was before this character is applied.
      if (onChange_) onChange_(GetText());
      if ((wParam & 0xFF) == 13) {
        // The edit line never sees Enter.
        if (CTimer::GetInstance()->GetTime() - createdAt_ > kEnterDelay && onEnter_) {
          // The callback runs from a copy, so it may replace onEnter_ while it is running.
          EnterCallback onEnter = onEnter_;
          onEnter();
        }
        return false;
      }
      return edit_->OnMessage(message, wParam, lParam, context_);
    case WM_SYSKEYDOWN:
      // Every system key returns false, which keeps it from the default handling, but Alt+F4 is
      // forwarded to the main window as WM_DESTROY.
      if (wParam == static_cast<uintptr_t>(VK_F4)) {
        if (CWindow* current = CWindow::GetCurrent())
          PostWindowMessage(current->GetWindowHandle(), WM_DESTROY, 0, 0);
      }
      return false;
    default:
      return edit_->OnMessage(message, wParam, lParam, context_);
  }
}

ISurface* CTextField::GetPicture() {
  // The result is null before the edit line exists or when the size is empty.
  if (!window_ || !edit_ || width_ <= 0 || height_ <= 0) return nullptr;
  const bool focused = platform::GetFocus() == GetWindowHandle();
  if (picture_.GetWidth() != width_ || picture_.GetHeight() != height_) {
    // When Init returns nonzero, no picture is given.
    if (picture_.Init(width_, height_, ISurface::PIXEL_X8R8G8B8, 0)) return nullptr;
    painted_ = false;
  }
  // Nothing has changed since the last paint, so the cached picture is reused.
  if (painted_ && paintedEditVersion_ == edit_->GetVersion() && paintedFocus_ == focused) return &picture_;
  {
    CControlCanvas canvas(picture_, platform::GetGameCharsetKind());
    edit_->Paint(canvas, font_.get(), CRect(0, 0, width_, height_, true), CEditLine::Colours(), focused);
  }
  painted_ = true;
  paintedEditVersion_ = edit_->GetVersion();
  paintedFocus_ = focused;
  // The engine watches this version to know when to show the picture again.
  ++pictureVersion_;
  if (focused) {
    const CRect& caret = edit_->GetCaretRect();
    // The caret rectangle is inclusive, and the +1 makes its right and bottom edges exclusive for
    // the input area.
    platform::SetTextInputArea(
        GetWindowHandle(),
        platform::WindowRect{caret.GetX(), caret.GetY(), caret.GetRight() + 1, caret.GetBottom() + 1});
  }
  return &picture_;
}

}  // namespace velmora
