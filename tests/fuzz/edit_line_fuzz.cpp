// Typed and pasted bytes in an edit line: whatever arrives, the text stays whole
// characters within the limit, the caret stays on a character boundary inside it, and
// painting stays inside the picture.
//
// The first byte chooses the character set (0 Shift_JIS, 1 EUC-JP, 2 UTF-8); every
// later byte is typed, except 0xF0 to 0xF5, which press Left, Right, Home, End,
// Delete, or replace the text with what follows up to the next 0xF6 (a paste).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classes/graphics/csurface.h"
#include "classes/gui/win32/ccontrolcanvas.h"
#include "classes/gui/win32/ceditline.h"
#include "classes/string/mbstring.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

bool OnBoundary(const std::string& text, size_t at, int kind) {
  size_t walk = 0;
  while (walk < at) walk += static_cast<size_t>(velmora::CharLength(text.c_str() + walk, kind));
  return walk == at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::platform;
  if (size == 0) return 0;
  velmora::fuzz::MarkReached();
  const int kind = data[0] % 3;
  velmora::CEditLine edit(kind, 64);
  constexpr int32_t kKeys[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_DELETE};
  for (size_t i = 1; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte >= 0xF0 && byte <= 0xF4) {
      edit.OnMessage(WM_KEYDOWN, static_cast<uintptr_t>(kKeys[byte - 0xF0]), 1, nullptr);
    } else if (byte == 0xF5) {
      std::string pasted;
      while (i + 1 < size && data[i + 1] != 0xF6) pasted += static_cast<char>(data[++i]);
      edit.SetText(pasted);
    } else {
      edit.OnMessage(WM_CHAR, byte, 1, nullptr);
    }
    const std::string& text = edit.GetText();
    if (text.size() > 64 || edit.GetCaret() > text.size())
      velmora::fuzz::FailInput("edit_line_fuzz",
                               "the text or the caret passes its bound: " + std::to_string(text.size()) +
                                   " bytes, caret " + std::to_string(edit.GetCaret()));
    if (!OnBoundary(text, edit.GetCaret(), kind) || !OnBoundary(text, text.size(), kind))
      velmora::fuzz::FailInput("edit_line_fuzz", "the caret or the end splits a character: caret " +
                                                     std::to_string(edit.GetCaret()));
  }
  velmora::CSurface picture;
  if (picture.Init(16, 8, velmora::ISurface::PIXEL_X8R8G8B8, 0)) return 0;
  velmora::CControlCanvas canvas(picture, kind);
  edit.Paint(canvas, nullptr, velmora::CRect(0, 0, 16, 8, true), velmora::CEditLine::Colours(), true);
  return 0;
}
