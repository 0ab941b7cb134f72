// Textures, their level surfaces and system-memory surfaces.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/gl_device.h"

namespace velmora::platform::d3d9::detail {
namespace {

// Extra bytes added to every pitch that PitchFor computes after it is set. Textures and surfaces
// created earlier keep the pitch they already have.
int32_t g_pitchPadding = 0;

bool IsPowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

void SetPitchPadding(int32_t bytes) {
  // Rounds up to a multiple of 4 and clamps at zero. For example, 5 becomes 8, -3 becomes 0 and -7
  // gives -4, which the clamp raises to 0.
  g_pitchPadding = std::max(0, (bytes + 3) / 4 * 4);
}

// Returns 0 for any other format. The create functions reject those formats through this zero.
int32_t BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8:
      return 1;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
      return 4;
    default:
      return 0;
  }
}

int32_t PitchFor(int32_t width, D3DFORMAT format) {
  // Rounds the row to a multiple of 4 bytes, and the padding is itself a multiple of 4, so
  // pitch/bytesPerPixel is exact for these formats. For example, A8 width 5 gives 8 and X8R8G8B8
  // width 5 gives 20, each plus the padding.
  return (width * BytesPerPixel(format) + 3) / 4 * 4 + g_pitchPadding;
}

Result SurfaceBase::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return RESULT_INVALID_CALL;
  *desc = desc_;
  return D3D_OK;
}

const RenderTargetView* GlTexture::Level::Target() const {
  return texture_.Target();
}

GlTexture::GlTexture(GlDevice& device, const D3DSURFACE_DESC& desc)
    : device_(&device), desc_(desc), level_(*this) {
  level_.Describe(desc);
  device_->AddRef();
}

GlTexture::~GlTexture() {
  device_->Unregister(this);
  // Without a current context the GL names are not deleted here; the device reference is still
  // released.
  if (device_->MakeCurrent()) {
    const GlFunctions& gl = device_->Gl();
    // The cache forgets each name before it is deleted. GL may hand the same name to a new object,
    // and a stale cached binding would then skip that object's bind.
    if (target_.framebuffer) {
      device_->Cache().ForgetFramebuffer(target_.framebuffer);
      gl.DeleteFramebuffers(1, &target_.framebuffer);
    }
    if (texture_) {
      device_->Cache().ForgetTexture(texture_);
      gl.DeleteTextures(1, &texture_);
    }
  }
  device_->Release();
}

// Returns true on failure, as Load does; a context that cannot be made current counts as failure.
bool GlTexture::Create() {
  if (!device_->MakeCurrent()) return true;
  const GlFunctions& gl = device_->Gl();
  GlStateCache& cache = device_->Cache();
  int32_t width = static_cast<int32_t>(desc_.Width);
  int32_t height = static_cast<int32_t>(desc_.Height);
  gl.GenTextures(1, &texture_);
  cache.BindTextureForUpdate(texture_);
  bool alphaOnly = desc_.Format == D3DFMT_A8;
  gl.TexImage2D(GL_TEXTURE_2D, 0, alphaOnly ? GL_R8 : GL_RGBA8, width, height, 0,
                alphaOnly ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // With a single level and MAX_LEVEL 0, the texture is complete whatever min filter its sampler
  // uses.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Sampling answers as the original formats do: an alpha texture is black with the
  // stored alpha, X8R8G8B8 is opaque whatever its fourth byte holds.
  if (alphaOnly) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  } else if (desc_.Format == D3DFMT_X8R8G8B8) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  if (desc_.Usage & D3DUSAGE_RENDERTARGET) {
    target_.width = width;
    target_.height = height;
    target_.format = desc_.Format;
    gl.GenFramebuffers(1, &target_.framebuffer);
    cache.BindDrawFramebuffer(target_.framebuffer);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // The draw binding goes back to 0 whether or not the framebuffer is complete. An incomplete
    // one is left for the destructor to delete.
    bool complete = gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    cache.BindDrawFramebuffer(0);
    if (!complete) return true;
  }
  // A managed texture gets its shadow, cleared, at its first lock and the GPU copy at
  // the unlock after it.
  if (desc_.Pool == D3DPOOL_MANAGED) pitch_ = PitchFor(width, desc_.Format);
  // Only managed textures get a pitch, because only they can be locked.
  return gl.GetError() != GL_NO_ERROR;
}

Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (level != 0 || !surface) return RESULT_INVALID_CALL;
  // The level surface is a member of the texture, so the reference taken is the texture's own.
  AddRef();
  *surface = &level_;
  return D3D_OK;
}

Result GlTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
  if (level != 0 || !desc) return RESULT_INVALID_CALL;
  *desc = desc_;
  return D3D_OK;
}

Result GlTexture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t) {
  // Only level 0 of a managed texture can be locked, and only one lock can be held at a time.
  if (level != 0 || !locked || locked_ || desc_.Pool != D3DPOOL_MANAGED) return RESULT_INVALID_CALL;
  RECT whole{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)};
  RECT area = rect ? *rect : whole;
  // right and bottom are exclusive and empty rectangles fail. For example, on a 4x4 texture
  // {1,1,3,4} passes but {2,0,2,1} does not.
  if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom ||
      area.left >= area.right || area.top >= area.bottom)
    return RESULT_INVALID_CALL;
  // A shadow that already exists is kept, which is the case after a loss. Otherwise it is filled
  // from the GPU once something was uploaded, else zeroed.
  if (shadow_.empty()) {
    if (uploaded_)
      ReadBack();
    else
      shadow_.assign(static_cast<size_t>(pitch_) * desc_.Height, 0);
  }
  locked_ = true;
  lockedRect_ = area;
  locked->Pitch = pitch_;
  // For example, with pitch 16, a four-byte format and rect top 2, left 3, the pointer is 2*16+3*4
  // = 44 bytes in.
  locked->pBits =
      shadow_.data() + static_cast<size_t>(area.top) * pitch_ + area.left * BytesPerPixel(desc_.Format);
  return D3D_OK;
}

Result GlTexture::UnlockRect(uint32_t level) {
  if (level != 0 || !locked_) return RESULT_INVALID_CALL;
  locked_ = false;
  // A lost device takes the rows at its reset.
  if (device_->IsLost()) {
    // The shadow is kept and uploaded_ stays unchanged; Restore sends the whole image.
    stale_ = true;
    return D3D_OK;
  }
  // A GPU copy that does not hold the picture yet takes all of it.
  Upload(uploaded_ ? lockedRect_
                   : RECT{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)});
  // After the upload the shadow is freed, and the next lock starts from the GPU copy.
  DropShadow();
  return D3D_OK;
}

void GlTexture::ReadBack() {
  // The buffer is sized before the context check, so a lock still gets full-size, zero-filled rows
  // when no context is current.
  shadow_.resize(static_cast<size_t>(pitch_) * desc_.Height);
  if (!device_->MakeCurrent()) return;
  const int32_t bytes = BytesPerPixel(desc_.Format);
  device_->Cache().BindTextureForUpdate(texture_);
  // A row length of pitch_/bytes makes GL write rows pitch_ bytes apart, padding included.
  device_->Cache().PackRows(pitch_ / bytes, bytes);
  device_->Gl().GetTexImage(GL_TEXTURE_2D, 0, bytes == 4 ? GL_BGRA : GL_RED, GL_UNSIGNED_BYTE,
                            shadow_.data());
}

void GlTexture::DropShadow() {
  uploaded_ = true;
  // Swapping with an empty vector releases the memory, which clear() alone would keep.
  std::vector<uint8_t>().swap(shadow_);
}

void GlTexture::Upload(const RECT& rect) {
  if (!device_->MakeCurrent()) return;
  const GlFunctions& gl = device_->Gl();
  GlStateCache& cache = device_->Cache();
  int32_t bytes = BytesPerPixel(desc_.Format);
  cache.BindTextureForUpdate(texture_);
  cache.UnpackRows(pitch_ / bytes, bytes);
  // The first pixel of the rectangle; the unpack row length set just above makes GL step a full
  // pitch between rows.
  const uint8_t* first = shadow_.data() + static_cast<size_t>(rect.top) * pitch_ + rect.left * bytes;
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   bytes == 4 ? GL_BGRA : GL_RED, GL_UNSIGNED_BYTE, first);
  testing::DeviceStatistics& statistics = device_->Statistics();
  ++statistics.textureUploads;
  // Counts only the rectangle's pixels, not the row padding.
  statistics.bytesUploaded +=
      static_cast<uint64_t>(rect.right - rect.left) * (rect.bottom - rect.top) * bytes;
}

void GlTexture::Discard() {
  if (!device_->MakeCurrent()) return;
  // What the GPU held survives the loss in the shadow (a locked texture has it already).
  if (desc_.Pool == D3DPOOL_MANAGED && uploaded_ && shadow_.empty()) ReadBack();
  // The storage is respecified just below with no data, so the next unlock has to upload the whole
  // picture.
  uploaded_ = false;
  const GlFunctions& gl = device_->Gl();
  device_->Cache().BindTextureForUpdate(texture_);
  bool alphaOnly = desc_.Format == D3DFMT_A8;
  gl.TexImage2D(GL_TEXTURE_2D, 0, alphaOnly ? GL_R8 : GL_RGBA8, static_cast<GLsizei>(desc_.Width),
                static_cast<GLsizei>(desc_.Height), 0, alphaOnly ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE,
                nullptr);
  // Only a managed texture whose shadow holds pixels is marked for Restore; default-pool contents
  // are not kept.
  if (desc_.Pool == D3DPOOL_MANAGED && !shadow_.empty()) stale_ = true;
}

void GlTexture::Restore() {
  if (!stale_) return;
  stale_ = false;
  // A locked texture goes up whole at its unlock.
  if (locked_) return;
  Upload(RECT{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)});
  DropShadow();
}

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, Texture** texture, void* sharedHandle) {
  if (!texture || sharedHandle) return RESULT_INVALID_CALL;
  *texture = nullptr;
  // usage must be exactly 0 or D3DUSAGE_RENDERTARGET; no other bits are accepted.
  bool renderTarget = usage == D3DUSAGE_RENDERTARGET;
  if (levels != 1 || (usage != 0 && !renderTarget) || BytesPerPixel(format) == 0 || width == 0 || height == 0)
    return RESULT_INVALID_CALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) return RESULT_INVALID_CALL;
  if (renderTarget && pool != D3DPOOL_DEFAULT) return RESULT_INVALID_CALL;
  // Alpha-only targets are not drawable here.
  if (renderTarget && format == D3DFMT_A8) return RESULT_NOT_AVAILABLE;
  if (static_cast<int64_t>(width) > maxTextureSize_ || static_cast<int64_t>(height) > maxTextureSize_)
    return RESULT_INVALID_CALL;
  // Zero would fail IsPowerOfTwo, but it has already been rejected above.
  if (powerOfTwo_ && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) return RESULT_INVALID_CALL;
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Pool = pool;
  desc.Usage = usage;
  desc.Width = width;
  desc.Height = height;
  auto* created = new GlTexture(*this, desc);
  // The texture is registered before Create, so the Release below on failure runs a destructor
  // that unregisters it and deletes any GL names already made.
  Register(created);
  if (created->Create()) {
    created->Release();
    return RESULT_OUT_OF_MEMORY;
  }
  *texture = created;
  return D3D_OK;
}

// A plain zeroed CPU buffer with the same pitch rules as textures; it has no GL object.
MemorySurface::MemorySurface(GlDevice& device, const D3DSURFACE_DESC& desc) : device_(&device) {
  desc_ = desc;
  pitch_ = PitchFor(static_cast<int32_t>(desc.Width), desc.Format);
  bits_.assign(static_cast<size_t>(pitch_) * desc.Height, 0);
  device_->AddRef();
}

MemorySurface::~MemorySurface() {
  device_->Release();
}

Result MemorySurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t) {
  if (!locked || locked_) return RESULT_INVALID_CALL;
  RECT area =
      rect ? *rect : RECT{0, 0, static_cast<int32_t>(desc_.Width), static_cast<int32_t>(desc_.Height)};
  // Same bounds as texture locks: exclusive right and bottom, and no empty rectangles.
  if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(desc_.Width) ||
      area.bottom > static_cast<int32_t>(desc_.Height) || area.left >= area.right || area.top >= area.bottom)
    return RESULT_INVALID_CALL;
  locked_ = true;
  locked->Pitch = pitch_;
  locked->pBits =
      bits_.data() + static_cast<size_t>(area.top) * pitch_ + area.left * BytesPerPixel(desc_.Format);
  return D3D_OK;
}

Result MemorySurface::UnlockRect() {
  if (!locked_) return RESULT_INVALID_CALL;
  // Unlocking only clears the flag; nothing is copied anywhere.
  locked_ = false;
  return D3D_OK;
}

Result GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                             Surface** surface, void* sharedHandle) {
  if (!surface || sharedHandle) return RESULT_INVALID_CALL;
  *surface = nullptr;
  // Only system-memory surfaces in the two supported formats, within the device's texture size
  // limit, are accepted.
  if (pool != D3DPOOL_SYSTEMMEM || BytesPerPixel(format) == 0 || width == 0 || height == 0 ||
      static_cast<int64_t>(width) > maxTextureSize_ || static_cast<int64_t>(height) > maxTextureSize_)
    return RESULT_INVALID_CALL;
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Pool = pool;
  desc.Width = width;
  desc.Height = height;
  *surface = new MemorySurface(*this, desc);
  return D3D_OK;
}

}  // namespace velmora::platform::d3d9::detail
