// The objects behind the device interfaces: the GL device, its textures and its
// surfaces. Internal to the device.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3d9/fixed_function_program.h"
#include "platform/d3d9/gl_functions.h"
#include "platform/d3d9/gl_state_cache.h"
#include "platform/d3d9/pipeline_state.h"

namespace velmora::platform::d3d9::detail {

template <class Interface>
class RefCounted : public Interface {
 public:
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  uint32_t references_ = 1;
};

class GlDevice;

// Something the device draws into: the back buffer or a render-target texture.
struct RenderTargetView {
  GLuint framebuffer = 0;
  int32_t width = 0;
  int32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

// Bytes per pixel of a format; 0 for a format this device does not know.
int32_t BytesPerPixel(D3DFORMAT format);
// Rows aligned to 4 bytes plus the test padding.
int32_t PitchFor(int32_t width, D3DFORMAT format);
void SetPitchPadding(int32_t bytes);

class SurfaceBase : public Surface {
 public:
  Result GetDesc(D3DSURFACE_DESC* desc) override;
  // Null unless the device can draw into the surface.
  virtual const RenderTargetView* Target() const { return nullptr; }
  // System-memory pixels; null for surfaces in GPU memory.
  virtual uint8_t* MemoryBits() { return nullptr; }
  virtual int32_t MemoryPitch() const { return 0; }
  virtual GlDevice* Owner() const = 0;

 protected:
  D3DSURFACE_DESC desc_;
};

class GlTexture final : public RefCounted<Texture> {
 public:
  // Level 0 as a surface; its references are the texture's.
  class Level final : public SurfaceBase {
   public:
    explicit Level(GlTexture& texture) : texture_(texture) {}
    uint32_t AddRef() override { return texture_.AddRef(); }
    uint32_t Release() override { return texture_.Release(); }
    Result LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override {
      return texture_.LockRect(0, locked, rect, flags);
    }
    Result UnlockRect() override { return texture_.UnlockRect(0); }
    const RenderTargetView* Target() const override;
    GlDevice* Owner() const override { return texture_.device_; }
    void Describe(const D3DSURFACE_DESC& desc) { desc_ = desc; }

   private:
    GlTexture& texture_;
  };

  GlTexture(GlDevice& device, const D3DSURFACE_DESC& desc);
  ~GlTexture() override;
  // Makes the GL objects; true on failure.
  bool Create();

  Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
  Result GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
  Result LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
  Result UnlockRect(uint32_t level) override;

  GLuint Id() const { return texture_; }
  Level* LevelSurface() { return &level_; }
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  const RenderTargetView* Target() const { return target_.framebuffer ? &target_ : nullptr; }
  // The device's content was lost: the GPU copy becomes undefined, a managed
  // texture's pixels wait in its shadow.
  void Discard();
  // After a reset: the shadow goes to the GPU again.
  void Restore();
  size_t ShadowBytes() const { return shadow_.capacity(); }

 private:
  void Upload(const RECT& rect);
  // The GPU copy into the shadow.
  void ReadBack();
  // Once the GPU holds the pixels again, the shadow goes.
  void DropShadow();

  GlDevice* device_;
  D3DSURFACE_DESC desc_;
  Level level_;
  GLuint texture_ = 0;
  RenderTargetView target_;
  // The pixels of a managed texture in system memory, only while it is locked or the
  // device is lost: a picture costs its GPU copy alone the rest of the time.
  std::vector<uint8_t> shadow_;
  // The GPU copy holds the texture's pixels (false until the first upload, and from a
  // loss to the upload after it).
  bool uploaded_ = false;
  int32_t pitch_ = 0;
  bool locked_ = false;
  RECT lockedRect_;
  bool stale_ = false;
};

// A surface in system memory (the destination of GetRenderTargetData).
class MemorySurface final : public RefCounted<SurfaceBase> {
 public:
  MemorySurface(GlDevice& device, const D3DSURFACE_DESC& desc);
  ~MemorySurface() override;
  Result LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) override;
  Result UnlockRect() override;
  uint8_t* MemoryBits() override { return bits_.data(); }
  int32_t MemoryPitch() const override { return pitch_; }
  GlDevice* Owner() const override { return device_; }

 private:
  GlDevice* device_;
  std::vector<uint8_t> bits_;
  int32_t pitch_ = 0;
  bool locked_ = false;
};

// The back buffer: owned by the device; outside references keep the device alive and
// forbid a reset.
class BackBuffer final : public SurfaceBase {
 public:
  explicit BackBuffer(GlDevice& device) : device_(device) {}
  uint32_t AddRef() override;
  uint32_t Release() override;
  Result LockRect(D3DLOCKED_RECT*, const RECT*, uint32_t) override { return RESULT_INVALID_CALL; }
  Result UnlockRect() override { return RESULT_INVALID_CALL; }
  const RenderTargetView* Target() const override { return &view; }
  GlDevice* Owner() const override { return &device_; }
  void Describe(const D3DSURFACE_DESC& desc) { desc_ = desc; }

  RenderTargetView view;
  GLuint texture = 0;
  uint32_t outsideReferences = 0;

 private:
  GlDevice& device_;
};

// A vertex as the device's one buffer holds it: the two-texture layout of the
// flexible formats (a one-texture vertex gets a second coordinate pair of zeros).
struct BatchVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u0, v0, u1, v1;
};

// A run of triangles of the scene's buffer drawn in one pipeline state.
struct BatchDraw {
  FixedFunctionPrograms::Program* program;
  std::array<GLuint, STAGE_COUNT> textures;
  // Per stage with a texture: wrap s, wrap t, magnification and minification filter.
  std::array<std::array<GLint, 4>, STAGE_COUNT> samplers;
  bool blend;
  GLenum blendSource;
  GLenum blendDestination;
  GLenum cull;
  uint32_t textureFactor;
  GLint first;
  GLsizei count;

  bool SameState(const BatchDraw& other) const;
};

// An event query: a GL fence set after the draws gathered so far.
class GlQuery final : public RefCounted<Query> {
 public:
  explicit GlQuery(GlDevice& device);
  ~GlQuery() override;
  Result Issue(uint32_t flags) override;
  Result GetData(void* data, uint32_t size, uint32_t flags) override;

 private:
  void DeleteFence();

  GlDevice* device_;
  GLsync fence_ = nullptr;
};

class GlDevice final : public RefCounted<Device> {
 public:
  GlDevice(SDL_Window* window, SDL_GLContext context, WindowHandle windowHandle);
  ~GlDevice() override;
  // Loads GL, builds the shared vertex shader and the back buffer; true on failure.
  bool Initialize(const D3DPRESENT_PARAMETERS& parameters, bool powerOfTwo);

  Result TestCooperativeLevel() override;
  Result Reset(D3DPRESENT_PARAMETERS* parameters) override;
  Result Present(const RECT* source, const RECT* destination, WindowHandle window,
                 const void* dirty) override;
  Result BeginScene() override;
  Result EndScene() override;
  Result Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float z,
               uint32_t stencil) override;
  Result GetDeviceCaps(D3DCAPS9* caps) override;
  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                       D3DPOOL pool, Texture** texture, void* sharedHandle) override;
  Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                     Surface** surface, void* sharedHandle) override;
  Result GetRenderTarget(uint32_t index, Surface** surface) override;
  Result SetRenderTarget(uint32_t index, Surface* surface) override;
  Result GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
  Result StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                     const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) override;
  Result SetTexture(uint32_t stage, Texture* texture) override;
  Result GetTexture(uint32_t stage, Texture** texture) override;
  Result SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
  Result GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) override;
  Result SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) override;
  Result GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) override;
  Result SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) override;
  Result GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) override;
  Result SetVertexShader(void* shader) override;
  Result SetFVF(uint32_t fvf) override;
  Result GetFVF(uint32_t* fvf) override;
  Result DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
  Result CreateQuery(D3DQUERYTYPE type, Query** query) override;

  // For the textures, surfaces and queries.
  // Makes the context current; false when its window has gone (GL cannot be called).
  bool MakeCurrent();
  const GlFunctions& Gl() const { return gl_; }
  GlStateCache& Cache() { return *cache_; }
  bool IsLost() const { return lost_; }
  // Bytes of the live textures' shadows.
  uint64_t ShadowBytes() const;
  bool PowerOfTwo() const { return powerOfTwo_; }
  int32_t MaxTextureSize() const { return maxTextureSize_; }
  void Register(GlTexture* texture);
  void Unregister(GlTexture* texture);
  // Issues the draws the scene has gathered since the last flush: before anything that
  // changes or reads what they use (a texture's pixels, the target) or shows their
  // result.
  void FlushDraws();
  // Flushes when a gathered draw samples the texture (before its pixels change).
  void FlushDrawsUsing(GLuint texture);
  testing::DeviceStatistics& Statistics() { return statistics_; }
  size_t ProgramCount() const { return programs_ ? programs_->Count() : 0; }

  // For the test hooks.
  void Lose(int32_t pollsBeforeReset);
  bool keepPresentedFrames = false;
  testing::PresentedFrame lastPresentedFrame;

 private:
  bool CreateBackBuffer(const D3DPRESENT_PARAMETERS& parameters);
  void DestroyBackBuffer();
  // The back buffer's size and format from the parameters and the window.
  bool ResolveParameters(D3DPRESENT_PARAMETERS& parameters) const;
  void BindTarget(const RenderTargetView& view);
  void ClearTarget(const RenderTargetView& view, uint32_t color);
  void KeepPresentedFrame(int32_t width, int32_t height);

  SDL_Window* window_;
  Uint32 windowId_;
  SDL_GLContext context_;
  WindowHandle windowHandle_;
  GlFunctions gl_;
  std::unique_ptr<GlStateCache> cache_;
  std::unique_ptr<FixedFunctionPrograms> programs_;
  std::array<GLuint, STAGE_COUNT> samplers_{};
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  // The scene's draws, gathered so that their vertices go up in one buffer and runs of
  // draws in the same state become one GL draw.
  std::vector<BatchVertex> batchVertices_;
  std::vector<BatchDraw> batchDraws_;
  BackBuffer backBuffer_;
  D3DPRESENT_PARAMETERS parameters_;
  PipelineState state_;
  std::array<GlTexture*, STAGE_COUNT> textures_{};
  SurfaceBase* renderTarget_ = nullptr;
  std::set<GlTexture*> liveTextures_;
  int32_t defaultPoolTextures_ = 0;
  int32_t maxTextureSize_ = 0;
  bool powerOfTwo_ = false;
  bool inScene_ = false;
  bool lost_ = false;
  int32_t pollsBeforeReset_ = 0;
  testing::DeviceStatistics statistics_;
};

}  // namespace velmora::platform::d3d9::detail
