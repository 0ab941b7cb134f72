/*
 * Drives one Direct3D 9 device on the window. Init makes it and fetches the back buffer; each
 * frame, RenderStart opens a scene that RenderEnd closes and presents. A present that reports a
 * lost device sets lost_, and every following RenderStart polls the device until it may be reset.
 * DeviceReset then releases the back buffer, runs each owner's lost callback, resets with the kept
 * present parameters, and runs the reset callbacks. ChangeDisplayMode rewrites those parameters
 * and goes through the same reset, and every failure leaves its text in lastError_ through Fail.
 */
#include "classes/graphics/win32/cdxrenderer.h"

#include <cstring>

#include "classes/graphics/screenchanges.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/graphics/win32/dxerror.h"
#include "platform/sleep/sleep.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace d3d = platform::d3d9;
namespace {

constexpr const char* kUnit = "classes/graphics/win32/cdxrenderer";
// Both tries are multithreaded and differ only in vertex processing, so Init can fall back from
// hardware to software with the same parameters.
constexpr uint32_t kHardwareProcessing = d3d::CREATE_HARDWARE_VERTEXPROCESSING | d3d::CREATE_MULTITHREADED;
constexpr uint32_t kSoftwareProcessing = d3d::CREATE_SOFTWARE_VERTEXPROCESSING | d3d::CREATE_MULTITHREADED;

// Runs the callbacks of a copy of the map: a reset callback registers its pair again.
void RunAll(std::map<const void*, CDxRenderer::DeviceCallback> callbacks) {
  for (auto& [owner, callback] : callbacks)
    if (callback) callback();
}

}  // namespace

CDxRenderer::~CDxRenderer() {
  Release();
}

void CDxRenderer::Fail(int32_t line, const char* function, d3d::Result result) {
  lastError_ = FormatDxError(kUnit, line, function, result);
}

// Children go before the device, and the device before the entry object. Each pointer is nulled,
// so a second Release, as Init and the destructor make, does nothing.
void CDxRenderer::Release() {
  if (drawnEvent_) drawnEvent_->Release();
  drawnEvent_ = nullptr;
  if (backBuffer_) backBuffer_->Release();
  if (device_) device_->Release();
  if (direct3D_) direct3D_->Release();
  backBuffer_ = nullptr;
  device_ = nullptr;
  direct3D_ = nullptr;
}

bool CDxRenderer::Init(platform::WindowHandle window) {
  // Init may run again: the previous device goes first. Here, as in the other results, true means
  // failure.
  Release();
  window_ = window;
  direct3D_ = d3d::Direct3DCreate9(d3d::SDK_VERSION);
  if (!direct3D_) {
    lastError_ = "Failure Direct3DCreate9 Function.";
    return true;
  }
  d3d::D3DDISPLAYMODE mode;
  direct3D_->GetAdapterDisplayMode(d3d::ADAPTER_DEFAULT, &mode);
  // Both formats start as the desktop's current one, which a later windowed ChangeDisplayMode
  // reuses.
  fullscreenFormat_ = windowedFormat_ = mode.Format;

  platform::WindowRect client = platform::GetClientRect(window);
  presentParameters_ = d3d::D3DPRESENT_PARAMETERS();
  // Client rects start at 0, so right and bottom are the width and height: a 1024x768 client gives
  // a 1024x768 back buffer.
  presentParameters_.BackBufferWidth = static_cast<uint32_t>(client.right);
  presentParameters_.BackBufferHeight = static_cast<uint32_t>(client.bottom);
  presentParameters_.BackBufferFormat = mode.Format;
  presentParameters_.BackBufferCount = 1;
  presentParameters_.SwapEffect = d3d::D3DSWAPEFFECT_DISCARD;
  presentParameters_.hDeviceWindow = window;
  presentParameters_.Windowed = 1;
  presentParameters_.Flags = d3d::D3DPRESENTFLAG_VIDEO;
  presentParameters_.PresentationInterval = d3d::D3DPRESENT_INTERVAL_ONE;

  d3d::Result result = direct3D_->CreateDevice(d3d::ADAPTER_DEFAULT, d3d::D3DDEVTYPE_HAL, window,
                                               kHardwareProcessing, &presentParameters_, &device_);
  if (d3d::Failed(result))
    result = direct3D_->CreateDevice(d3d::ADAPTER_DEFAULT, d3d::D3DDEVTYPE_HAL, window, kSoftwareProcessing,
                                     &presentParameters_, &device_);
  if (d3d::Failed(result)) {
    Fail(__LINE__, "velmora::CDxRenderer::Init", result);
    return true;
  }
  // Kept so that SetRenderTarget(nullptr) can return drawing to the back buffer after a texture.
  device_->GetRenderTarget(0, &backBuffer_);
  return false;
}

void CDxRenderer::RenderStart() {
  if (!device_) return;
  if (lost_) {
    d3d::Result result = device_->TestCooperativeLevel();
    // Only the not-reset answer lets a reset be tried; any other answer keeps this frame from
    // beginning.
    if (result != d3d::D3DERR_DEVICENOTRESET) {
      Fail(__LINE__, "velmora::CDxRenderer::RenderStart", result);
      // While the device is lost every frame is drawn: each asks whether it can be reset.
      MarkScreenChanged();
      return;
    }
    // A failed reset keeps lost_ set and asks for another frame, so the next RenderStart tries
    // again.
    if (DeviceReset())
      MarkScreenChanged();
    else
      lost_ = false;
  }
  // A full-screen device whose window is not in front begins no scene. RenderEnd makes the same
  // test, so EndScene and Present happen only after a BeginScene.
  if (!presentParameters_.Windowed && platform::GetForegroundWindow() != window_) return;
  device_->BeginScene();
}

void CDxRenderer::RenderEnd() {
  if (!device_ || lost_) return;
  if (!presentParameters_.Windowed && platform::GetForegroundWindow() != window_) return;
  device_->EndScene();
  d3d::Result result = device_->Present(nullptr, nullptr, nullptr, nullptr);
  if (d3d::Failed(result)) {
    Fail(__LINE__, "velmora::CDxRenderer::RenderEnd", result);
    // Only device loss is remembered; other present failures leave just their text.
    if (result == d3d::D3DERR_DEVICELOST) {
      lost_ = true;
      MarkScreenChanged();
    }
  }
}

void CDxRenderer::FinishDrawing() {
  if (!device_ || lost_) return;
  // The event query is made once and kept. If it cannot be made, the method returns without
  // waiting.
  if (!drawnEvent_ && d3d::Failed(device_->CreateQuery(d3d::D3DQUERYTYPE_EVENT, &drawnEvent_))) {
    drawnEvent_ = nullptr;
    return;
  }
  if (d3d::Failed(drawnEvent_->Issue(d3d::D3DISSUE_END))) return;
  // The device draws on its own meanwhile; a millisecond is little beside what a frame
  // that waits for it has queued.
  while (drawnEvent_->GetData(nullptr, 0, d3d::D3DGETDATA_FLUSH) == d3d::S_FALSE) platform::SleepFor(1);
}

void CDxRenderer::Clear() {
  // The back buffer becomes the target first, so the clear always blanks the screen's picture
  // rather than a texture drawn into last.
  SetRenderTarget(nullptr);
  if (device_) device_->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
}

int32_t CDxRenderer::GetWidth() const {
  return static_cast<int32_t>(presentParameters_.BackBufferWidth);
}

int32_t CDxRenderer::GetHeight() const {
  return static_cast<int32_t>(presentParameters_.BackBufferHeight);
}

void CDxRenderer::SetRenderTarget(ISurface* target) {
  renderTarget_ = target;
  if (!device_) return;
  if (!target) {
    if (backBuffer_) device_->SetRenderTarget(0, backBuffer_);
    return;
  }
  auto* surface = dynamic_cast<CDxSurface*>(target);
  if (surface && surface->GetSurface()) device_->SetRenderTarget(0, surface->GetSurface());
}

void CDxRenderer::Capture(ISurface* destination) {
  if (!device_ || !destination) return;
  // The system-memory copy must have the back buffer's format, which depends on the mode.
  d3d::D3DFORMAT format = presentParameters_.Windowed ? windowedFormat_ : fullscreenFormat_;
  int32_t width = GetWidth();
  int32_t height = GetHeight();
  // Each step is checked: a lost device gives no picture, and the copy must not read
  // a surface that was never made.
  d3d::Surface* copy = nullptr;
  d3d::Result result =
      device_->CreateOffscreenPlainSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                           format, d3d::D3DPOOL_SYSTEMMEM, &copy, nullptr);
  if (d3d::Failed(result)) {
    Fail(__LINE__, "velmora::CDxRenderer::Capture", result);
    return;
  }
  // Without a back buffer, as after a failed reset, the copy is refused as an invalid call.
  result = backBuffer_ ? device_->GetRenderTargetData(backBuffer_, copy) : d3d::RESULT_INVALID_CALL;
  d3d::D3DLOCKED_RECT locked;
  if (!d3d::Failed(result)) result = copy->LockRect(&locked, nullptr, 0);
  if (d3d::Failed(result)) {
    Fail(__LINE__, "velmora::CDxRenderer::Capture", result);
    copy->Release();
    return;
  }
  // Init answers false on success. A destination that refuses the size gets nothing, but the copy
  // is still unlocked and released.
  if (!destination->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0)) {
    destination->Lock();
    // Rows are read at the locked pitch, which may exceed width times 4. For an 800-wide picture,
    // 3200 bytes are copied from pBits plus y times Pitch, and rows the destination does not give
    // are skipped.
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = destination->GetRow(y);
      if (row)
        std::memcpy(row, static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    static_cast<size_t>(width) * 4);
    }
    destination->Unlock();
  }
  copy->UnlockRect();
  copy->Release();
}

bool CDxRenderer::DeviceReset() {
  if (!device_) return true;
  // Direct3D 9 refuses a reset while default-pool references are held, so the back buffer and the
  // owners' default-pool textures go first.
  if (backBuffer_) backBuffer_->Release();
  backBuffer_ = nullptr;
  RunAll(lostCallbacks_);
  d3d::Result result = device_->Reset(&presentParameters_);
  if (d3d::Failed(result)) {
    Fail(__LINE__, "velmora::CDxRenderer::DeviceReset", result);
    // On failure the back buffer stays null and no reset callback runs, so the owners stay
    // released until a later reset succeeds.
    return true;
  }
  device_->GetRenderTarget(0, &backBuffer_);
  RunAll(resetCallbacks_);
  return false;
}

bool CDxRenderer::ChangeDisplayMode(platform::WindowHandle window, ISurface::PIXEL_BITS pixelBits,
                                    bool windowed) {
  // Only the full-screen format follows pixelBits; windowed mode keeps the desktop format and
  // ignores pixelBits.
  if (!windowed) {
    switch (pixelBits) {
      case ISurface::PIXEL_A8:
        fullscreenFormat_ = d3d::D3DFMT_A8;
        break;
      case ISurface::PIXEL_X8R8G8B8:
        fullscreenFormat_ = d3d::D3DFMT_X8R8G8B8;
        break;
      case ISurface::PIXEL_A8R8G8B8:
        fullscreenFormat_ = d3d::D3DFMT_A8R8G8B8;
        break;
      default:
        lastError_ = "Unsupported Pixed Format.";
        return true;
    }
  }
  window_ = window;
  platform::WindowRect client = platform::GetClientRect(window);
  presentParameters_.BackBufferWidth = static_cast<uint32_t>(client.right);
  presentParameters_.BackBufferHeight = static_cast<uint32_t>(client.bottom);
  presentParameters_.hDeviceWindow = window;
  presentParameters_.Windowed = windowed ? 1 : 0;
  presentParameters_.BackBufferFormat = windowed ? windowedFormat_ : fullscreenFormat_;
  return DeviceReset();
}

void CDxRenderer::AddDeviceCallbacks(const void* owner, DeviceCallback lost, DeviceCallback reset) {
  // Keyed by owner, so re-registering overwrites both callbacks; a surface whose reset callback
  // re-runs Init registers again without growing the maps.
  lostCallbacks_[owner] = std::move(lost);
  resetCallbacks_[owner] = std::move(reset);
}

void CDxRenderer::RemoveDeviceCallbacks(const void* owner) {
  lostCallbacks_.erase(owner);
  resetCallbacks_.erase(owner);
}

}  // namespace velmora
