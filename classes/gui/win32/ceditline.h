// A single-line edit control: stands in for the system's EDIT control that the text
// field and the dialog's input line are built on.
//
// Holds game text (bytes of the charset kind) and a caret between characters. Typed
// characters arrive as WM_CHAR, one byte at a time: a lead byte waits for its trailing
// bytes, Backspace (8) removes the character before the caret, and other control codes
// do nothing. WM_KEYDOWN moves the caret (Left, Right, Home, End), removes the character
// after it (Delete) and pastes the clipboard's text up to its first line break
// (Ctrl+V, Shift+Insert). An input method's composition shows underlined at the caret
// until it ends; its committed text arrives as characters. The text never grows past
// the limit, and never by part of a character (a lead byte without its trailing bytes
// is left out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/geometry/crect.h"
#include "classes/gui/win32/ccontrolcanvas.h"
#include "platform/fonts/system_font.h"
#include "platform/window/text_input.h"

namespace velmora {

class CEditLine {
 public:
  // What the system's edit control holds at most.
  static constexpr size_t kDefaultLimit = 30000;

  explicit CEditLine(int32_t charsetKind, size_t limit = kDefaultLimit);

  const std::string& GetText() const { return text_; }
  // Replaces the text (cut to the limit between characters); the caret goes to its end.
  void SetText(const std::string& text);
  size_t GetCaret() const { return caret_; }
  const std::string& GetComposition() const { return composition_; }
  // Changes with every change of what the control shows.
  uint32_t GetVersion() const { return version_; }

  // A message for the control; `context` reads the input method's composition. False
  // when the control handled it, true when it passes it on.
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::InputContext context);

  struct Colours {
    uint32_t background = 0xFFFFFF;
    uint32_t text = 0x000000;
  };
  // Fills `area` and draws the text in it, scrolled so that the caret shows, with the
  // caret when `focused`.
  void Paint(CControlCanvas& canvas, platform::NativeFont* font, const CRect& area, const Colours& colours,
             bool focused);
  // Where the caret was drawn last, in the canvas's coordinates.
  const CRect& GetCaretRect() const { return caretRect_; }

 private:
  void OnCharacter(unsigned char byte);
  void OnKey(int32_t key);
  // Inserts at the caret the whole characters of `text` that fit the limit.
  void Insert(const std::string& text);
  size_t PreviousCharacter(size_t at) const;
  size_t NextCharacter(size_t at) const;
  void Changed() { ++version_; }

  int32_t charsetKind_;
  size_t limit_;
  std::string text_;
  size_t caret_ = 0;
  // The bytes of a character whose trailing bytes have not arrived yet.
  std::string partial_;
  int partialTrail_ = 0;
  std::string composition_;
  uint32_t version_ = 0;
  int32_t scroll_ = 0;
  CRect caretRect_;
};

}  // namespace velmora
