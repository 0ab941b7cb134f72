// The stage's frame: the draw of a tree of 1000 static nodes without pictures (the
// walk alone) beside the same layers drawn from a flat list; a typical scene (a
// background, three characters with soft edges, a message window at opacity 200) in a
// 1024 x 576 window on the software and on the hardware renderer, each beside a memcpy
// of the frame; a frame of a rule wipe at 1280 x 720 beside a memcpy of the frame; and
// savess of a 1280 x 720 screen into a 160 x 120 thumbnail (resample, PNG, file)
// beside a memcpy of the captured screen.
//
// Without a GPU the hardware renderer runs on Mesa's llvmpipe, a software rasteriser:
// its figures then say what the GL path costs on such a machine.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/geometry/cmatrix2d.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "engine/stage/cstage.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/window_system.h"

namespace {

using namespace velmora;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
// The windows of the typical scene: SDL's offscreen desktop is 1024 x 768, and the
// software renderer refuses a window that does not fit.
constexpr int32_t kWindowWidth = 1024;
constexpr int32_t kWindowHeight = 576;

// A game folder of its own, made the current folder, with the settings of a 1280 x 720
// game; a stage without a window draws into a picture in memory.
class StageGame {
 public:
  StageGame(bool forceSoftware, int32_t width, int32_t height) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    std::ofstream("main.iet") << "; boot\n";
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
    CPackFile::s_defaultPackName = "none.pfs";
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    settings->Set("ini.Boot", std::string("main.iet"));
    settings->Set("ini.Width", width);
    settings->Set("ini.Height", height);
    settings->Set("ini.ForceSoftwareRender", forceSoftware);
  }
  ~StageGame() {
    CDynamicVariables::ReleaseInstance();
    CPackFile::s_defaultPackName = "root.pfs";
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

// A main window of the game size with its engine: the stage draws through the renderer
// chain, the hardware renderer first unless software rendering is forced.
class StageWindow {
 public:
  explicit StageWindow(bool forceSoftware) : game_(forceSoftware, kWindowWidth, kWindowHeight) {
    // Windows of SDL's offscreen driver unless another driver is asked for: the same
    // desktop everywhere, and a real GL context through Mesa's EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (platform::InitializeWindowSystem()) return;
    window_ = std::make_unique<CMainWindow>();
    if (window_->OnCreate(INT_MAX, INT_MAX, kWindowWidth, kWindowHeight, nullptr, "VelmoraBench", "",
                          platform::WS_POPUP, platform::SW_SHOWNORMAL, nullptr))
      window_.reset();
  }
  ~StageWindow() {
    window_.reset();
    CInput::Release();
    platform::ShutdownWindowSystem();
  }
  CStage* Stage() const { return window_ ? window_->GetEngine()->stage.get() : nullptr; }

 private:
  StageGame game_;
  std::unique_ptr<CMainWindow> window_;
};

// A picture of the stage's back-end filled by `pixel(x, y)`.
template <typename Pixel>
std::shared_ptr<ISurface> Picture(CStage& stage, int32_t width, int32_t height, Pixel pixel) {
  std::shared_ptr<ISurface> picture = stage.surfaceFactory->Create();
  picture->Init(width, height, ISurface::PIXEL_A8R8G8B8, 0);
  picture->Lock();
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(picture->GetRow(y));
    for (int32_t x = 0; x < width; ++x) row[x] = pixel(x, y);
  }
  picture->Unlock();
  return picture;
}

// An image layer of the stage's back-end showing the picture at (x, y), put into the
// back page of the tree at `path`.
std::shared_ptr<ILayer> AddLayer(CStage& stage, const std::string& path, std::shared_ptr<ISurface> picture,
                                 int32_t x, int32_t y) {
  std::shared_ptr<ILayer> layer = stage.layerFactory->Create();
  if (picture) layer->SetSurface(std::move(picture));
  layer->SetX(x);
  layer->SetY(y);
  stage.root->Insert(path, std::make_shared<CVelmoraLayer>(stage.surfaceManager, layer));
  return layer;
}

// A background, three characters as high as the screen and 3/8 of its width whose
// alpha falls off over 32 pixels at their sides and is 0 around their figure, and a
// message window at opacity 200, on the back page.
void AddTypicalScene(CStage& stage, uint32_t tint) {
  const int32_t width = stage.GetWidth(), height = stage.GetHeight();
  AddLayer(stage, "bg",
           Picture(stage, width, height,
                   [tint](int32_t x, int32_t y) {
                     return 0xFF000000u | tint | static_cast<uint32_t>((x ^ y) & 0x3F);
                   }),
           0, 0);
  const int32_t figureWidth = width * 3 / 8;
  for (int i = 0; i < 3; ++i) {
    const uint32_t colour = 0x204060u << i;
    auto figure = [colour, figureWidth](int32_t x, int32_t y) -> uint32_t {
      const int32_t edge = std::min(x, figureWidth - 1 - x);
      if (edge < 40 || y < 60) return 0;  // around the figure
      const uint32_t alpha = edge >= 72 ? 255u : static_cast<uint32_t>((edge - 40) * 8);
      return alpha << 24 | ((colour + static_cast<uint32_t>(y)) & 0xFFFFFFu);
    };
    AddLayer(stage, "chara.c" + std::to_string(i), Picture(stage, figureWidth, height, figure),
             width / 32 + i * width * 5 / 16, 0);
  }
  std::shared_ptr<ILayer> window =
      AddLayer(stage, "window",
               Picture(stage, width * 15 / 16, height / 3, [](int32_t, int32_t) { return 0xFF102040u; }),
               width / 32, height * 5 / 8);
  window->SetAlpha(200);
}

// Copies a frame's bytes: the baseline of the frames.
bench::Work FrameCopy(size_t bytes = kFrameBytes) {
  auto from = std::make_shared<std::vector<uint8_t>>(bytes, 1);
  auto to = std::make_shared<std::vector<uint8_t>>(bytes, 2);
  return [from, to] {
    std::memcpy(to->data(), from->data(), to->size());
    benchmark::DoNotOptimize(to->data());
  };
}

// The tree: 10 groups of 100 image layers without pictures, so that a frame is the
// walk alone; the baseline draws the same 1000 layers from a flat list.
void BM_StageDrawOf1000StaticNodes(benchmark::State& state) {
  StageGame game(true, kWidth, kHeight);
  CStage stage(nullptr);
  std::vector<std::shared_ptr<ILayer>> layers;
  for (int group = 0; group < 10; ++group)
    for (int node = 0; node < 100; ++node)
      layers.push_back(AddLayer(stage, "g" + std::to_string(group) + ".n" + std::to_string(node), nullptr,
                                node * 10, group * 60));
  stage.Flip();
  // The first frames clear the screen whatever the tree holds.
  for (int i = 0; i < 3; ++i) stage.Draw();
  const CMatrix2D identity;
  bench::RunBeside(
      state, [&] { stage.Draw(); },
      [&] {
        for (const auto& layer : layers) layer->Draw(identity, 255.0f);
      });
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(layers.size()));
}
BENCHMARK(BM_StageDrawOf1000StaticNodes)->Unit(benchmark::kMicrosecond);

void BM_TypicalSceneFrame(benchmark::State& state) {
  const bool software = state.range(0) != 0;
  StageWindow screen(software);
  CStage* stage = screen.Stage();
  if (!stage) {
    state.SkipWithError("no window");
    return;
  }
  auto hardware = std::dynamic_pointer_cast<CDxRenderer>(stage->renderer->GetActive());
  if (stage->fitScale != 1.0f) {
    state.SkipWithError("the window is not of the game's size");
    return;
  }
  if (software == (hardware != nullptr)) {
    state.SkipWithError(software ? "software rendering was not forced" : "no GL device");
    return;
  }
  AddTypicalScene(*stage, 0x303030u);
  stage->Flip();
  auto frame = [&] {
    stage->Draw();
    // The frame is done when the device has drawn it, not when its commands are queued.
    if (hardware) platform::d3d9::testing::WaitForIdle(hardware->GetDevice());
  };
  for (int i = 0; i < 3; ++i) frame();
  bench::RunBeside(state, frame, FrameCopy(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4));
  state.SetLabel(software ? "software" : "hardware");
}
BENCHMARK(BM_TypicalSceneFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rule wipe half way: the front page's scene, the back page's scene in the transition
// picture, and the mask made from the rule for this frame's level. The back page is
// static, so it is drawn into the transition picture once, before the measured frames.
void BM_RuleTransitionFrame(benchmark::State& state) {
  StageGame game(true, kWidth, kHeight);
  CStage stage(nullptr);
  AddTypicalScene(stage, 0x303030u);
  stage.Flip();
  AddTypicalScene(stage, 0x600000u);
  stage.ruleSurface->Lock();
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = stage.ruleSurface->GetRow(y);
    for (int32_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kHeight));
  }
  stage.ruleSurface->Unlock();
  stage.transitionMode = 2;
  stage.transitionVague = 48;
  stage.SetTransitionLevel(128);
  for (int i = 0; i < 3; ++i) stage.Draw();
  if (!stage.transitionMask) {
    state.SkipWithError("no mask format");
    return;
  }
  bench::RunBeside(
      state, [&] { stage.Draw(); }, FrameCopy());
}
BENCHMARK(BM_RuleTransitionFrame)->Unit(benchmark::kMillisecond);

// savess file=thumb width=160 height=120 after takess of the typical scene.
void BM_SaveScreenShotThumbnail(benchmark::State& state) {
  StageGame game(true, kWidth, kHeight);
  CStage stage(nullptr);
  AddTypicalScene(stage, 0x303030u);
  stage.Flip();
  for (int i = 0; i < 3; ++i) stage.Draw();
  stage.TakeScreenShot();
  const std::vector<uint8_t> captured(static_cast<size_t>(stage.screenshot->GetPitch()) * kHeight, 1);
  auto copy = std::make_shared<std::vector<uint8_t>>(captured.size());
  bench::RunBeside(
      state,
      [&] {
        if (stage.SaveScreenShot("thumb", 160, 120).empty()) state.SkipWithError("nothing written");
      },
      [&captured, copy] {
        std::memcpy(copy->data(), captured.data(), captured.size());
        benchmark::DoNotOptimize(copy->data());
      });
}
BENCHMARK(BM_SaveScreenShotThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace
