// The vocabulary of the Direct3D-9-like device: result codes, formats, pools, the
// render, texture-stage and sampler states with their values, and the records that
// device creation, locking and capabilities fill.
//
// Values that the engine's design fixes (formats, blend factors, result codes of a
// lost device, presentation and behaviour flags, the vertex layouts) keep those values;
// the rest are numbered here, since only this device reads them. Only what the
// renderer, its surfaces and its layers use is listed.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

namespace velmora::platform::d3d9 {

// A call's result: 0 for success, negative for failure.
using Result = int32_t;

constexpr Result D3D_OK = 0;
constexpr Result D3DERR_DEVICELOST = static_cast<Result>(0x88760868u);
constexpr Result D3DERR_DEVICENOTRESET = static_cast<Result>(0x88760869u);
// Failures of this device that the design does not name.
constexpr Result RESULT_INVALID_CALL = static_cast<Result>(0x88760900u);
constexpr Result RESULT_NOT_AVAILABLE = static_cast<Result>(0x88760901u);
constexpr Result RESULT_OUT_OF_MEMORY = static_cast<Result>(0x88760902u);

// Success that is not done yet: a query whose answer has not come.
constexpr Result S_FALSE = 1;

inline bool Failed(Result result) {
  return result < 0;
}

// Queries: only the event, which tells when the draws before it are done.
enum D3DQUERYTYPE : uint32_t { D3DQUERYTYPE_EVENT = 8 };
constexpr uint32_t D3DISSUE_END = 0x1;
constexpr uint32_t D3DGETDATA_FLUSH = 0x1;

// The version the caller was built for; any other is refused.
constexpr uint32_t SDK_VERSION = 32;

constexpr uint32_t ADAPTER_DEFAULT = 0;
enum DeviceType : uint32_t { D3DDEVTYPE_HAL = 1 };

// Behaviour flags of device creation.
constexpr uint32_t CREATE_MULTITHREADED = 0x04;
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_A8 = 28,
};

enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x01;

constexpr uint32_t D3DCLEAR_TARGET = 0x01;

// Presentation.
constexpr uint32_t D3DSWAPEFFECT_DISCARD = 1;
constexpr uint32_t D3DPRESENTFLAG_VIDEO = 0x10;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// Texture capabilities: textures must have power-of-two sides.
constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x02;

// Flexible vertex formats: pre-transformed position, a colour, one or two coordinate pairs.
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;

enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLEFAN = 1 };

// Render states.
enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ALPHABLENDENABLE,
  D3DRS_SRCBLEND,
  D3DRS_DESTBLEND,
  D3DRS_CULLMODE,
  D3DRS_TEXTUREFACTOR,
  RENDER_STATE_COUNT
};

enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Texture-stage states and their values.
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP,
  D3DTSS_COLORARG1,
  D3DTSS_COLORARG2,
  D3DTSS_ALPHAOP,
  D3DTSS_ALPHAARG1,
  D3DTSS_ALPHAARG2,
  TEXTURE_STAGE_STATE_COUNT
};

enum D3DTEXTUREOP : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_ADD = 5,
  D3DTOP_BLENDCURRENTALPHA = 6,
};

// Texture-stage arguments.
constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_CURRENT = 1;
constexpr uint32_t D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTA_TFACTOR = 3;

// Sampler states and their values.
enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU,
  D3DSAMP_ADDRESSV,
  D3DSAMP_MAGFILTER,
  D3DSAMP_MINFILTER,
  SAMPLER_STATE_COUNT
};

enum D3DTEXTUREADDRESS : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 2 };
enum D3DTEXTUREFILTERTYPE : uint32_t { D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

// Two texture stages and two samplers are all the layers use.
constexpr uint32_t STAGE_COUNT = 2;

struct D3DDISPLAYMODE {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t RefreshRate = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// The window and the back buffer of a device. The window is a window of the window
// layer (platform/window); width and height 0 take its client size.
struct D3DPRESENT_PARAMETERS {
  uint32_t BackBufferWidth = 0;
  uint32_t BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  uint32_t BackBufferCount = 0;
  uint32_t MultiSampleType = 0;
  uint32_t MultiSampleQuality = 0;
  uint32_t SwapEffect = 0;
  WindowHandle hDeviceWindow = nullptr;
  int32_t Windowed = 0;
  int32_t EnableAutoDepthStencil = 0;
  uint32_t AutoDepthStencilFormat = 0;
  uint32_t Flags = 0;
  uint32_t FullScreen_RefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;
};

// What a device offers beyond the basics.
struct D3DCAPS9 {
  uint32_t TextureCaps = 0;
  uint32_t MaxTextureWidth = 0;
  uint32_t MaxTextureHeight = 0;
};

struct D3DLOCKED_RECT {
  int32_t Pitch = 0;
  void* pBits = nullptr;
};

// Right and bottom are exclusive.
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  uint32_t Usage = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
};

}  // namespace velmora::platform::d3d9
