/*
 * Keeps a surface's pixels in a texture of the renderer's device. Init makes the texture: managed
 * for ordinary surfaces, and in the default pool for render targets. A render target also
 * registers callbacks that release it before a device reset and re-run Init with the same
 * arguments after it. Lock maps level 0 for GetRow and Fill, while render targets are never locked
 * and are cleared by the device instead.
 */
#include "classes/graphics/win32/cdxsurface.h"

#include <cstring>

#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/dxerror.h"

namespace velmora {
namespace d3d = platform::d3d9;
namespace {

constexpr const char* kSurfaceUnit = "classes/graphics/win32/cdxsurface";

// The smallest power of two from 2 up that holds the size.
int32_t PowerOfTwoFor(int32_t size) {
  int64_t side = 2;
  while (side < size) side *= 2;
  return side > INT32_MAX ? INT32_MAX : static_cast<int32_t>(side);
}

// Any other pixel layout answers UNKNOWN, which CanInit and Init both treat as a refusal.
d3d::D3DFORMAT FormatOf(ISurface::PIXEL_BITS pixelBits) {
  switch (pixelBits) {
    case ISurface::PIXEL_A8:
      return d3d::D3DFMT_A8;
    case ISurface::PIXEL_X8R8G8B8:
      return d3d::D3DFMT_X8R8G8B8;
    case ISurface::PIXEL_A8R8G8B8:
      return d3d::D3DFMT_A8R8G8B8;
    default:
      return d3d::D3DFMT_UNKNOWN;
  }
}

}  // namespace

CDxSurface::CDxSurface(std::shared_ptr<CDxRenderer> renderer)
    : renderer_(std::move(renderer)), device_(renderer_ ? renderer_->GetDevice() : nullptr) {
  // The capabilities are read once, here, and only when there is a device.
  if (device_) device_->GetDeviceCaps(&caps_);
}

CDxSurface::~CDxSurface() {
  // The callbacks capture this, so they are forgotten before the texture goes.
  if (renderer_) renderer_->RemoveDeviceCallbacks(this);
  Release();
}

void CDxSurface::Release() {
  // A locked texture is unlocked before it is released.
  Unlock();
  if (surface_) surface_->Release();
  if (texture_) texture_->Release();
  surface_ = nullptr;
  texture_ = nullptr;
}

bool CDxSurface::CanInit(int64_t width, int64_t height, PIXEL_BITS pixelBits) const {
  if (!device_ || FormatOf(pixelBits) == d3d::D3DFMT_UNKNOWN ||
      !FitsSurface(width, height, BytesPerPixel(pixelBits)) || !Admits(width, height, pixelBits))
    return false;
  // Within MAX_BYTES every side fits 32 bits.
  const bool powerOfTwo = (caps_.TextureCaps & d3d::D3DPTEXTURECAPS_POW2) != 0;
  const int64_t textureWidth = powerOfTwo ? PowerOfTwoFor(static_cast<int32_t>(width)) : width;
  const int64_t textureHeight = powerOfTwo ? PowerOfTwoFor(static_cast<int32_t>(height)) : height;
  return textureWidth <= caps_.MaxTextureWidth && textureHeight <= caps_.MaxTextureHeight;
}

bool CDxSurface::Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) {
  // The size and flags are kept even if creation fails below; on failure only the width and height
  // go back to 0.
  Release();
  width_ = width;
  height_ = height;
  pixelBits_ = pixelBits;
  flags_ = flags;
  bool powerOfTwo = (caps_.TextureCaps & d3d::D3DPTEXTURECAPS_POW2) != 0;
  textureWidth_ = powerOfTwo ? PowerOfTwoFor(width) : width;
  textureHeight_ = powerOfTwo ? PowerOfTwoFor(height) : height;
  d3d::D3DFORMAT format = FormatOf(pixelBits);

  d3d::Result result = d3d::RESULT_INVALID_CALL;
  if (!device_ || format == d3d::D3DFMT_UNKNOWN || !FitsSurface(width, height, BytesPerPixel(pixelBits)) ||
      !Admits(width, height, pixelBits)) {
    // Nothing to make: no device, no such format, more than a surface may hold, or
    // more than the budget it is admitted by has room for.
  } else if (IsRenderTarget()) {
    // The callbacks are registered whatever the creation's result. The reset callback re-runs
    // Init, which releases the surface and registers again under the same owner.
    result =
        device_->CreateTexture(static_cast<uint32_t>(textureWidth_), static_cast<uint32_t>(textureHeight_), 1,
                               d3d::D3DUSAGE_RENDERTARGET, format, d3d::D3DPOOL_DEFAULT, &texture_, nullptr);
    // Default-pool textures go before a reset and come back, empty, after it.
    renderer_->AddDeviceCallbacks(
        this, [this] { Release(); },
        [this, width, height, pixelBits, flags] { Init(width, height, pixelBits, flags); });
  } else {
    // The device keeps managed textures across resets.
    result =
        device_->CreateTexture(static_cast<uint32_t>(textureWidth_), static_cast<uint32_t>(textureHeight_), 1,
                               0, format, d3d::D3DPOOL_MANAGED, &texture_, nullptr);
  }
  if (d3d::Failed(result)) {
    lastError_ = FormatDxError(kSurfaceUnit, __LINE__, "velmora::CDxSurface::Init", result);
    texture_ = nullptr;
    width_ = height_ = 0;
    return true;
  }
  // Level 0 is what SetRenderTarget binds when this surface is a render target.
  texture_->GetSurfaceLevel(0, &surface_);
  // For a render target, Lock and Unlock do nothing, and Clear goes through the device's clear.
  if (flags & FLAG_CLEARED) {
    Lock();
    Clear();
    Unlock();
  }
  return false;
}

void CDxSurface::Lock() {
  // A non-null pBits marks the locked state, so a second Lock does nothing.
  if (!texture_ || IsRenderTarget() || lockedRect_.pBits) return;
  // A lock that fails leaves no rows: GetRow answers null and writers skip them.
  if (d3d::Failed(texture_->LockRect(0, &lockedRect_, nullptr, 0))) lockedRect_ = d3d::D3DLOCKED_RECT();
}

void CDxSurface::Unlock() {
  if (!texture_ || IsRenderTarget() || !lockedRect_.pBits) return;
  texture_->UnlockRect(0);
  lockedRect_ = d3d::D3DLOCKED_RECT();
}

uint8_t* CDxSurface::GetRow(int32_t y) {
  // A padded power-of-two texture has rows beyond height, but they are refused.
  if (!lockedRect_.pBits || y < 0 || y >= height_) return nullptr;
  return static_cast<uint8_t*>(lockedRect_.pBits) + static_cast<ptrdiff_t>(y) * lockedRect_.Pitch;
}

void CDxSurface::Fill(uint32_t value) {
  if (!texture_) return;
  if (IsRenderTarget()) {
    // The surface stays the renderer's target after the clear.
    renderer_->SetRenderTarget(this);
    device_->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, value, 1.0f, 0);
    return;
  }
  CSurface::Fill(value);
}

}  // namespace velmora
