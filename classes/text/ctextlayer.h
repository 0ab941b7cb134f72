// A message text layer: typesets scenario text and reveals it character by character.
//
// Holds only what the engine needs so far: a layer that shows nothing, so its text is
// always fully shown and it never has a tween running, and keeps the glyph renderer it
// will draw with. The text subsystem replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "classes/font/cfontrenderer.h"
#include "classes/text/ctextproperty.h"

namespace velmora {

class CTextLayer {
 public:
  // The look of the text laid out next.
  using CProperty = CTextProperty;
  // The settings of one per-character text tween.
  struct CTweenInfo {};

  // The layer owns its renderer (and so its fonts) for its whole life.
  explicit CTextLayer(std::shared_ptr<CFontRenderer> renderer = nullptr) : renderer_(std::move(renderer)) {}
  virtual ~CTextLayer() = default;

  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8; the renderer reads text in the same encoding.
  void SetEncoding(int32_t encoding) {
    encoding_ = encoding;
    if (renderer_) renderer_->SetEncoding(encoding);
  }
  int32_t GetEncoding() const { return encoding_; }
  CProperty& GetProperty() { return property_; }
  void Clear() {}
  // The width of the widest laid-out line, and the bottom of the current line (pixels).
  int32_t GetTextWidth() const { return 0; }
  int32_t GetTextHeight() const { return 0; }
  void StartCharTweens(const std::vector<CTweenInfo>&, bool) {}
  void AbortTweens() {}
  void ResetShow() {}
  bool IsCharTweensFinished() const { return true; }
  bool IsExtraTweensFinished() const { return true; }

  CFontRenderer* GetFontRenderer() const { return renderer_.get(); }

 private:
  CProperty property_;
  int32_t encoding_ = 0;
  std::shared_ptr<CFontRenderer> renderer_;
};

}  // namespace velmora
