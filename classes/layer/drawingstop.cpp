/*
 * Keeps the live frame scopes as a chain, each new Scope pointing to the one it hides and becoming
 * current until it is destroyed; Drew charges only the innermost scope.
 */
#include "classes/layer/drawingstop.h"

#include <algorithm>

#include "classes/graphics/igraphicrenderer.h"

namespace velmora {

CDrawingStop::Scope* CDrawingStop::current_ = nullptr;

CDrawingStop::Scope::Scope(const Check& check, IGraphicRenderer& renderer)
    : check_(check), renderer_(renderer), outer_(current_) {
  current_ = this;
}

CDrawingStop::Scope::~Scope() {
  current_ = outer_;
}

void CDrawingStop::Drew(int64_t pixels) {
  Scope* scope = current_;
  if (!scope) return;
  scope->drawn_ += pixels;
  scope->sinceCheck_ += std::max(pixels, kLayerPixels);
  // Once a scope has given way its check is never asked again. An empty check is never called.
  if (scope->gaveWay_ || !scope->check_ || scope->sinceCheck_ < kPixelsBetweenChecks) return;
  scope->sinceCheck_ = 0;
  scope->renderer_.FinishDrawing();
  // The renderer finishes its queue before the check is asked, so the answer comes after that work
  // is done.
  scope->gaveWay_ = scope->check_();
}

}  // namespace velmora
