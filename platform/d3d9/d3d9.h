// The hardware device: stands in for the part of Direct3D 9 that the hardware
// renderer, its texture surfaces and its layers call, over OpenGL 3.3 (core profile)
// in a context that SDL makes on a window of the window layer.
//
// Offers one device per window with a back buffer kept in a framebuffer object and
// shown by Present with a vertical flip (stretched when the window's drawable size
// differs, swap interval 1 for "interval one"); TestCooperativeLevel and Reset, which is
// refused while default-pool textures or outside references to the back buffer live;
// textures of one level in the 8-bit alpha, X8R8G8B8 and A8R8G8B8 formats (GL swizzles
// and BGRA uploads), locked through a system-memory shadow; render-target textures;
// event queries, which tell when the draws asked for are done;
// system-memory surfaces filled by GetRenderTargetData; StretchRect between render
// targets; and the fixed-function pipeline the layers use: the render, texture-stage
// and sampler states of d3d9_types.h with the defaults of the original device, drawn
// from pre-transformed triangle fans whose pixel centres sit on whole coordinates (a
// vertex at x lands at x + 0.5 in GL) by a small shader program made for each setup of
// the texture stages. A scene's draws are gathered: their vertices go to the GPU in
// one buffer when the scene ends (or before anything that changes or reads what they
// use), and a run of draws in one state is one GL draw. The device shadows the GL state
// it set and changes GL only where that differs; it never reads GL state back while
// drawing.
//
// Objects are reference counted: AddRef and Release, the last Release deletes. A texture
// keeps its device alive, and a texture's level surface keeps its texture alive. The
// device's own bindings (textures of the stages, the render target) hold no reference:
// a texture released while bound is unbound, and a render target released while set
// leaves the back buffer as the target.
//
// Does not: exclusive full-screen modes (Windowed must be true), depth or stencil
// buffers, multisampling, more than one back buffer, mipmaps (one level only), vertex
// buffers, shaders of the caller, perspective (rhw is taken as 1), clearing
// rectangles (the whole target is cleared), or losing the device by itself (nothing on
// this platform takes the display away; d3d9_testing.h can lose it). Both vertex
// processing kinds make the same device.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"
#include "platform/window/window_types.h"

namespace velmora::platform::d3d9 {

class Unknown {
 public:
  virtual uint32_t AddRef() = 0;
  // Returns the references left; the object is gone at 0.
  virtual uint32_t Release() = 0;

 protected:
  virtual ~Unknown() = default;
};

// A rectangle of pixels: a texture's level, a system-memory surface or the back buffer.
class Surface : public Unknown {
 public:
  virtual Result GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Rows top-down; the pitch may be wider than the row. Only managed textures' levels and
  // system-memory surfaces lock.
  virtual Result LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
};

class Texture : public Unknown {
 public:
  // The one level (0); the surface holds a reference.
  virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
  virtual Result GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) = 0;
  // A managed texture's pixels through its shadow; the rows written reach the GPU at
  // UnlockRect (or at the next Reset while the device is lost).
  virtual Result LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(uint32_t level) = 0;
};

// An event query: Issue (D3DISSUE_END) marks the draws asked for so far, and GetData
// answers D3D_OK once they are done, S_FALSE while they are not (with D3DGETDATA_FLUSH
// they are first sent on their way). It holds a reference to its device.
class Query : public Unknown {
 public:
  virtual Result Issue(uint32_t flags) = 0;
  // `data` and `size` must be null and 0: an event has no data.
  virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class Device : public Unknown {
 public:
  // D3D_OK, D3DERR_DEVICELOST while the device cannot be reset, D3DERR_DEVICENOTRESET
  // once it can.
  virtual Result TestCooperativeLevel() = 0;
  virtual Result Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  // Shows the back buffer in the device window; the four arguments must be null.
  virtual Result Present(const RECT* source, const RECT* destination, WindowHandle window,
                         const void* dirtyRegion) = 0;
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  // Clears the whole render target; rectangles are not supported (count must be 0).
  virtual Result Clear(uint32_t count, const RECT* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) = 0;
  virtual Result GetDeviceCaps(D3DCAPS9* caps) = 0;

  // levels must be 1; usage 0 or D3DUSAGE_RENDERTARGET (default pool only); the pool is
  // default or managed.
  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, Texture** texture, void* sharedHandle) = 0;
  // System memory only.
  virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                             Surface** surface, void* sharedHandle) = 0;

  // Index 0 only. GetRenderTarget adds a reference; SetRenderTarget takes the back
  // buffer or a render-target texture's level and sets the viewport to its size.
  virtual Result GetRenderTarget(uint32_t index, Surface** surface) = 0;
  virtual Result SetRenderTarget(uint32_t index, Surface* surface) = 0;
  // Copies a render target into a system-memory surface of its size and format.
  virtual Result GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
  // Copies between render targets, stretching with the filter; null rectangles take
  // the whole surface.
  virtual Result StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                             const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) = 0;

  virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
  virtual Result GetTexture(uint32_t stage, Texture** texture) = 0;
  virtual Result SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
  virtual Result GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) = 0;
  virtual Result SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) = 0;
  virtual Result GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) = 0;
  virtual Result SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) = 0;
  virtual Result GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) = 0;
  // Only null: the fixed-function pipeline.
  virtual Result SetVertexShader(void* shader) = 0;
  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE with D3DFVF_TEX1 or D3DFVF_TEX2.
  virtual Result SetFVF(uint32_t fvf) = 0;
  virtual Result GetFVF(uint32_t* fvf) = 0;
  // Triangle fans from client memory, inside a scene; the stride must be that of the FVF.
  virtual Result DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) = 0;
  // D3DQUERYTYPE_EVENT only.
  virtual Result CreateQuery(D3DQUERYTYPE type, Query** query) = 0;
};

class Direct3D : public Unknown {
 public:
  virtual Result GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) = 0;
  // The window is parameters->hDeviceWindow, or the focus window when that is null.
  virtual Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                              uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters, Device** device) = 0;
};

// Null when the version is not SDK_VERSION or the window system cannot start.
Direct3D* Direct3DCreate9(uint32_t sdkVersion);

// The symbolic name and a description of a result code.
const char* ErrorName(Result result);
const char* ErrorDescription(Result result);

}  // namespace velmora::platform::d3d9
