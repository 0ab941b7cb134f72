// A message text layer: typesets scenario text and reveals it character by character.
//
// Holds only what the engine needs so far: a layer that shows nothing, so its text is
// always fully shown and it never has a tween running. The text subsystem replaces it.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class CTextLayer {
 public:
  // The settings of one per-character text tween.
  struct CTweenInfo {};

  virtual ~CTextLayer() = default;

  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
  void SetEncoding(int32_t encoding) { encoding_ = encoding; }
  int32_t GetEncoding() const { return encoding_; }
  void Clear() {}
  // The width of the widest laid-out line, and the bottom of the current line (pixels).
  int32_t GetTextWidth() const { return 0; }
  int32_t GetTextHeight() const { return 0; }
  void StartCharTweens(const std::vector<CTweenInfo>&, bool) {}
  void AbortTweens() {}
  void ResetShow() {}
  bool IsCharTweensFinished() const { return true; }
  bool IsExtraTweensFinished() const { return true; }

 private:
  int32_t encoding_ = 0;
};

}  // namespace velmora
