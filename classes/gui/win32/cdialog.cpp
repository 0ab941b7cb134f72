/*
 * Shows a message or input dialog as its own window over the owner, painting its controls into a
 * 32-bit picture and copying that picture to the window's framebuffer. Show sizes the text area
 * and one or two buttons from the message, centres the window on the owner's client area, and
 * makes the font, the edit line and the framebuffer. OnMessage turns keys, clicks, wheel and
 * input-method messages into focus moves, scrolling, edits or WM_COMMAND. OK or Cancel ends in
 * Finish, which hands the text to the callback and destroys the window. Show and OnMessage return
 * true for failure or for a message left unhandled.
 */
#include "classes/gui/win32/cdialog.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "classes/gui/win32/ccontrolcanvas.h"
#include "classes/string/mbstring.h"
#include "classes/system/ctimer.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

// The system's UI face and colours.
const char kDialogFace[] = "Tahoma";
// This is also the line pitch of the message and the step of vertical scrolling.
constexpr int32_t kFontHeight = 20;
constexpr uint32_t kFaceColour = 0xF0F0F0;
constexpr uint32_t kWindowColour = 0xFFFFFF;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kEdgeColour = 0x7A7A7A;
constexpr uint32_t kButtonColour = 0xE1E1E1;
constexpr uint32_t kButtonEdgeColour = 0xADADAD;
constexpr uint32_t kFocusColour = 0x0078D7;
constexpr uint32_t kScrollTrackColour = 0xE8E8E8;
constexpr uint32_t kScrollThumbColour = 0xA0A0A0;
// Each scroll bar shown takes this much off the message view.
constexpr int32_t kScrollBarSize = 16;
constexpr int32_t kButtonWidth = 100;
constexpr int32_t kButtonHeight = 30;

// The test includes every edge. An empty rectangle, as Destroy leaves it, contains nothing.
bool Contains(const CRect& rect, int32_t x, int32_t y) {
  return rect.GetWidth() > 0 && x >= rect.GetX() && x <= rect.GetRight() && y >= rect.GetY() &&
         y <= rect.GetBottom();
}

}  // namespace

CDialog::~CDialog() {
  Destroy();
}

bool CDialog::Create(int32_t, int32_t, int32_t, int32_t, platform::IconHandle, const std::string&,
                     const std::string&, uint32_t, int32_t, platform::WindowHandle) {
  return true;
}

bool CDialog::Show(platform::WindowHandle owner, const std::string& title, const std::string& message,
                   bool withCancel, bool inputMode, ResultCallback callback) {
  using namespace platform;
  inputMode_ = inputMode;
  callback_ = std::move(callback);
  withCancel_ = withCancel;
  // Enter is ignored until kEnterDelay has passed since this time.
  showTime_ = CTimer::GetInstance()->GetTime();

  std::vector<std::string> lines;
  Split(message.c_str(), lines, "\n");
  int32_t columns = 22;
  std::string display;
  if (!inputMode) {
    for (const std::string& line : lines) {
      display += line + "\r\n";
      columns = std::max(columns, static_cast<int32_t>(line.size()));
    }
  }
  // The width is 10 pixels per column plus 20, with at least 22 columns; a 40-byte line gives 420.
  // Input mode measures no lines, so its width stays 240.
  int32_t width = columns * 10 + 20;
  // The height is 20 pixels per line plus 60, counted in input mode too: 3 lines give 120.
  int32_t height = static_cast<int32_t>(lines.size()) * 20 + 60;

  const WindowRect ownerArea = GetClientRect(owner);
  // Nothing to centre on: such a dialog could not be seen.
  if (ownerArea.Width() <= 0 || ownerArea.Height() <= 0) return true;
  bool horizontal = false, vertical = false;
  // A direction cut down to the owner's size gets a scroll bar instead, in message mode only.
  if (width > ownerArea.Width()) {
    width = ownerArea.Width();
    horizontal = true;
  }
  if (height > ownerArea.Height()) {
    height = ownerArea.Height();
    vertical = true;
  }
  // The window is centred in owner client coordinates and then moved to the screen. Only the
  // adjusted frame's left and top go on; the width and height stay unadjusted.
  int32_t left = (ownerArea.Width() - width) / 2;
  int32_t top = (ownerArea.Height() - height) / 2;
  ClientToScreen(owner, left, top);
  WindowRect frame{left, top, left + width, top + height};
  AdjustWindowRect(frame, WS_CAPTION);

  // A true result means no window; nothing is laid out.
  if (CWindow::Create(frame.left, frame.top, width, height, nullptr, "CDialog", title, WS_CAPTION,
                      SW_SHOWNORMAL, owner))
    return true;

  // The controls, as laid out on the client area.
  messageLines_ = inputMode ? std::vector<std::string>() : lines;
  displayText_ = display;
  horizontalScroll_ = !inputMode && horizontal;
  verticalScroll_ = !inputMode && vertical;
  // The text area is inset 10 pixels at the top and sides and ends 50 above the bottom, and the
  // buttons start 40 above it.
  textRect_ = CRect(10, 10, width - 20, height - 60, true);
  const int32_t buttonTop = height - 40;
  if (withCancel) {
    // Each button is centred in its half: at width 420, OK is at 55 and Cancel at 265.
    okRect_ = CRect((width / 2 - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight, true);
    cancelRect_ =
        CRect(width / 2 + (width / 2 - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight, true);
  } else {
    okRect_ = CRect((width - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight, true);
  }
  if (inputMode) {
    edit_ = std::make_unique<CEditLine>(GetGameCharsetKind());
    context_ = GetInputContext(GetWindowHandle());
  }
  font_ = NativeFont::Create(FontRequest{kDialogFace, kFontHeight, 400, false});
  messageWidth_ = 0;
  // The widest line and the total height bound the scrolling.
  for (const std::string& line : messageLines_)
    messageWidth_ =
        std::max(messageWidth_, CControlCanvas::Advances(font_.get(), line, GetGameCharsetKind()).back());
  messageHeight_ = static_cast<int32_t>(messageLines_.size()) * kFontHeight;
  focus_ = inputMode ? kTextControl : kOkButton;
  SetFocus(GetWindowHandle());

  framebuffer_ = Framebuffer::Create(GetWindowHandle(), width, height);
  // A missing framebuffer or a non-zero Init result undoes everything.
  if (!framebuffer_ || picture_.Init(width, height, ISurface::PIXEL_X8R8G8B8, 0)) {
    Destroy();
    return true;
  }
  Paint();
  // A dialog that nobody can see would be waited for in vain.
  if (framebuffer_->Present()) {
    Destroy();
    return true;
  }
  return false;
}

// Clearing the rectangles leaves GetControlRect and clicks finding nothing. This also runs from
// the destructor on a dialog never shown.
void CDialog::Destroy() {
  font_.reset();
  framebuffer_.reset();
  if (context_) platform::ReleaseInputContext(GetWindowHandle(), context_);
  context_ = nullptr;
  edit_.reset();
  messageLines_.clear();
  textRect_ = okRect_ = cancelRect_ = CRect();
  focus_ = pressed_ = 0;
  scrollX_ = scrollY_ = 0;
  CWindow::Destroy();
}

CRect CDialog::GetControlRect(int32_t id) const {
  if (!IsShown()) return CRect();
  switch (id) {
    case kTextControl:
      return textRect_;
    case kOkButton:
      return okRect_;
    case kCancelButton:
      return withCancel_ ? cancelRect_ : CRect();
    default:
      return CRect();
  }
}

std::string CDialog::GetControlText() const {
  if (edit_) return edit_->GetText();
  return displayText_;
}

// The callback runs before Destroy, while the edit line and window still exist.
void CDialog::Finish(bool ok) {
  const std::string text = GetControlText();
  ResultCallback callback = callback_;
  if (callback) callback(ok, text);
  Destroy();
}

// Tab cycles text, OK, Cancel when present, then text again, in message mode too.
void CDialog::MoveFocus() {
  if (focus_ == kTextControl)
    focus_ = kOkButton;
  else if (focus_ == kOkButton && withCancel_)
    focus_ = kCancelButton;
  else
    focus_ = kTextControl;
}

CRect CDialog::MessageView() const {
  return CRect(textRect_.GetX(), textRect_.GetY(),
               textRect_.GetWidth() - (verticalScroll_ ? kScrollBarSize : 0),
               textRect_.GetHeight() - (horizontalScroll_ ? kScrollBarSize : 0), true);
}

void CDialog::ScrollMessage(int32_t dx, int32_t dy) {
  const CRect view = MessageView();
  // Offsets stay between 0 and the overflow: 600 pixels of text in a 384-pixel view scrolls from 0
  // to 216.
  if (horizontalScroll_)
    scrollX_ = std::clamp(scrollX_ + dx, 0, std::max(0, messageWidth_ - view.GetWidth()));
  if (verticalScroll_)
    scrollY_ = std::clamp(scrollY_ + dy, 0, std::max(0, messageHeight_ - view.GetHeight()));
}

void CDialog::OnKey(int32_t key) {
  using namespace platform;
  // With no edit line, the arrows scroll half a line sideways or a line up and down.
  if (focus_ == kTextControl) {
    if (edit_) {
      edit_->OnMessage(WM_KEYDOWN, static_cast<uintptr_t>(key), 0, context_);
    } else if (key == VK_LEFT || key == VK_RIGHT) {
      ScrollMessage(key == VK_LEFT ? -kFontHeight / 2 : kFontHeight / 2, 0);
    } else if (key == VK_UP || key == VK_DOWN) {
      ScrollMessage(0, key == VK_UP ? -kFontHeight : kFontHeight);
    }
  } else if (key == VK_SPACE) {
    // Space on a focused button sends the click's WM_COMMAND with its id.
    SendWindowMessage(GetWindowHandle(), WM_COMMAND, static_cast<uintptr_t>(focus_), 0);
  }
}

void CDialog::OnButtonPress(int32_t x, int32_t y, bool down) {
  int32_t hit = 0;
  if (Contains(okRect_, x, y)) hit = kOkButton;
  if (withCancel_ && Contains(cancelRect_, x, y)) hit = kCancelButton;
  // A press records the button under the pointer and focuses it or the text area; anywhere else,
  // focus stays.
  if (down) {
    pressed_ = hit;
    if (hit) focus_ = hit;
    if (Contains(textRect_, x, y)) focus_ = kTextControl;
    return;
  }
  const int32_t pressed = pressed_;
  pressed_ = 0;
  // A button clicks when the pointer is let go over the button it went down on.
  if (pressed && pressed == hit)
    platform::SendWindowMessage(GetWindowHandle(), platform::WM_COMMAND, static_cast<uintptr_t>(hit), 0);
}

bool CDialog::OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                        intptr_t& result) {
  using namespace platform;
  // Messages for other windows are left unhandled; a handled message that breaks out of the switch
  // is repainted at the end.
  if (!window || window != GetWindowHandle()) return true;
  result = 0;
  switch (message) {
    // Closing from the caption is handled without effect, so only Finish ends the dialog.
    case WM_CLOSE:
      return false;
    case WM_COMMAND:
      if (LowWord(wParam) == kOkButton) {
        Finish(true);
        return false;
      }
      if (LowWord(wParam) == kCancelButton) {
        Finish(false);
        return false;
      }
      return true;
    case WM_KEYDOWN:
      if (wParam == static_cast<uintptr_t>(VK_TAB)) {
        MoveFocus();
      } else if (wParam == static_cast<uintptr_t>(VK_RETURN)) {
        // Enter answers OK from any focus, even the Cancel button; earlier it only repaints.
        if (CTimer::GetInstance()->GetTime() - showTime_ > kEnterDelay) {
          Finish(true);
          return false;
        }
      } else if (wParam == static_cast<uintptr_t>(VK_ESCAPE)) {
        Finish(false);
        return false;
      } else {
        OnKey(static_cast<int32_t>(wParam));
      }
      break;
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      // When the edit line answers true, the dialog repaints and still reports the message as
      // unhandled.
      if (!edit_ || focus_ != kTextControl) return true;
      if (edit_->OnMessage(message, wParam, lParam, context_)) {
        Paint();
        return true;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // x is in the low word and y in the high, each read as signed 16 bits so points left of or
      // above the client area come out negative.
      const auto point = static_cast<uintptr_t>(lParam);
      OnButtonPress(static_cast<int16_t>(LowWord(point)), static_cast<int16_t>(HighWord(point)),
                    message == WM_LBUTTONDOWN);
      // A click that finished the dialog leaves nothing to paint.
      if (!IsShown()) return false;
      break;
    }
    case WM_MOUSEWHEEL:
      // A positive wheel delta scrolls up a line.
      ScrollMessage(0, static_cast<int16_t>(HighWord(wParam)) > 0 ? -kFontHeight : kFontHeight);
      break;
    case WM_PAINT:
      break;
    default:
      return true;
  }
  Paint();
  return false;
}

// The canvas lives only in the inner block, so the picture is unlocked before its rows are copied
// and presented.
void CDialog::Paint() {
  if (!framebuffer_) return;
  {
    CControlCanvas canvas(picture_, platform::GetGameCharsetKind());
    canvas.Fill(CRect(0, 0, picture_.GetWidth(), picture_.GetHeight(), true), kFaceColour);
    if (edit_) {
      canvas.Frame(textRect_, kEdgeColour);
      const CRect inside(textRect_.GetX() + 1, textRect_.GetY() + 1, textRect_.GetWidth() - 2,
                         textRect_.GetHeight() - 2, true);
      edit_->Paint(canvas, font_.get(), inside, CEditLine::Colours{kWindowColour, kTextColour},
                   focus_ == kTextControl);
      if (focus_ == kTextControl) {
        const CRect& caret = edit_->GetCaretRect();
        // The input-method area follows the caret, with its right and bottom made exclusive.
        platform::SetTextInputArea(
            GetWindowHandle(),
            platform::WindowRect{caret.GetX(), caret.GetY(), caret.GetRight() + 1, caret.GetBottom() + 1});
      }
    } else {
      PaintMessage(canvas);
    }
    PaintButton(canvas, kOkButton, "OK");
    if (withCancel_) PaintButton(canvas, kCancelButton, "Cancel");
  }
  // The copy relies on the framebuffer and the picture both being made at the same width and
  // height in Show.
  std::memcpy(framebuffer_->GetPixels(), picture_.GetRow(0), static_cast<size_t>(picture_.GetSize()));
  framebuffer_->Present();
}

namespace {

// The thumb's start and length on a track of `track` pixels showing `visible` of
// `content` pixels from `offset` on.
std::pair<int32_t, int32_t> Thumb(int32_t track, int32_t visible, int32_t content, int32_t offset) {
  // The thumb shows the visible share, at least 8 pixels, and ends inside the track. A 384-pixel
  // track showing 384 of 600 gets 245 pixels, and scrolled by 216 it starts at 138.
  if (content <= 0) return {0, track};
  const int64_t length = std::max<int64_t>(8, int64_t{track} * std::min(visible, content) / content);
  const int64_t start = int64_t{track} * offset / content;
  return {static_cast<int32_t>(std::min<int64_t>(start, track - length)), static_cast<int32_t>(length)};
}

}  // namespace

void CDialog::PaintMessage(CControlCanvas& canvas) {
  const CRect view = MessageView();
  // The clip keeps scrolled lines off the scroll bars and is reset before they are drawn.
  canvas.SetClip(view);
  for (size_t i = 0; i < messageLines_.size(); ++i)
    canvas.Text(font_.get(), messageLines_[i], view.GetX() - scrollX_,
                view.GetY() + static_cast<int32_t>(i) * kFontHeight - scrollY_, kTextColour);
  canvas.ResetClip();
  if (horizontalScroll_) {
    // The bars sit just below and just right of the view, in the room MessageView left.
    const CRect track(view.GetX(), view.GetBottom() + 1, view.GetWidth(), kScrollBarSize, true);
    canvas.Fill(track, kScrollTrackColour);
    const auto [start, length] = Thumb(track.GetWidth(), view.GetWidth(), messageWidth_, scrollX_);
    canvas.Fill(CRect(track.GetX() + start, track.GetY() + 2, length, kScrollBarSize - 4, true),
                kScrollThumbColour);
  }
  if (verticalScroll_) {
    const CRect track(view.GetRight() + 1, view.GetY(), kScrollBarSize, view.GetHeight(), true);
    canvas.Fill(track, kScrollTrackColour);
    const auto [start, length] = Thumb(track.GetHeight(), view.GetHeight(), messageHeight_, scrollY_);
    canvas.Fill(CRect(track.GetX() + 2, track.GetY() + start, kScrollBarSize - 4, length, true),
                kScrollThumbColour);
  }
}

void CDialog::PaintButton(CControlCanvas& canvas, int32_t id, const std::string& label) {
  // Any id but kOkButton paints the Cancel rectangle.
  const CRect& rect = id == kOkButton ? okRect_ : cancelRect_;
  canvas.Fill(rect, kButtonColour);
  canvas.Frame(rect, focus_ == id ? kFocusColour : kButtonEdgeColour);
  // The label is centred by its pen width and the font height, then clipped to the button.
  const int32_t width = CControlCanvas::Advances(font_.get(), label, platform::GetGameCharsetKind()).back();
  canvas.SetClip(rect);
  canvas.Text(font_.get(), label, rect.GetX() + (rect.GetWidth() - width) / 2,
              rect.GetY() + (rect.GetHeight() - kFontHeight) / 2, kTextColour);
  canvas.ResetClip();
}

}  // namespace velmora
