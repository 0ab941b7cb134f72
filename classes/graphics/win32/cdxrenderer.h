// The hardware back-end: one device of platform/d3d9 on the game window. Begins and
// presents one scene per frame, draws into the back buffer or into a render-target
// surface, captures the back buffer, survives the loss of the device and re-creates
// the back buffer when the window's size changes.
//
// Surfaces that live in the device's default pool register a pair of callbacks: the
// first runs before every reset (they release their textures), the second after a
// successful one (they make them again). Failures leave their text in GetLastError and
// are reported only through the results.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "classes/graphics/igraphicrenderer.h"
#include "platform/d3d9/d3d9.h"

namespace velmora {

class CDxRenderer : public IGraphicRenderer {
 public:
  using DeviceCallback = std::function<void()>;

  CDxRenderer() = default;
  ~CDxRenderer() override;
  CDxRenderer(const CDxRenderer&) = delete;
  CDxRenderer& operator=(const CDxRenderer&) = delete;

  // Makes the device on the window: hardware vertex processing first, then software.
  bool Init(platform::WindowHandle window) override;
  // Resets a lost device once it allows it, then begins the scene.
  void RenderStart() override;
  // Ends the scene and presents it; a lost device is remembered for the next frame.
  void RenderEnd() override;
  // Draws into the back buffer again and clears it to black.
  void Clear() override;
  // The back buffer's size.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  ISurface* GetRenderTarget() override { return renderTarget_; }
  // Null: the back buffer. A Direct3D surface: its texture. Any other surface is only
  // remembered.
  void SetRenderTarget(ISurface* target) override;
  // The back buffer into the destination (PIXEL_BITS 1, the back buffer's size). A
  // device that cannot give its picture (a lost one) leaves the destination as it was.
  void Capture(ISurface* destination) override;
  // Waits until the device has done the draws asked for so far.
  void FinishDrawing() override;

  // Runs the lost callbacks, resets the device with the kept parameters, fetches the
  // back buffer and runs the reset callbacks. True on failure.
  virtual bool DeviceReset();
  // A new back buffer for the window's client size and mode. True on failure.
  virtual bool ChangeDisplayMode(platform::WindowHandle window, ISurface::PIXEL_BITS pixelBits,
                                 bool windowed);
  // One pair per owner: a second call replaces the first.
  virtual void AddDeviceCallbacks(const void* owner, DeviceCallback lost, DeviceCallback reset);
  // Forgets the owner's pair, so that no callback reaches an owner that has gone.
  virtual void RemoveDeviceCallbacks(const void* owner);
  bool HasDeviceCallbacks(const void* owner) const { return lostCallbacks_.count(owner) != 0; }
  // Not add-referenced; null before Init.
  virtual platform::d3d9::Device* GetDevice() const { return device_; }
  // Releases the back buffer, the device and the entry object.
  virtual void Release();

  const std::string& GetLastError() const { return lastError_; }
  bool IsLost() const { return lost_; }

 private:
  void Fail(int32_t line, const char* function, platform::d3d9::Result result);

  std::string lastError_;
  ISurface* renderTarget_ = nullptr;
  platform::d3d9::Direct3D* direct3D_ = nullptr;
  platform::d3d9::Device* device_ = nullptr;
  platform::d3d9::Surface* backBuffer_ = nullptr;
  // Tells when the draws asked for are done (FinishDrawing); made at its first use.
  platform::d3d9::Query* drawnEvent_ = nullptr;
  platform::d3d9::D3DPRESENT_PARAMETERS presentParameters_;
  platform::WindowHandle window_ = nullptr;
  platform::d3d9::D3DFORMAT fullscreenFormat_ = platform::d3d9::D3DFMT_X8R8G8B8;
  platform::d3d9::D3DFORMAT windowedFormat_ = platform::d3d9::D3DFMT_X8R8G8B8;
  bool lost_ = false;
  std::map<const void*, DeviceCallback> lostCallbacks_;
  std::map<const void*, DeviceCallback> resetCallbacks_;
};

}  // namespace velmora
