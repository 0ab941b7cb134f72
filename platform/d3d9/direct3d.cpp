// The entry object: display modes and device creation on a window of the window layer.
#include <SDL.h>

#include "platform/d3d9/gl_device.h"
#include "platform/window/sdl_window_access.h"
#include "platform/window/window_system.h"

namespace velmora::platform::d3d9 {
namespace detail {
namespace {

// Creations still to refuse: set by RefuseDeviceCreations and counted down by CreateDevice.
int32_t g_refusedCreations = 0;
bool g_powerOfTwo = false;

class GlDirect3D final : public RefCounted<Direct3D> {
 public:
  Result GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != ADAPTER_DEFAULT || !mode) return RESULT_INVALID_CALL;
    SDL_DisplayMode desktop;
    // Reports the desktop mode of SDL display 0, whichever window the caller uses; an SDL failure
    // gives RESULT_NOT_AVAILABLE.
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return RESULT_NOT_AVAILABLE;
    mode->Width = static_cast<uint32_t>(desktop.w);
    mode->Height = static_cast<uint32_t>(desktop.h);
    mode->RefreshRate = static_cast<uint32_t>(desktop.refresh_rate);
    // GL windows show 8 bits per channel; the fourth byte is not shown.
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }

  Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                      D3DPRESENT_PARAMETERS* parameters, Device** device) override {
    if (!device || !parameters) return RESULT_INVALID_CALL;
    *device = nullptr;
    // Exactly one processing flag must be set: 0x40 alone or 0x20 alone passes, while 0x60 or
    // neither is refused; CREATE_MULTITHREADED plays no part in the check.
    uint32_t processing =
        behaviorFlags & (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_SOFTWARE_VERTEXPROCESSING);
    if (adapter != ADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || processing == 0 ||
        processing == (CREATE_HARDWARE_VERTEXPROCESSING | CREATE_SOFTWARE_VERTEXPROCESSING))
      return RESULT_INVALID_CALL;
    // The device window wins over the focus window.
    WindowHandle window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* sdlWindow = GetSdlWindow(window);
    if (!sdlWindow) return RESULT_INVALID_CALL;
    // Refusals are spent only after the arguments and window pass, so invalid calls leave the
    // count unchanged.
    if (g_refusedCreations > 0) {
      --g_refusedCreations;
      return RESULT_NOT_AVAILABLE;
    }
    if (!(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL)) return RESULT_NOT_AVAILABLE;

    // Attributes are reset before asking for a 3.3 core, double-buffered context and again
    // afterwards, so no other context creation inherits these settings.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    SDL_GL_ResetAttributes();
    if (!context) return RESULT_NOT_AVAILABLE;

    // The caller's parameters stay unchanged; the device gets a copy that names the window
    // actually used.
    D3DPRESENT_PARAMETERS wanted = *parameters;
    wanted.hDeviceWindow = window;
    auto* created = new GlDevice(sdlWindow, context, window);
    // A true result from Initialize means failure: the reference from new is released and no
    // device is handed out.
    if (created->Initialize(wanted, g_powerOfTwo)) {
      created->Release();
      return RESULT_NOT_AVAILABLE;
    }
    *device = created;
    return D3D_OK;
  }
};

}  // namespace
}  // namespace detail

Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
  if (sdkVersion != SDK_VERSION) return nullptr;
  // Video is initialised through the window layer only when SDL has not done it yet; a true result
  // there yields null, as does a wrong SDK version.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && InitializeWindowSystem()) return nullptr;
  return new detail::GlDirect3D();
}

namespace testing {

void RefuseDeviceCreations(int32_t count) {
  detail::g_refusedCreations = count;
}

void SetPowerOfTwoRequired(bool required) {
  detail::g_powerOfTwo = required;
}

void SetLockPitchPadding(int32_t bytes) {
  detail::SetPitchPadding(bytes);
}

void LoseDevice(Device* device, int32_t pollsBeforeReset) {
  // Every testing hook casts to GlDevice, so the device must be one made by CreateDevice here.
  static_cast<detail::GlDevice*>(device)->Lose(pollsBeforeReset);
}

void WaitForIdle(Device* device) {
  auto* gl = static_cast<detail::GlDevice*>(device);
  if (gl->MakeCurrent()) gl->Gl().Finish();
}

DeviceStatistics GetStatistics(Device* device) {
  auto* glDevice = static_cast<detail::GlDevice*>(device);
  DeviceStatistics statistics = glDevice->Statistics();
  statistics.systemMemoryBytes = glDevice->ShadowBytes();
  return statistics;
}

void KeepPresentedFrames(Device* device, bool keep) {
  static_cast<detail::GlDevice*>(device)->keepPresentedFrames = keep;
}

PresentedFrame GetLastPresentedFrame(Device* device) {
  // Returned by value, so later Presents do not change the copy the caller holds.
  return static_cast<detail::GlDevice*>(device)->lastPresentedFrame;
}

}  // namespace testing
}  // namespace velmora::platform::d3d9
