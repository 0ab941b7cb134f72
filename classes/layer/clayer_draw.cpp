// Software drawing of an image layer: the prepared image and the blend, counted for the
// frame's stop check (drawingstop.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include "classes/base/int32convert.h"
#include "classes/graphics/cblitrect.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/igraphicrenderer.h"
#include "classes/graphics/isurface.h"
#include "classes/layer/cdrawlist.h"
#include "classes/layer/clayer.h"
#include "classes/layer/drawingstop.h"
#include "classes/layer/layerkernels.h"
#include "classes/layer/pixels/resample.h"

namespace velmora {
namespace {

// The kernel for a blend mode, a source with (true) or without alpha, and whether the
// opacity is full; false when nothing is drawn. Normal mode at full opacity without
// alpha is a plain copy, reported through `copy`.
bool ChooseKernel(int32_t mode, bool withAlpha, bool opaque, BlendKernel& kernel, bool& copy) {
  using K = BlendKernel;
  copy = false;
  switch (mode) {
    case IDisplayObject::BLEND_NORMAL:
      if (!withAlpha && opaque) {
        copy = true;
        return true;
      }
      kernel = withAlpha ? (opaque ? K::kNormalArgb : K::kNormalArgbFade) : K::kNormalRgbFade;
      return true;
    case IDisplayObject::BLEND_ADD:
      kernel = withAlpha ? (opaque ? K::kAddArgb : K::kAddArgbFade) : (opaque ? K::kAddRgb : K::kAddRgbFade);
      return true;
    case IDisplayObject::BLEND_MULTIPLY:
      kernel = withAlpha ? (opaque ? K::kMultiplyArgb : K::kMultiplyArgbFade)
                         : (opaque ? K::kMultiplyRgb : K::kMultiplyRgbFade);
      return true;
    case IDisplayObject::BLEND_COLOR_KEY:
      kernel = opaque ? K::kColorKey : K::kColorKeyFade;
      return true;
    case IDisplayObject::BLEND_SCREEN:
      kernel = withAlpha ? (opaque ? K::kScreenArgb : K::kScreenArgbFade)
                         : (opaque ? K::kScreenRgb : K::kScreenRgbFade);
      return true;
    default:
      return false;
  }
}

}  // namespace

void CLayer::PrepareDrawSurface(const CMatrix2D& world, int32_t dirty, bool filter) {
  if (!surface_ || GetXScale() < 1 || GetYScale() < 1 || !IsVisible()) return;
  if (!matrixChanged_ && !(dirty & DIRTY_IMAGE)) return;
  const CRect& clip = GetClip();
  const bool useClip = clip.GetWidth() != 0 && clip.GetHeight() != 0;
  const float w = static_cast<float>(useClip ? clip.GetWidth() : surface_->GetWidth());
  const float h = static_cast<float>(useClip ? clip.GetHeight() : surface_->GetHeight());
  const float centres[4][2] = {{0.5f, 0.5f}, {w - 0.5f, 0.5f}, {0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  for (int i = 0; i < 4; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    world.Transform(centres[i][0], centres[i][1], x, y);
    minX = i == 0 ? x : std::min(minX, x);
    minY = i == 0 ? y : std::min(minY, y);
    maxX = i == 0 ? x : std::max(maxX, x);
    maxY = i == 0 ? y : std::max(maxY, y);
  }
  // Floored, so that a move by whole pixels never changes the rectangle's size.
  drawRect_ = CRect(FloorToInt32(minX), FloorToInt32(minY), FloorToInt32(maxX), FloorToInt32(maxY), false);
  matrixChanged_ = false;
  if (!rebuildPending_ && !(dirty & DIRTY_IMAGE)) {
    // A pure move: the prepared image only goes elsewhere, and keeps its own size.
    if (prepared_) {
      drawRect_ =
          CRect(drawRect_.GetX(), drawRect_.GetY(), prepared_->GetWidth(), prepared_->GetHeight(), true);
    }
    return;
  }
  rebuildPending_ = false;
  bool transform = world.HasScaleOrRotation();
  if (!transform && (useClip || mask_)) {
    transform = true;
    filter = false;
  }
  if (!transform) {
    prepared_ = surface_;
    return;
  }
  Rebuild(minX, minY, useClip, filter);
}

void CLayer::Rebuild(float minX, float minY, bool useClip, bool filter) {
  ISurface* target = renderer_ ? renderer_->GetRenderTarget() : nullptr;
  if (drawRect_.GetRight() < 0 || drawRect_.GetBottom() < 0 || !target ||
      drawRect_.GetX() > target->GetWidth() - 1 || drawRect_.GetY() > target->GetHeight() - 1) {
    rebuildPending_ = true;
    return;
  }
  minX = std::max(minX, 0.0f);
  minY = std::max(minY, 0.0f);
  // A layer that reaches over the target's edge is rebuilt on every draw.
  const int32_t lastX = target->GetWidth() - 1;
  const int32_t lastY = target->GetHeight() - 1;
  if (drawRect_.GetX() < 0 || drawRect_.GetY() < 0 || drawRect_.GetRight() > lastX ||
      drawRect_.GetBottom() > lastY) {
    rebuildPending_ = true;
    drawRect_ = CRect(std::max(drawRect_.GetX(), 0), std::max(drawRect_.GetY(), 0),
                      std::min(drawRect_.GetRight(), lastX), std::min(drawRect_.GetBottom(), lastY), false);
  }

  auto prepared = std::make_shared<CSurface>();
  if (prepared->Init(drawRect_.GetWidth(), drawRect_.GetHeight(), surface_->GetPixelBits(), 0)) return;
  const CRect& clip = GetClip();
  ResampleSource source;
  source.bytesPerPixel = surface_->GetBytesPerPixel();
  // The clip may reach beyond the picture; only the picture's own pixels are read.
  source.left = useClip ? std::max(clip.GetX(), 0) : 0;
  source.top = useClip ? std::max(clip.GetY(), 0) : 0;
  source.right = useClip ? std::min(clip.GetRight(), surface_->GetWidth() - 1) : surface_->GetWidth() - 1;
  source.bottom = useClip ? std::min(clip.GetBottom(), surface_->GetHeight() - 1) : surface_->GetHeight() - 1;

  float u = 0.0f;
  float v = 0.0f;
  inverseWorld_.Transform(minX, minY, u, v);
  if (useClip) {
    u += static_cast<float>(clip.GetX());
    v += static_cast<float>(clip.GetY());
  }
  ResampleWalk walk;
  walk.u = ToFixed16(u);
  walk.v = ToFixed16(v);
  walk.uStepX = ToFixed16(inverseWorld_.a);
  walk.vStepX = ToFixed16(inverseWorld_.c);
  walk.uStepY = ToFixed16(inverseWorld_.b);
  walk.vStepY = ToFixed16(inverseWorld_.d);

  surface_->Lock();
  if (mask_) mask_->Lock();
  prepared->Lock();
  // A texture's pitch is known only while it is locked.
  source.pixels = surface_->GetRow(0);
  source.pitch = surface_->GetPitch();
  if (mask_) {
    source.mask = mask_->GetRow(0);
    source.maskPitch = mask_->GetPitch();
  }
  ResampleTarget out;
  out.pixels = prepared->GetRow(0);
  out.pitch = prepared->GetPitch();
  out.width = prepared->GetWidth();
  out.height = prepared->GetHeight();
  if (source.pixels && out.pixels && (!mask_ || source.mask)) {
    Resample(out, source, walk, filter);
  } else if (out.pixels) {
    prepared->Clear();
  }
  prepared->Unlock();
  if (mask_) mask_->Unlock();
  surface_->Unlock();
  prepared_ = std::move(prepared);
}

void CLayer::OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) {
  if (CDrawList::Take(*this, world, alpha, dirty)) return;
  if (!surface_ || CDrawingStop::GaveWay()) return;
  const ISurface* before = prepared_.get();
  PrepareDrawSurface(world, dirty, true);
  // A copy made anew was a pass over its pixels.
  int64_t pixels = 0;
  if (prepared_ && prepared_.get() != before && prepared_ != surface_)
    pixels = int64_t{prepared_->GetWidth()} * prepared_->GetHeight();
  CDrawingStop::Drew(pixels + BlendPrepared(alpha));
}

int64_t CLayer::BlendPrepared(float alpha) {
  ISurface* target = renderer_ ? renderer_->GetRenderTarget() : nullptr;
  if (!target || !prepared_ || target->GetBytesPerPixel() != 4) return 0;
  // The block never reaches beyond the prepared image, whatever the rectangle says.
  const CRect image(drawRect_.GetX(), drawRect_.GetY(), std::min(drawRect_.GetWidth(), prepared_->GetWidth()),
                    std::min(drawRect_.GetHeight(), prepared_->GetHeight()), true);
  const CRect screen(0, 0, target->GetWidth(), target->GetHeight(), true);
  const CBlitRect blit(image, screen, nullptr, nullptr);
  if (!blit.IsValid()) return 0;
  const int32_t m = std::clamp(FloorToInt32(alpha + 0.5), 0, 255);
  const ISurface::PIXEL_BITS format = mask_ ? ISurface::PIXEL_A8R8G8B8 : surface_->GetPixelBits();
  // One-byte pictures have no colour to blend, in any mode.
  if (format == ISurface::PIXEL_A8 || prepared_->GetBytesPerPixel() != 4) return 0;
  BlendKernel kernel = BlendKernel::kNormalArgb;
  bool copy = false;
  if (!ChooseKernel(GetBlendMode(), format == ISurface::PIXEL_A8R8G8B8, m == 255, kernel, copy)) return 0;
  if (copy) {
    CopySurfaceRect(target, prepared_.get(), blit);
  } else {
    BlendSurfaceRect(*target, *prepared_, blit, kernel, m, colorKey_);
  }
  return int64_t{blit.width} * blit.height;
}

}  // namespace velmora
