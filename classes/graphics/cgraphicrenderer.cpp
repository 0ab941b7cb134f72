/*
 * Keeps three parallel vectors (renderers, layer factories and surface factories) in which index i
 * of each belongs to the same candidate. Init records in active_ the index of the first candidate
 * whose own Init answers false. Every forwarding method goes through Active(), so while active_ is
 * -1 each one does nothing or answers 0 or null.
 */
#include "classes/graphics/cgraphicrenderer.h"

#include <algorithm>
#include <utility>

namespace velmora {

CGraphicRenderer::~CGraphicRenderer() = default;

bool CGraphicRenderer::Add(std::shared_ptr<IGraphicRenderer> renderer,
                           std::unique_ptr<ILayerFactory> layerFactory,
                           std::unique_ptr<ISurfaceFactory> surfaceFactory) {
  // A null argument is refused before anything is stored, so the three vectors never fall out of
  // step; the factories passed are deleted with the parameters.
  if (!renderer || !layerFactory || !surfaceFactory) return true;
  // A duplicate is found by comparing shared_ptr pointers, and it is refused without error.
  if (std::find(renderers_.begin(), renderers_.end(), renderer) != renderers_.end()) return false;
  renderers_.push_back(std::move(renderer));
  layerFactories_.push_back(std::move(layerFactory));
  surfaceFactories_.push_back(std::move(surfaceFactory));
  return false;
}

bool CGraphicRenderer::Init(platform::WindowHandle window) {
  // An Init answering false means success. With three candidates where the first answers true and
  // the second false, active_ becomes 1 and the third is never tried.
  for (size_t i = 0; i < renderers_.size(); ++i) {
    if (!renderers_[i]->Init(window)) {
      active_ = static_cast<int32_t>(i);
      return false;
    }
  }
  // active_ is left as it was, so a renderer made active by an earlier Init stays active.
  return true;
}

IGraphicRenderer* CGraphicRenderer::Active() const {
  // Only the negative case is checked, because active_ is only ever set by Init to an index inside
  // the vector.
  return active_ < 0 ? nullptr : renderers_[static_cast<size_t>(active_)].get();
}

std::shared_ptr<IGraphicRenderer> CGraphicRenderer::GetActive() const {
  return active_ < 0 ? nullptr : renderers_[static_cast<size_t>(active_)];
}

ILayerFactory* CGraphicRenderer::GetLayerFactory() const {
  return active_ < 0 ? nullptr : layerFactories_[static_cast<size_t>(active_)].get();
}

ISurfaceFactory* CGraphicRenderer::GetSurfaceFactory() const {
  return active_ < 0 ? nullptr : surfaceFactories_[static_cast<size_t>(active_)].get();
}

void CGraphicRenderer::RenderStart() {
  if (IGraphicRenderer* active = Active()) active->RenderStart();
}

void CGraphicRenderer::RenderEnd() {
  if (IGraphicRenderer* active = Active()) active->RenderEnd();
}

void CGraphicRenderer::Clear() {
  if (IGraphicRenderer* active = Active()) active->Clear();
}

int32_t CGraphicRenderer::GetWidth() const {
  const IGraphicRenderer* active = Active();
  return active ? active->GetWidth() : 0;
}

int32_t CGraphicRenderer::GetHeight() const {
  const IGraphicRenderer* active = Active();
  return active ? active->GetHeight() : 0;
}

ISurface* CGraphicRenderer::GetRenderTarget() {
  IGraphicRenderer* active = Active();
  return active ? active->GetRenderTarget() : nullptr;
}

void CGraphicRenderer::SetRenderTarget(ISurface* target) {
  if (IGraphicRenderer* active = Active()) active->SetRenderTarget(target);
}

void CGraphicRenderer::Capture(ISurface* destination) {
  if (IGraphicRenderer* active = Active()) active->Capture(destination);
}

void CGraphicRenderer::FinishDrawing() {
  if (IGraphicRenderer* active = Active()) active->FinishDrawing();
}

}  // namespace velmora
