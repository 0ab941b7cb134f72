// The hardware renderer over the GL device: one frame of eight full-screen layers with
// per-pixel alpha beside the same frame drawn by the software layers, and the upload of
// a 1280 x 720 picture into a texture beside a memcpy of the same bytes.
//
// Without a GPU the device runs on Mesa's llvmpipe, a software rasteriser on the
// processor's cores: the GL figures then say what the GL path costs on such a machine,
// not what a graphics card would do, which is far faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "classes/geometry/cmatrix2d.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxlayer.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/layer/clayer.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/window_system.h"

namespace {

using namespace velmora;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kLayers = 8;

intptr_t PassOn(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// A window with a GL device, made once for every benchmark here.
struct Screen {
  platform::WindowHandle window = nullptr;
  std::shared_ptr<CDxRenderer> renderer;

  Screen() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (platform::InitializeWindowSystem()) return;
    platform::RegisterWindowClass("Bench", &PassOn, nullptr);
    window = platform::CreateNativeWindow("Bench", "bench", platform::WS_POPUP, 0, 0, kWidth, kHeight,
                                          nullptr, nullptr);
    renderer = std::make_shared<CDxRenderer>();
    if (!window || renderer->Init(window)) renderer.reset();
  }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// A picture with soft alpha everywhere, so that every pixel is blended.
void Paint(ISurface& surface, int seed) {
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(surface.GetRow(y));
    for (int32_t x = 0; x < surface.GetWidth(); ++x)
      row[x] = static_cast<uint32_t>(64 + (x + y + seed * 16) % 160) << 24 |
               static_cast<uint32_t>((x * 3 + seed * 40) & 0xFF) << 16 |
               static_cast<uint32_t>((y + seed) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
  }
  surface.Unlock();
}

template <class MakeSurface, class MakeLayer>
std::vector<std::shared_ptr<ILayer>> MakeLayers(MakeSurface makeSurface, MakeLayer makeLayer) {
  std::vector<std::shared_ptr<ILayer>> layers;
  for (int i = 0; i < kLayers; ++i) {
    std::shared_ptr<ISurface> picture = makeSurface();
    picture->Init(kWidth, kHeight, ISurface::PIXEL_A8R8G8B8, 0);
    Paint(*picture, i);
    std::shared_ptr<ILayer> layer = makeLayer();
    layer->SetSurface(picture);
    layers.push_back(layer);
  }
  return layers;
}

struct SoftwareFrame {
  std::shared_ptr<CNullRenderer> renderer = std::make_shared<CNullRenderer>();
  CSurface target;
  std::vector<std::shared_ptr<ILayer>> layers;

  SoftwareFrame() {
    target.Init(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 0);
    renderer->SetRenderTarget(&target);
    layers = MakeLayers([] { return std::make_shared<CSurface>(); },
                        [&] { return std::make_shared<CLayer>(renderer); });
  }
  void Draw() {
    target.Clear();
    for (auto& layer : layers) layer->Draw(CMatrix2D(), 255.0f);
  }
};

void BM_Baseline_SoftwareFrameOfEightLayers(benchmark::State& state) {
  SoftwareFrame frame;
  for (auto _ : state) {
    frame.Draw();
    benchmark::DoNotOptimize(frame.target.GetRow(0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_SoftwareFrameOfEightLayers)->Unit(benchmark::kMillisecond);

void BM_HardwareFrameOfEightLayers(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.renderer) {
    state.SkipWithError("no GL device");
    return;
  }
  auto layers = MakeLayers([&] { return std::make_shared<CDxSurface>(screen.renderer); },
                           [&] { return std::make_shared<CDxLayer>(screen.renderer); });
  // The software frame of the same scene, timed in this run for the ratio.
  SoftwareFrame software;
  auto start = std::chrono::steady_clock::now();
  constexpr int kSoftwareFrames = 10;
  for (int i = 0; i < kSoftwareFrames; ++i) software.Draw();
  double softwareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double hardwareSeconds = 0;
  for (auto _ : state) {
    auto frameStart = std::chrono::steady_clock::now();
    screen.renderer->RenderStart();
    screen.renderer->Clear();
    for (auto& layer : layers) layer->Draw(CMatrix2D(), 255.0f);
    screen.renderer->RenderEnd();
    platform::d3d9::testing::WaitForIdle(screen.renderer->GetDevice());
    hardwareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["software_over_gl"] =
      (softwareSeconds / kSoftwareFrames) / (hardwareSeconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HardwareFrameOfEightLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<uint8_t>& PictureBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
    return b;
  }();
  return bytes;
}

void BM_Baseline_MemcpyOfAPicture(benchmark::State& state) {
  std::vector<uint8_t> copy(PictureBytes().size());
  for (auto _ : state) {
    std::memcpy(copy.data(), PictureBytes().data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copy.size()));
}
BENCHMARK(BM_Baseline_MemcpyOfAPicture);

// Lock, copy the rows in, unlock (the upload), and wait for the GPU to take them.
void BM_TextureUploadOfAPicture(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.renderer) {
    state.SkipWithError("no GL device");
    return;
  }
  CDxSurface surface(screen.renderer);
  surface.Init(kWidth, kHeight, ISurface::PIXEL_A8R8G8B8, 0);
  const uint8_t* source = PictureBytes().data();
  for (auto _ : state) {
    surface.Lock();
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(surface.GetRow(y), source + static_cast<size_t>(y) * kWidth * 4,
                  static_cast<size_t>(kWidth) * 4);
    surface.Unlock();
    platform::d3d9::testing::WaitForIdle(screen.renderer->GetDevice());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PictureBytes().size()));
}
BENCHMARK(BM_TextureUploadOfAPicture)->UseRealTime();

}  // namespace
