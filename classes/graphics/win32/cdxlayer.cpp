/*
 * Draws a layer's picture on the Direct3D 9 device as one screen-space quad, optionally masked by
 * a second texture. OnDraw builds four vertices from the world matrix, the clip and the texture
 * sizes. It then sets the texture stages, blend factors, filtering and culling for the blend mode,
 * draws, and reports the covered area. FilledPixels measures the quad that OnDraw left in quad_,
 * and ApplyColorKey bakes a colour key into the picture's alpha.
 */
#include "classes/graphics/win32/cdxlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/layer/cdrawlist.h"
#include "classes/layer/drawingstop.h"

namespace velmora {
namespace d3d = platform::d3d9;
namespace {

// Vertices are pre-transformed (screen position with rhw) with a diffuse colour and one or two
// texture coordinate pairs; the asserts hold the structs to those layouts.
constexpr uint32_t kFvfOneTexture = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
constexpr uint32_t kFvfTwoTextures = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX2;
static_assert(sizeof(CDxLayer::Vertex) == 28, "the one-texture layout is 28 bytes");
static_assert(sizeof(CDxLayer::MaskedVertex) == 36, "the two-texture layout is 36 bytes");

bool IsColour(int32_t pixelBits) {
  return pixelBits == ISurface::PIXEL_X8R8G8B8 || pixelBits == ISurface::PIXEL_A8R8G8B8;
}

}  // namespace

CDxLayer::CDxLayer(std::shared_ptr<CDxRenderer> renderer)
    : CLayer(nullptr),
      dxRenderer_(std::move(renderer)),
      device_(dxRenderer_ ? dxRenderer_->GetDevice() : nullptr) {
  std::memset(quad_, 0, sizeof(quad_));
  std::memset(maskedQuad_, 0, sizeof(maskedQuad_));
  // Every vertex keeps an rhw of 1; only position, depth, colour and coordinates change per draw.
  for (Vertex& vertex : quad_) vertex.rhw = 1.0f;
  for (MaskedVertex& vertex : maskedQuad_) vertex.rhw = 1.0f;
}

void CDxLayer::SetMask(std::shared_ptr<ISurface> mask) {
  // A mask is stored only over a 32-bit picture, as 8-bit or 32-bit alpha of exactly the picture's
  // size; one that does not fit is ignored and the old mask stays. A null mask is always stored.
  if (mask) {
    std::shared_ptr<ISurface> surface = GetSurface();
    const bool fits =
        surface && IsColour(surface->GetPixelBits()) &&
        (mask->GetPixelBits() == ISurface::PIXEL_A8 || mask->GetPixelBits() == ISurface::PIXEL_A8R8G8B8) &&
        mask->GetWidth() == surface->GetWidth() && mask->GetHeight() == surface->GetHeight();
    if (!fits) return;
  }
  StoreMask(std::move(mask));
}

void CDxLayer::PrepareDrawSurface(const CMatrix2D&, int32_t, bool) {}

std::shared_ptr<IDisplayObject> CDxLayer::Clone(bool copy) const {
  // With copy, the new layer takes this one's state; otherwise it is a fresh layer on the same
  // renderer.
  return copy ? std::shared_ptr<CDxLayer>(new CDxLayer(*this)) : std::make_shared<CDxLayer>(dxRenderer_);
}

void CDxLayer::ApplyColorKey(ISurface& surface) {
  // The key's low 24 bits are compared with each pixel's blue, green and red bytes read as
  // 0xRRGGBB. With a key of 0xFF00FF, pixel bytes FF 00 FF become fully transparent and every
  // other pixel fully opaque.
  const uint32_t key = static_cast<uint32_t>(GetColorKey()) & 0x00FFFFFF;
  const int32_t width = surface.GetWidth();
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint8_t* row = surface.GetRow(y);
    if (!row) continue;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = row + static_cast<size_t>(x) * 4;
      uint32_t colour = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
      pixel[3] = colour == key ? 0 : 255;
    }
  }
  surface.Unlock();
}

void CDxLayer::OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) {
  // Nothing is drawn here when the draw list takes the layer or the drawing stop has given way.
  if (CDrawList::Take(*this, world, alpha, dirty)) return;
  if (CDrawingStop::GaveWay()) return;
  std::shared_ptr<ISurface> picture = GetSurface();
  auto* surface = dynamic_cast<CDxSurface*>(picture.get());
  if (!surface || !surface->GetTexture() || !device_) return;
  std::shared_ptr<ISurface> maskPicture = GetMask();
  auto* mask = dynamic_cast<CDxSurface*>(maskPicture.get());
  if (mask && !mask->GetTexture()) mask = nullptr;
  const int32_t pixelBits = surface->GetPixelBits();
  const int32_t blendMode = GetBlendMode();

  // The colour key lives in the picture's alpha, rewritten once per change of the key.
  // Only 32-bit pictures in managed textures carry that alpha: an 8-bit picture has no
  // room for it and a render target cannot be locked.
  if ((dirty & DIRTY_COLOR_KEY) && blendMode == BLEND_COLOR_KEY) {
    if (IsColour(pixelBits) && !surface->IsRenderTarget()) ApplyColorKey(*surface);
    ClearDirty(DIRTY_COLOR_KEY);
  }

  const CRect& clip = GetClip();
  // A clip with zero width or height stands for the whole picture.
  const bool useClip = clip.GetWidth() != 0 && clip.GetHeight() != 0;
  const float sx = useClip ? static_cast<float>(clip.GetX()) : 0.0f;
  const float sy = useClip ? static_cast<float>(clip.GetY()) : 0.0f;
  const float w = static_cast<float>(useClip ? clip.GetWidth() : surface->GetWidth());
  const float h = static_cast<float>(useClip ? clip.GetHeight() : surface->GetHeight());
  const float tw = static_cast<float>(surface->GetTextureWidth());
  const float th = static_cast<float>(surface->GetTextureHeight());

  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // Coordinates are over the texture, which may be larger than the picture: 100 pixels in a
  // 128-wide texture end at u 0.78125.
  const float u[4] = {sx / tw, (sx + w) / tw, (sx + w) / tw, sx / tw};
  const float v[4] = {sy / th, sy / th, (sy + h) / th, (sy + h) / th};
  // Alpha is rounded to the nearest whole, so 127.6 gives 128; the diffuse colour is white with
  // that alpha.
  const uint32_t opacity = static_cast<uint32_t>(static_cast<int32_t>(std::floor(alpha + 0.5f)));
  const uint32_t diffuse = (opacity << 24) | 0x00FFFFFFu;
  for (int i = 0; i < 4; ++i) {
    float x = 0, y = 0;
    world.Transform(corners[i][0], corners[i][1], x, y);
    // Texel centres on pixel centres.
    quad_[i].x = x - 0.5f;
    quad_[i].y = y - 0.5f;
    quad_[i].z = zeroDepth_ ? 0.0f : 1.0f;
    quad_[i].diffuse = diffuse;
    quad_[i].tu = u[i];
    quad_[i].tv = v[i];
  }
  if (mask) {
    // The mask's coordinates are over its own texture size; with a clip they cover the same region
    // as the picture's.
    const float mw = useClip ? w : static_cast<float>(mask->GetWidth());
    const float mh = useClip ? h : static_cast<float>(mask->GetHeight());
    const float mtw = static_cast<float>(mask->GetTextureWidth());
    const float mth = static_cast<float>(mask->GetTextureHeight());
    const float u2[4] = {sx / mtw, (sx + mw) / mtw, (sx + mw) / mtw, sx / mtw};
    const float v2[4] = {sy / mth, sy / mth, (sy + mh) / mth, (sy + mh) / mth};
    for (int i = 0; i < 4; ++i) {
      maskedQuad_[i].tu2 = u2[i];
      maskedQuad_[i].tv2 = v2[i];
    }
  }

  device_->SetTexture(0, surface->GetTexture());
  // Blending is on when anything can show through: opacity below 255, a blend mode other than
  // normal, a picture other than X8R8G8B8, or a mask. At full opacity stage 0 selects its first
  // alpha argument; otherwise it multiplies its arguments.
  if (opacity != 255 || blendMode != BLEND_NORMAL || pixelBits != ISurface::PIXEL_X8R8G8B8 || mask) {
    device_->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
    device_->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP,
                                  opacity == 255 ? d3d::D3DTOP_SELECTARG1 : d3d::D3DTOP_MODULATE);
  } else {
    device_->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
  }

  bool twoTextures = false;
  if (mask) {
    device_->SetTexture(1, mask->GetTexture());
    device_->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
    device_->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_CURRENT);
    // Stage 1 adds the mask texel's colour to the colour so far and modulates the alpha.
    device_->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_ADD);
    device_->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
    twoTextures = true;
  } else {
    // The device keeps stage states between draws, so stage 1 is switched off for an unmasked
    // layer.
    device_->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
    device_->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  }

  const d3d::D3DTEXTUREFILTERTYPE filter =
      world.HasScaleOrRotation() ? d3d::D3DTEXF_LINEAR : d3d::D3DTEXF_POINT;
  device_->SetSamplerState(0, d3d::D3DSAMP_MAGFILTER, filter);
  device_->SetSamplerState(0, d3d::D3DSAMP_MINFILTER, filter);
  device_->SetRenderState(d3d::D3DRS_CULLMODE,
                          world.a < 0 || world.d < 0 ? d3d::D3DCULL_NONE : d3d::D3DCULL_CCW);
  // Clamping keeps a filtered picture's edge samples from wrapping to the opposite side.
  device_->SetSamplerState(0, d3d::D3DSAMP_ADDRESSU, d3d::D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, d3d::D3DSAMP_ADDRESSV, d3d::D3DTADDRESS_CLAMP);

  // Blend factors; multiply and screen fade the colour towards their neutral colour as
  // the alpha falls, in stage 1.
  auto fadeTowards = [&](uint32_t neutral) {
    device_->SetRenderState(d3d::D3DRS_TEXTUREFACTOR, neutral);
    device_->SetTextureStageState(1, d3d::D3DTSS_COLORARG1, d3d::D3DTA_CURRENT);
    device_->SetTextureStageState(1, d3d::D3DTSS_COLORARG2, d3d::D3DTA_TFACTOR);
    device_->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_BLENDCURRENTALPHA);
    device_->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
    twoTextures = true;
  };
  // Only a translucent layer or a picture other than X8R8G8B8 fades.
  const bool fades = opacity != 255 || pixelBits != ISurface::PIXEL_X8R8G8B8;
  switch (blendMode) {
    case BLEND_NORMAL:
    case BLEND_COLOR_KEY:
      device_->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
      device_->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
      break;
    case BLEND_ADD:
      device_->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
      device_->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_ONE);
      break;
    case BLEND_MULTIPLY:
      device_->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_ZERO);
      device_->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_SRCCOLOR);
      // Multiply scales the screen by the source colour, so white leaves it unchanged: at half
      // alpha a texel of 0x80 becomes about 0xBF.
      if (fades) fadeTowards(0xFFFFFFFFu);
      break;
    case BLEND_SCREEN:
      device_->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_INVDESTCOLOR);
      device_->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_ONE);
      // Screen adds the source times the inverse of the screen colour, so black adds nothing.
      if (fades) fadeTowards(0xFF000000u);
      break;
    default:
      break;
  }

  device_->SetVertexShader(nullptr);
  if (twoTextures) {
    // Stage 1 is in use for a mask or a fade, so the quad is copied into the two-texture layout;
    // its second coordinates were set above when there is a mask.
    for (int i = 0; i < 4; ++i) {
      maskedQuad_[i].x = quad_[i].x;
      maskedQuad_[i].y = quad_[i].y;
      maskedQuad_[i].z = quad_[i].z;
      maskedQuad_[i].diffuse = quad_[i].diffuse;
      maskedQuad_[i].tu1 = quad_[i].tu;
      maskedQuad_[i].tv1 = quad_[i].tv;
    }
    device_->SetFVF(kFvfTwoTextures);
    device_->DrawPrimitiveUP(d3d::D3DPT_TRIANGLEFAN, 2, maskedQuad_, sizeof(MaskedVertex));
  } else {
    device_->SetFVF(kFvfOneTexture);
    device_->DrawPrimitiveUP(d3d::D3DPT_TRIANGLEFAN, 2, quad_, sizeof(Vertex));
  }
  // The covered area is reported to the drawing stop after each draw.
  CDrawingStop::Drew(FilledPixels());
}

int64_t CDxLayer::FilledPixels() const {
  // This takes the bounding box of the quad that OnDraw built last.
  float left = quad_[0].x, right = quad_[0].x, top = quad_[0].y, bottom = quad_[0].y;
  for (const Vertex& vertex : quad_) {
    left = std::min(left, vertex.x);
    right = std::max(right, vertex.x);
    top = std::min(top, vertex.y);
    bottom = std::max(bottom, vertex.y);
  }
  ISurface* target = dxRenderer_->GetRenderTarget();
  const float width = static_cast<float>(target ? target->GetWidth() : dxRenderer_->GetWidth());
  const float height = static_cast<float>(target ? target->GetHeight() : dxRenderer_->GetHeight());
  // The box is clamped to the render target, or to the renderer's size when there is none: a quad
  // from x -10 to 90 over an 80-wide target counts 80 across.
  const float across = std::clamp(right, 0.0f, width) - std::clamp(left, 0.0f, width);
  const float down = std::clamp(bottom, 0.0f, height) - std::clamp(top, 0.0f, height);
  return static_cast<int64_t>(across) * static_cast<int64_t>(down);
}

}  // namespace velmora
