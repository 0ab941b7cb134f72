/*
 * Implements the GL-backed device: each method makes its SDL context current before touching GL,
 * and Initialize builds the state cache, the fixed-function program, per-stage samplers, two
 * vertex layouts over one stream buffer, and a back buffer. The back buffer is a texture behind
 * its own framebuffer, and Present blits it to the window. Render-target operations work through
 * RenderTargetView framebuffers, and after such a blit the current target is bound again so later
 * drawing lands where the caller set it. Lose simulates device loss, TestCooperativeLevel counts
 * polls down, and Reset rebuilds the back buffer and restores the registered textures.
 */
#include "platform/d3d9/gl_device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/window/window_system.h"

namespace velmora::platform::d3d9::detail {
namespace {

// Vertex strides of the two flexible formats the layers use: position (four floats),
// colour, and one or two coordinate pairs.
constexpr uint32_t kStrideOneTexture = 28;
// 16 bytes of position plus 4 of colour plus 8 for one coordinate pair give 28; a second pair adds
// 8 for 36, matching the offsets 0, 16, 20 and 28 set in Initialize.
constexpr uint32_t kStrideTwoTextures = 36;

}  // namespace

// Only records the handles; no GL call happens until Initialize. The window id is kept so
// MakeCurrent can tell later whether the window still exists.
GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, WindowHandle windowHandle)
    : window_(window),
      windowId_(SDL_GetWindowID(window)),
      context_(context),
      windowHandle_(windowHandle),
      backBuffer_(*this) {}

GlDevice::~GlDevice() {
  // Deleting GL objects needs the context current. The back buffer goes first because
  // DestroyBackBuffer tells the cache to forget its names.
  if (MakeCurrent()) {
    DestroyBackBuffer();
    program_.reset();
    if (vertexBuffer_) gl_.DeleteBuffers(1, &vertexBuffer_);
    // The zero checks skip objects that Initialize never reached when it stopped early.
    if (vertexArrays_[0]) gl_.DeleteVertexArrays(2, vertexArrays_.data());
    if (samplers_[0]) gl_.DeleteSamplers(STAGE_COUNT, samplers_.data());
  } else {
    // The window went first: GL cannot be reached any more, and its objects go with
    // the context.
    program_.release();
  }
  // Detaches the context before deleting it when it is the current one, so SDL is not left current
  // on a deleted context.
  if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context_);
}

// Looks the window up by its id: if the id no longer maps to this window pointer, the window was
// destroyed and GL must not be called.
bool GlDevice::MakeCurrent() {
  if (SDL_GetWindowFromID(windowId_) != window_) return false;
  // Skips the SDL call when this context and window are already current, which is the usual case
  // since nearly every method calls this first.
  if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window_) return true;
  return SDL_GL_MakeCurrent(window_, context_) == 0;
}

// Returns true on failure, unlike ResolveParameters and CreateBackBuffer below, which return true
// on success.
bool GlDevice::Initialize(const D3DPRESENT_PARAMETERS& parameters, bool powerOfTwo) {
  if (!MakeCurrent() || gl_.Load()) return true;
  GLint major = 0, minor = 0;
  gl_.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl_.GetIntegerv(GL_MINOR_VERSION, &minor);
  // Requires at least GL 3.3: for example 3.2 fails, while 3.3 and 4.0 pass.
  if (major < 3 || (major == 3 && minor < 3)) return true;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  powerOfTwo_ = powerOfTwo;

  // The cache and the program both count GL state changes into the same statistics field.
  cache_ = std::make_unique<GlStateCache>(gl_, statistics_.glStateChanges);
  program_ = std::make_unique<FixedFunctionProgram>(gl_, statistics_.glStateChanges);
  std::string error;
  if (program_->Build(error)) {
    SDL_SetError("velmora: the fixed-function program did not build: %s", error.c_str());
    return true;
  }
  // Creates one sampler object per stage and hands them to the cache.
  gl_.GenSamplers(STAGE_COUNT, samplers_.data());
  cache_->Initialize(samplers_);

  // One vertex array per layout over one stream buffer, refilled at every draw.
  gl_.GenBuffers(1, &vertexBuffer_);
  gl_.GenVertexArrays(2, vertexArrays_.data());
  // Layout 0 uses the one-texture stride and layout 1 the two-texture stride. Each vertex array
  // records the same buffer with its own offsets, so switching layout only needs a vertex array
  // bind.
  for (int layout = 0; layout < 2; ++layout) {
    GLsizei stride = layout == 0 ? kStrideOneTexture : kStrideTwoTextures;
    cache_->BindVertexArray(vertexArrays_[layout]);
    cache_->BindArrayBuffer(vertexBuffer_);
    gl_.EnableVertexAttribArray(kPositionAttribute);
    gl_.VertexAttribPointer(kPositionAttribute, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // The colour is a little-endian 0xAARRGGBB word: blue, green, red, alpha in memory.
    gl_.EnableVertexAttribArray(kDiffuseAttribute);
    // Passing GL_BGRA as the size makes GL read the four bytes in B, G, R, A order and normalize
    // each to the range 0..1.
    gl_.VertexAttribPointer(kDiffuseAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(16));
    gl_.EnableVertexAttribArray(kTexCoord0Attribute);
    gl_.VertexAttribPointer(kTexCoord0Attribute, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    // Only the two-texture layout has a second pair at offset 28; in layout 0 that offset is
    // already the end of the vertex.
    if (layout == 1) {
      gl_.EnableVertexAttribArray(kTexCoord1Attribute);
      gl_.VertexAttribPointer(kTexCoord1Attribute, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(28));
    }
  }
  // Unbinds the vertex array so later attribute calls cannot change either layout.
  cache_->BindVertexArray(0);
  cache_->UseProgram(program_->Id());

  // Works on a copy, so parameters_ is only set once the back buffer exists.
  D3DPRESENT_PARAMETERS resolved = parameters;
  if (!ResolveParameters(resolved) || !CreateBackBuffer(resolved)) return true;
  parameters_ = resolved;
  // Immediate presentation turns vsync off; any other interval uses a swap interval of 1.
  SDL_GL_SetSwapInterval(parameters_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  renderTarget_ = &backBuffer_;
  BindTarget(backBuffer_.view);
  // Starts the back buffer at opaque black, since the texture was allocated without contents.
  ClearTarget(backBuffer_.view, 0xFF000000u);
  // Any GL error raised during setup makes initialization fail.
  return gl_.GetError() != GL_NO_ERROR;
}

// Rejects what the device cannot do (fullscreen, multisampling, an automatic depth-stencil buffer,
// more than one back buffer) and fills in defaults. Returns true when the result also fits the
// texture limit.
bool GlDevice::ResolveParameters(D3DPRESENT_PARAMETERS& parameters) const {
  if (!parameters.Windowed || parameters.MultiSampleType != 0 || parameters.EnableAutoDepthStencil ||
      parameters.BackBufferCount > 1)
    return false;
  // An unknown back buffer format defaults to X8R8G8B8; only the two 32-bit formats pass the next
  // check.
  if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (parameters.BackBufferFormat != D3DFMT_X8R8G8B8 && parameters.BackBufferFormat != D3DFMT_A8R8G8B8)
    return false;
  if (parameters.hDeviceWindow == nullptr) parameters.hDeviceWindow = windowHandle_;
  if (parameters.hDeviceWindow != windowHandle_) return false;
  // A zero size takes the window's client size, with at least 1 in each dimension: a 0x0 request
  // on a 640x480 client gives 640x480, and a client of width 0 gives width 1.
  if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
    WindowRect client = GetClientRect(windowHandle_);
    if (parameters.BackBufferWidth == 0) parameters.BackBufferWidth = std::max(1, client.Width());
    if (parameters.BackBufferHeight == 0) parameters.BackBufferHeight = std::max(1, client.Height());
  }
  if (parameters.BackBufferCount == 0) parameters.BackBufferCount = 1;
  // Both dimensions must fit the GL texture limit read in Initialize, because the back buffer is a
  // texture.
  return static_cast<int32_t>(parameters.BackBufferWidth) <= maxTextureSize_ &&
         static_cast<int32_t>(parameters.BackBufferHeight) <= maxTextureSize_;
}

// Makes the back buffer a single-level RGBA8 texture attached to its own framebuffer, and returns
// true when that framebuffer is complete. The description lets GetDesc report it as a default-pool
// render target.
bool GlDevice::CreateBackBuffer(const D3DPRESENT_PARAMETERS& parameters) {
  BackBuffer& buffer = backBuffer_;
  buffer.view.width = static_cast<int32_t>(parameters.BackBufferWidth);
  buffer.view.height = static_cast<int32_t>(parameters.BackBufferHeight);
  buffer.view.format = parameters.BackBufferFormat;
  D3DSURFACE_DESC desc;
  desc.Format = parameters.BackBufferFormat;
  desc.Pool = D3DPOOL_DEFAULT;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  desc.Width = parameters.BackBufferWidth;
  desc.Height = parameters.BackBufferHeight;
  buffer.Describe(desc);

  gl_.GenTextures(1, &buffer.texture);
  cache_->BindTextureForUpdate(buffer.texture);
  // A null data pointer allocates the storage without uploading. X8R8G8B8 is stored as RGBA8 as
  // well, and BindTarget and ClearTarget keep its alpha at 1.
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, buffer.view.width, buffer.view.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
  // A maximum level of 0 makes the single-level texture complete without mipmaps.
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl_.GenFramebuffers(1, &buffer.view.framebuffer);
  cache_->BindDrawFramebuffer(buffer.view.framebuffer);
  gl_.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.texture, 0);
  return gl_.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Tells the cache to forget each name before deleting it, and zeroes the name, so a second call
// does nothing.
void GlDevice::DestroyBackBuffer() {
  BackBuffer& buffer = backBuffer_;
  if (buffer.view.framebuffer) {
    cache_->ForgetFramebuffer(buffer.view.framebuffer);
    gl_.DeleteFramebuffers(1, &buffer.view.framebuffer);
    buffer.view.framebuffer = 0;
  }
  if (buffer.texture) {
    cache_->ForgetTexture(buffer.texture);
    gl_.DeleteTextures(1, &buffer.texture);
    buffer.texture = 0;
  }
}

void GlDevice::BindTarget(const RenderTargetView& view) {
  cache_->BindDrawFramebuffer(view.framebuffer);
  cache_->Viewport(view.width, view.height);
  // The X8R8G8B8 formats have no alpha: it stays at 1.
  cache_->SetAlphaWrite(view.format != D3DFMT_X8R8G8B8);
}

// Alpha writes are opened so the clear also sets alpha, then they are restored to what BindTarget
// sets for this format. For an X8 target the clear alpha is 1 whatever the colour word holds.
void GlDevice::ClearTarget(const RenderTargetView& view, uint32_t color) {
  bool opaque = view.format == D3DFMT_X8R8G8B8;
  cache_->SetAlphaWrite(true);
  // Splits 0xAARRGGBB into channels: 0xFF000000 gives (0, 0, 0, 1) and 0xFFFF00FF gives (1, 0, 1,
  // 1).
  gl_.ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 opaque ? 1.0f : (color >> 24) / 255.0f);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  cache_->SetAlphaWrite(!opaque);
}

// After Lose(n), the first n polls report lost and later polls report not-reset. For n = 2 the
// results are lost, lost, then not-reset.
Result GlDevice::TestCooperativeLevel() {
  if (!lost_) return D3D_OK;
  if (pollsBeforeReset_ > 0) {
    --pollsBeforeReset_;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

Result GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters) return RESULT_INVALID_CALL;
  // Reset is refused while TestCooperativeLevel would still report lost.
  if (lost_ && pollsBeforeReset_ > 0) return D3DERR_DEVICELOST;
  // As on the original device: everything in the default pool and every outside
  // reference to the back buffer must be released first.
  if (defaultPoolTextures_ > 0 || backBuffer_.outsideReferences > 0) return RESULT_INVALID_CALL;
  // Validates a copy, so the caller's parameters are only rewritten once the new back buffer
  // exists.
  D3DPRESENT_PARAMETERS resolved = *parameters;
  if (!ResolveParameters(resolved)) return RESULT_INVALID_CALL;
  if (!MakeCurrent()) return RESULT_NOT_AVAILABLE;
  // A reset ends any scene in progress.
  inScene_ = false;
  DestroyBackBuffer();
  if (!CreateBackBuffer(resolved)) return RESULT_NOT_AVAILABLE;
  *parameters = resolved;
  parameters_ = resolved;
  SDL_GL_SetSwapInterval(parameters_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  // Textures are restored only after the back buffer is rebuilt; then the state, the stage
  // bindings and the target return to their defaults.
  for (GlTexture* texture : liveTextures_) texture->Restore();
  state_.ResetToDefaults();
  textures_ = {};
  renderTarget_ = &backBuffer_;
  BindTarget(backBuffer_.view);
  ClearTarget(backBuffer_.view, 0xFF000000u);
  lost_ = false;
  return D3D_OK;
}

// Negative poll counts are clamped to 0, so the next TestCooperativeLevel already reports
// not-reset.
void GlDevice::Lose(int32_t pollsBeforeReset) {
  lost_ = true;
  pollsBeforeReset_ = std::max(0, pollsBeforeReset);
  // Without a window the device is still marked lost, but the textures are not discarded.
  if (!MakeCurrent()) return;
  for (GlTexture* texture : liveTextures_) texture->Discard();
  // What was in video memory is gone; magenta makes a missing redraw show.
  ClearTarget(backBuffer_.view, 0xFFFF00FFu);
  // Rebinds the current target so its framebuffer, viewport and alpha mask apply again.
  if (renderTarget_) BindTarget(*renderTarget_->Target());
}

Result GlDevice::Present(const RECT* source, const RECT* destination, WindowHandle window,
                         const void* dirty) {
  // Only a full present to the device's own window is supported.
  if (source || destination || window || dirty) return RESULT_INVALID_CALL;
  if (lost_) return D3DERR_DEVICELOST;
  // Presenting inside a scene is refused.
  if (inScene_) return RESULT_INVALID_CALL;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  const RenderTargetView& view = backBuffer_.view;
  cache_->BindReadFramebuffer(view.framebuffer);
  cache_->BindDrawFramebuffer(0);
  cache_->SetAlphaWrite(true);
  // Row 0 of the back buffer is the top row; GL's window rows start at the bottom.
  bool sameSize = drawableWidth == view.width && drawableHeight == view.height;
  // The destination y runs from drawableHeight down to 0, which flips the image. Filtering is
  // linear only when the drawable size differs, e.g. a 640x480 buffer on a 1280x960 drawable.
  gl_.BlitFramebuffer(0, 0, view.width, view.height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
  // The readback happens before the swap, while the default framebuffer still holds this frame.
  if (keepPresentedFrames) KeepPresentedFrame(drawableWidth, drawableHeight);
  SDL_GL_SwapWindow(window_);
  ++statistics_.presents;
  // The blit changed the read and draw framebuffer bindings; rebinding the target restores them
  // for later draws.
  if (renderTarget_) BindTarget(*renderTarget_->Target());
  return D3D_OK;
}

// Reads the default framebuffer into lastPresentedFrame as 4-byte BGRA pixels, then reverses the
// row order so row 0 is the top row.
void GlDevice::KeepPresentedFrame(int32_t width, int32_t height) {
  cache_->BindReadFramebuffer(0);
  cache_->PackRows(0, 4);
  testing::PresentedFrame& frame = lastPresentedFrame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  gl_.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
  // Bottom row first in GL: turn it over.
  size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> swap(row);
  // Swaps rows y and height-1-y across the top half. For a height of 3, rows 0 and 2 swap and the
  // middle row stays in place.
  for (int32_t y = 0; y < height / 2; ++y) {
    uint8_t* top = frame.pixels.data() + y * row;
    uint8_t* bottom = frame.pixels.data() + (height - 1 - y) * row;
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
}

Result GlDevice::BeginScene() {
  // Scenes do not nest: BeginScene inside a scene is refused, and EndScene outside one is refused
  // too.
  if (inScene_) return RESULT_INVALID_CALL;
  inScene_ = true;
  return D3D_OK;
}

Result GlDevice::EndScene() {
  if (!inScene_) return RESULT_INVALID_CALL;
  inScene_ = false;
  return D3D_OK;
}

Result GlDevice::Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float, uint32_t) {
  // Only a full-target colour clear is supported; the depth and stencil arguments are ignored.
  if (count != 0 || rects != nullptr || flags != D3DCLEAR_TARGET) return RESULT_INVALID_CALL;
  // While lost the clear reports success without drawing anything.
  if (lost_) return D3D_OK;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  const RenderTargetView& view = *renderTarget_->Target();
  BindTarget(view);
  ClearTarget(view, color);
  return D3D_OK;
}

Result GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return RESULT_INVALID_CALL;
  *caps = D3DCAPS9();
  // Reports only the power-of-two restriction and the texture size limit; every other capability
  // stays zero.
  caps->TextureCaps = powerOfTwo_ ? D3DPTEXTURECAPS_POW2 : 0;
  caps->MaxTextureWidth = static_cast<uint32_t>(maxTextureSize_);
  caps->MaxTextureHeight = static_cast<uint32_t>(maxTextureSize_);
  return D3D_OK;
}

Result GlDevice::GetRenderTarget(uint32_t index, Surface** surface) {
  if (index != 0 || !surface) return RESULT_INVALID_CALL;
  // Adds a reference for the caller. For the back buffer that reference counts toward
  // outsideReferences and blocks Reset until it is released.
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return D3D_OK;
}

Result GlDevice::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || !surface) return RESULT_INVALID_CALL;
  auto* target = static_cast<SurfaceBase*>(surface);
  // Only surfaces of this device that can be drawn into are accepted.
  if (target->Owner() != this || !target->Target()) return RESULT_INVALID_CALL;
  // The target is stored without a reference; Unregister falls back to the back buffer when a
  // texture that is the target goes away.
  renderTarget_ = target;
  if (MakeCurrent()) BindTarget(*target->Target());
  return D3D_OK;
}

Result GlDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!renderTarget || !destination) return RESULT_INVALID_CALL;
  auto* source = static_cast<SurfaceBase*>(renderTarget);
  auto* target = static_cast<SurfaceBase*>(destination);
  const RenderTargetView* view = source->Target();
  D3DSURFACE_DESC wanted;
  target->GetDesc(&wanted);
  // The destination must be a system-memory surface of this device with exactly the source's
  // width, height and format.
  if (source->Owner() != this || target->Owner() != this || !view || !target->MemoryBits() ||
      static_cast<int32_t>(wanted.Width) != view->width ||
      static_cast<int32_t>(wanted.Height) != view->height || wanted.Format != view->format)
    return RESULT_INVALID_CALL;
  if (lost_) return D3DERR_DEVICELOST;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  int32_t bytes = BytesPerPixel(view->format);
  cache_->BindReadFramebuffer(view->framebuffer);
  // Passes the destination pitch in pixels (the pitch divided by the bytes per pixel), together
  // with the pixel size.
  cache_->PackRows(target->MemoryPitch() / bytes, bytes);
  // Row 0 of a target is the picture's top row, as in system memory.
  gl_.ReadPixels(0, 0, view->width, view->height, bytes == 4 ? GL_BGRA : GL_RED, GL_UNSIGNED_BYTE,
                 target->MemoryBits());
  return D3D_OK;
}

Result GlDevice::StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                             const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) {
  if (!source || !destination) return RESULT_INVALID_CALL;
  auto* from = static_cast<SurfaceBase*>(source);
  auto* to = static_cast<SurfaceBase*>(destination);
  const RenderTargetView* read = from->Target();
  const RenderTargetView* draw = to->Target();
  // Copying a surface onto itself is refused, and both surfaces must be render targets of this
  // device.
  if (from->Owner() != this || to->Owner() != this || !read || !draw || from == to)
    return RESULT_INVALID_CALL;
  RECT whole{0, 0, read->width, read->height};
  RECT src = sourceRect ? *sourceRect : whole;
  RECT dst = destinationRect ? *destinationRect : RECT{0, 0, draw->width, draw->height};
  // A rectangle must lie inside the surface and be non-empty: on a 10x10 surface {0,0,0,10} fails
  // and {0,0,10,10} passes.
  auto inside = [](const RECT& r, const RenderTargetView& v) {
    return r.left >= 0 && r.top >= 0 && r.right <= v.width && r.bottom <= v.height && r.left < r.right &&
           r.top < r.bottom;
  };
  if (!inside(src, *read) || !inside(dst, *draw)) return RESULT_INVALID_CALL;
  if (lost_) return D3DERR_DEVICELOST;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  cache_->BindReadFramebuffer(read->framebuffer);
  cache_->BindDrawFramebuffer(draw->framebuffer);
  cache_->SetAlphaWrite(draw->format != D3DFMT_X8R8G8B8);
  gl_.BlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, dst.top, dst.right, dst.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  // Restores the current target's framebuffer and settings after the blit.
  BindTarget(*renderTarget_->Target());
  return D3D_OK;
}

uint64_t GlDevice::ShadowBytes() const {
  uint64_t bytes = 0;
  // Sums each live texture's shadow capacity rather than its size.
  for (const GlTexture* texture : liveTextures_) bytes += texture->ShadowBytes();
  return bytes;
}

void GlDevice::Register(GlTexture* texture) {
  liveTextures_.insert(texture);
  // Default-pool textures are counted because Reset refuses while any remain.
  if (texture->Desc().Pool == D3DPOOL_DEFAULT) ++defaultPoolTextures_;
}

void GlDevice::Unregister(GlTexture* texture) {
  liveTextures_.erase(texture);
  if (texture->Desc().Pool == D3DPOOL_DEFAULT) --defaultPoolTextures_;
  // Bindings hold no reference: a texture that goes is unbound, and a target that
  // goes leaves the back buffer as the target.
  for (GlTexture*& bound : textures_)
    if (bound == texture) bound = nullptr;
  if (renderTarget_ == texture->LevelSurface()) {
    renderTarget_ = &backBuffer_;
    if (MakeCurrent()) BindTarget(backBuffer_.view);
  }
}

uint32_t BackBuffer::AddRef() {
  // Each outside reference also holds the device, so the device lives at least as long as any
  // reference to its back buffer.
  ++outsideReferences;
  return device_.AddRef();
}

uint32_t BackBuffer::Release() {
  --outsideReferences;
  return device_.Release();
}

}  // namespace velmora::platform::d3d9::detail
