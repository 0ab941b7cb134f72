// The click-wait glyph and the layer fades of the hidden window and the backlog.
//
// Holds only what the engine needs so far: with no layer tree yet there is no glyph
// to show and no layer to fade, so only the glyph state is kept. The layers subsystem
// brings the rest.
#include "engine/cvelmora.h"

namespace velmora {

void CVelmora::ShowGlyph() {}

void CVelmora::HideGlyph() {
  caret.glyphShown = false;
  glyphPath.clear();
}

void CVelmora::FadeInLayer(const std::string&) {}

void CVelmora::FadeOutLayer(const std::string&) {}

}  // namespace velmora
