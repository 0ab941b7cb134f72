/*
 * Runs typed input for a text layer as a hook on the current window. Attach resets the state,
 * installs the hook and takes the window's input context. OnMessage and OnCharacter update the
 * text and composition and call Redraw. Redraw reprints the whole layer and moves the input
 * method's area to the caret mark. Detach removes the hook and releases the context, and the
 * destructor calls it.
 */
#include "classes/gui/win32/cime.h"

#include <algorithm>

#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "classes/string/mbstring.h"
#include "classes/text/ctextlayer.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

// WM_IME_SETCONTEXT without the bits that ask the system to show its composition and
// candidate windows: the layer shows the text.
constexpr intptr_t kWithoutSystemImeWindows = 0x3FFFFFF0;

}  // namespace

CIme::~CIme() {
  Detach();
}

bool CIme::Attach(std::shared_ptr<CTextLayer> layer, const std::string& text) {
  // Detaching first drops any earlier hook and input context, so attaching twice leaves a single
  // hook.
  Detach();
  CWindow* window = CWindow::GetCurrent();
  if (window) {
    window->AddMessageHandler(
        this, [this](platform::WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) { return OnMessage(handle, message, wParam, lParam, result); });
  }
  layer_ = std::move(layer);
  text_ = text;
  if (window) {
    contextWindow_ = window->GetWindowHandle();
    context_ = platform::GetInputContext(contextWindow_);
  }
  Redraw();
  // The input method starts closed on each attach; the result is always false.
  if (context_) platform::SetImeOpenStatus(context_, false);
  return false;
}

void CIme::Detach() {
  entered_ = false;
  open_ = false;
  text_.clear();
  composition_.clear();
  if (context_) {
    platform::SetImeOpenStatus(context_, false);
    platform::ReleaseInputContext(contextWindow_, context_);
    context_ = nullptr;
    contextWindow_ = nullptr;
  }
  if (CWindow* window = CWindow::GetCurrent()) window->RemoveMessageHandler(this);
}

void CIme::Redraw() {
  // Reports the text to onChange_ on every redraw, before printing it.
  if (!layer_ || entered_) return;
  if (onChange_) onChange_(text_);
  layer_->Clear();
  layer_->Print(text_.c_str());
  CTextLayer::CProperty& property = layer_->GetProperty();
  const int32_t style = property.style;
  // Only the composition is printed underlined; the caller's style is restored before the caret
  // mark.
  property.style |= CTextLayer::CProperty::STYLE_UNDERLINE;
  layer_->Print(composition_.c_str());
  property.style = style;
  layer_->Print("_");
  FollowCaret();
}

void CIme::FollowCaret() {
  if (!contextWindow_) return;
  IDisplayObject::PolygonList outlines;
  layer_->GetPolygons(CMatrix2D(), outlines, false);
  if (outlines.empty() || outlines.back().outer().empty()) return;
  // The caret mark is the last glyph printed.
  float left = outlines.back().outer().front().x(), top = outlines.back().outer().front().y();
  float right = left, bottom = top;
  for (const auto& point : outlines.back().outer()) {
    left = std::min(left, point.x());
    right = std::max(right, point.x());
    top = std::min(top, point.y());
    bottom = std::max(bottom, point.y());
  }
  // The box is in game coordinates. When CInput exists it maps both corners to the client area,
  // and the right and bottom edges grow by one pixel.
  CPoint topLeft(static_cast<int32_t>(left), static_cast<int32_t>(top));
  CPoint bottomRight(static_cast<int32_t>(right), static_cast<int32_t>(bottom));
  if (CInput* input = CInput::GetInstance()) {
    topLeft = input->GameToClient(topLeft.GetX(), topLeft.GetY());
    bottomRight = input->GameToClient(bottomRight.GetX(), bottomRight.GetY());
  }
  platform::SetTextInputArea(
      contextWindow_,
      platform::WindowRect{topLeft.GetX(), topLeft.GetY(), bottomRight.GetX() + 1, bottomRight.GetY() + 1});
}

void CIme::RemoveLastCharacter() {
  const int32_t encoding = layer_->GetEncoding();
  size_t last = 0;
  // Finds the start of the last character by walking from the front, so trailing bytes are skipped
  // together with their lead byte. Erasing from there removes that character whole, and empty text
  // stays empty.
  for (size_t at = 0; at < text_.size();) {
    last = at;
    int trail = 0;
    // A lead byte takes its trailing bytes along, as far as the text goes.
    at += IsLeadByte(static_cast<unsigned char>(text_[at]), &trail, encoding) ? 1 + static_cast<size_t>(trail)
                                                                              : 1;
  }
  text_.erase(last);
}

bool CIme::OnCharacter(uintptr_t wParam) {
  // Read as signed, bytes from 0x80 up come out negative. They miss the control-code range and are
  // appended.
  const int32_t code = static_cast<signed char>(wParam & 0xFF);
  if (code == 8) {
    RemoveLastCharacter();
    Redraw();
  } else if (code == 13) {
    // Deaf from here on: the enter callback's owner may delete this object.
    entered_ = true;
    // The callbacks and the text are copied to locals so that nothing of this object is read once
    // the callbacks run.
    ChangeCallback onChange = onChange_;
    EnterCallback onEnter = onEnter_;
    const std::string text = text_;
    if (onChange) onChange(text);
    if (onEnter) onEnter();
  } else if (code >= 1 && code <= 29) {
    // Other control codes type nothing.
  } else if (open_) {
    // While the input method is open, its characters pass on, and its text comes in as the
    // composition result.
    return true;
  } else {
    text_ += static_cast<char>(wParam & 0xFF);
    Redraw();
  }
  return false;
}

bool CIme::OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) {
  using namespace platform;
  if (!layer_ || entered_) return true;
  switch (message) {
    case WM_IME_SETCONTEXT:
      result = DefaultWindowProcedure(window, message, wParam, lParam & kWithoutSystemImeWindows);
      return false;
    case WM_IME_NOTIFY:
      // Toggles rather than reading the status; Detach resets it to false.
      if (wParam == IMN_SETOPENSTATUS) open_ = !open_;
      return false;
    case WM_IME_STARTCOMPOSITION:
      composition_.clear();
      return false;
    case WM_IME_ENDCOMPOSITION:
      composition_.clear();
      Redraw();
      return false;
    case WM_IME_COMPOSITION: {
      // One message can carry both bits: the committed text is appended first, then the new
      // composition is taken. Empty strings are ignored.
      if (lParam & GCS_RESULTSTR) {
        const std::string committed = GetCompositionString(context_, GCS_RESULTSTR);
        if (!committed.empty()) {
          text_ += committed;
          composition_.clear();
          Redraw();
        }
      }
      if (lParam & GCS_COMPSTR) {
        const std::string composing = GetCompositionString(context_, GCS_COMPSTR);
        if (!composing.empty()) {
          composition_ = composing;
          Redraw();
        }
      }
      return false;
    }
    case WM_CHAR:
      return OnCharacter(wParam);
    default:
      return true;
  }
}

}  // namespace velmora
