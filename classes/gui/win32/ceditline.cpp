/*
 * Keeps a byte string and a caret that sits on character boundaries of the charset kind. Typed
 * bytes, keys and input-method messages all edit through Insert and the boundary walks. Each
 * visible change bumps the version through Changed. Paint splices the composition in at the caret,
 * measures the result and scrolls it so the caret stays in view.
 */
#include "classes/gui/win32/ceditline.h"

#include <algorithm>
#include <vector>

#include "classes/string/mbstring.h"
#include "platform/window/window_system.h"

namespace velmora {

CEditLine::CEditLine(int32_t charsetKind, size_t limit) : charsetKind_(charsetKind), limit_(limit) {}

// The caret is reset first because Insert puts the text at the caret and then moves the caret past
// it, which leaves it at the end.
void CEditLine::SetText(const std::string& text) {
  text_.clear();
  caret_ = 0;
  partial_.clear();
  Insert(text);
  Changed();
}

// Walks from the start, since a trailing byte can look like a lead byte. With a two-byte character
// at 0 and a single byte at 2, `at` 3 gives 2 and `at` 2 gives 0.
size_t CEditLine::PreviousCharacter(size_t at) const {
  size_t previous = 0;
  for (size_t walk = 0; walk < at;) {
    previous = walk;
    walk += static_cast<size_t>(CharLength(text_.c_str() + walk, charsetKind_));
  }
  return previous;
}

size_t CEditLine::NextCharacter(size_t at) const {
  if (at >= text_.size()) return text_.size();
  return std::min(text_.size(), at + static_cast<size_t>(CharLength(text_.c_str() + at, charsetKind_)));
}

void CEditLine::Insert(const std::string& text) {
  std::string accepted;
  for (size_t at = 0; at < text.size();) {
    const size_t length = static_cast<size_t>(CharLength(text.c_str() + at, charsetKind_));
    int trail = 0;
    // Half a character would join with whatever comes after it.
    if (length == 1 && IsLeadByte(static_cast<unsigned char>(text[at]), &trail, charsetKind_)) {
      ++at;
      continue;
    }
    // Stops at the first character that would pass the limit, so no later character is taken, even
    // a shorter one.
    if (text_.size() + accepted.size() + length > limit_) break;
    accepted.append(text, at, length);
    at += length;
  }
  text_.insert(caret_, accepted);
  caret_ += accepted.size();
}

void CEditLine::OnCharacter(unsigned char byte) {
  if (!partial_.empty()) {
    std::string candidate = partial_ + static_cast<char>(byte);
    // A lead byte with two trailing bytes waits until the candidate holds three bytes. After the
    // first trailing byte the size is 2, not above partialTrail_, so it keeps waiting.
    if (static_cast<int>(candidate.size()) <= partialTrail_) {
      partial_ = candidate;
      return;
    }
    partial_.clear();
    // The finished bytes go in only when the charset reads them as one character of exactly that
    // length.
    if (CharLength(candidate.c_str(), charsetKind_) == static_cast<int>(candidate.size())) {
      Insert(candidate);
      Changed();
      return;
    }
    // Not a trailing byte: the lead byte is dropped and this byte stands for itself.
  }
  int trail = 0;
  if (IsLeadByte(byte, &trail, charsetKind_)) {
    partial_.assign(1, static_cast<char>(byte));
    partialTrail_ = trail;
    return;
  }
  if (byte == 8) {
    if (caret_ == 0) return;
    const size_t previous = PreviousCharacter(caret_);
    text_.erase(previous, caret_ - previous);
    caret_ = previous;
    Changed();
    return;
  }
  if (byte < 0x20 || byte == 0x7F) return;
  Insert(std::string(1, static_cast<char>(byte)));
  Changed();
}

void CEditLine::OnKey(int32_t key) {
  using namespace platform;
  const bool control = GetAsyncKeyState(VK_CONTROL) != 0;
  const bool shift = GetAsyncKeyState(VK_SHIFT) != 0;
  const size_t before = caret_;
  switch (key) {
    case VK_LEFT:
      caret_ = caret_ == 0 ? 0 : PreviousCharacter(caret_);
      break;
    case VK_RIGHT:
      caret_ = NextCharacter(caret_);
      break;
    case VK_HOME:
      caret_ = 0;
      break;
    case VK_END:
      caret_ = text_.size();
      break;
    case VK_DELETE:
      if (caret_ < text_.size()) {
        text_.erase(caret_, NextCharacter(caret_) - caret_);
        Changed();
      }
      return;
    case 'V':
    case VK_INSERT: {
      // One case serves both Ctrl+V and Shift+Insert. V or Insert without its modifier does
      // nothing here, since typed letters come through WM_CHAR.
      if ((key == 'V' && !control) || (key == VK_INSERT && !shift)) return;
      std::string pasted = GetClipboardText();
      // With no line break, find_first_of gives npos and substr keeps the whole text.
      pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
      Insert(pasted);
      Changed();
      return;
    }
    default:
      return;
  }
  if (caret_ != before) Changed();
}

bool CEditLine::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                          platform::InputContext context) {
  using namespace platform;
  switch (message) {
    case WM_CHAR:
      OnCharacter(static_cast<unsigned char>(wParam & 0xFF));
      return false;
    case WM_KEYDOWN:
      OnKey(static_cast<int32_t>(wParam));
      return false;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      composition_.clear();
      Changed();
      return false;
    case WM_IME_COMPOSITION:
      if (lParam & GCS_COMPSTR) {
        composition_ = GetCompositionString(context, GCS_COMPSTR);
        Changed();
      } else if (lParam & GCS_RESULTSTR) {
        composition_.clear();
        Changed();
      }
      // The committed text comes back as characters from the default procedure.
      return true;
    default:
      return true;
  }
}

void CEditLine::Paint(CControlCanvas& canvas, platform::NativeFont* font, const CRect& area,
                      const Colours& colours, bool focused) {
  canvas.SetClip(area);
  canvas.Fill(area, colours.background);
  // The composition is shown at the caret without entering text_, so every pen position after the
  // caret includes its width.
  const std::string shown = text_.substr(0, caret_) + composition_ + text_.substr(caret_);
  const std::vector<int32_t> pen = CControlCanvas::Advances(font, shown, charsetKind_);
  const int32_t caretPen = pen[caret_ + composition_.size()];
  const int32_t height = font ? font->GetMetrics().height : area.GetHeight();
  // Scrolled so that the caret stays inside, as far left as it can be.
  const int32_t room = std::max(area.GetWidth() - 2, 1);
  // Example: with room 100 and the caret pen at 150 from scroll 0, scroll becomes 51 and the caret
  // draws at 99. The clamp keeps the text's end from going left of the right edge. The last check
  // brings the caret back into view if the clamp moved it out.
  if (caretPen - scroll_ >= room) scroll_ = caretPen - room + 1;
  if (caretPen < scroll_) scroll_ = caretPen;
  scroll_ = std::max(0, std::min(scroll_, std::max(0, pen.back() - room + 1)));
  if (caretPen - scroll_ >= room) scroll_ = caretPen - room + 1;

  const int32_t left = area.GetX() + 1 - scroll_;
  const int32_t top = area.GetY() + (area.GetHeight() - height) / 2;
  canvas.Text(font, shown, left, top, colours.text);
  if (!composition_.empty()) {
    // Underlines only the composition, one pixel below the baseline, from the caret's pen to the
    // pen after the composition.
    const int32_t underline = top + (font ? font->GetMetrics().ascent : height) + 1;
    const int32_t start = pen[caret_];
    canvas.Fill(CRect(left + start, underline, caretPen - start, 1, true), colours.text);
  }
  caretRect_ = CRect(left + caretPen, top, 1, height, true);
  if (focused) canvas.Fill(caretRect_, colours.text);
  canvas.ResetClip();
}

}  // namespace velmora
