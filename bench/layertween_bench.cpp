// 10,000 layers of the tree, each moved by a running position tween as lytween makes
// them: one frame's tween step plus the input pass that brings the layers' matrices
// up to date, against the 2 ms it may take of a 16.7 ms frame. The tweens swing
// endlessly, so every step moves every layer and none ends.
//
// The baseline does the same arithmetic without the tree or the registry: the eased
// position of every layer and its matrix with the inverse that hit tests use. The
// allocations of a step are counted ("allocs_per_step") and must stay 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/baseline.h"
#include "classes/geometry/cmatrix2d.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacemanager.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/tween/easing.h"
#include "classes/tween/tweenregistry.h"

namespace {

using namespace velmora;

constexpr int kLayers = 10000;
constexpr uint32_t kFrame = 16;

// The work of one frame done plainly: positions along the curves, matrices and
// their inverses.
struct PlainFrame {
  std::vector<CMatrix2D> worlds = std::vector<CMatrix2D>(kLayers);
  std::vector<CMatrix2D> inverses = std::vector<CMatrix2D>(kLayers);
  uint32_t now = 1000;
  void Run() {
    now += kFrame;
    for (int i = 0; i < kLayers; ++i) {
      const double t = static_cast<double>((now + static_cast<uint32_t>(i)) % 1000);
      const int x = static_cast<int>(Ease(i % 31, t, 0, 700, 1000));
      CMatrix2D world;
      world.Translate(static_cast<float>(x), static_cast<float>(i % 500));
      worlds[i] = world;
      inverses[i] = CMatrix2D(world, true);
    }
    benchmark::DoNotOptimize(inverses.data());
  }
};

void BM_LayerTweenFrame(benchmark::State& state) {
  auto picture = std::make_shared<CSurface>();
  picture->Init(8, 8, ISurface::PIXEL_A8R8G8B8, 0);
  auto manager = std::make_shared<CSurfaceManager>(nullptr, nullptr, 0);
  auto root = std::make_shared<CVelmoraLayer>(manager);
  for (int i = 0; i < kLayers; ++i) {
    auto layer = std::make_shared<CLayer>(nullptr);
    layer->SetSurface(picture);
    layer->SetY(i % 500);
    auto node = std::make_shared<CVelmoraLayer>(manager, std::shared_ptr<ILayer>(layer));
    root->Insert(std::to_string(i), node);
    std::weak_ptr<IDisplayObject> target = node;
    auto* tween = new TTween<int>(
        [target](int x) {
          if (auto object = target.lock()) object->SetX(x);
        },
        0, 700, 1000, i % 100);
    tween->SetEase(i % 31)->SetYoyo(-1);
    node->AddTweenId(RegisterTween(tween));
  }
  root->Flip();
  const CMatrix2D screen;
  uint32_t now = 1000;
  // Two warm-up frames: the tweens start and every matrix is made once.
  for (int i = 0; i < 2; ++i) {
    UpdateTweens(now += kFrame);
    root->Update(screen, 255.0f);
  }
  int64_t allocated = 0;
  int64_t steps = 0;
  auto plain = std::make_shared<PlainFrame>();
  bench::RunBeside(
      state,
      [&] {
        const int64_t before = bench::AllocationsOfThisThread();
        now += kFrame;
        UpdateTweens(now);
        root->Update(screen, 255.0f);
        allocated += bench::AllocationsOfThisThread() - before;
        ++steps;
      },
      [plain] { plain->Run(); });
  state.counters["allocs_per_step"] = static_cast<double>(allocated) / static_cast<double>(steps);
  state.SetItemsProcessed(state.iterations() * kLayers);
  root.reset();
  ClearTweens();
}
BENCHMARK(BM_LayerTweenFrame)->Unit(benchmark::kMillisecond);

}  // namespace
