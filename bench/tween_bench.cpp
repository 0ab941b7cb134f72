// One frame step of the tween registry over 10,000 running tweens of every curve, the
// load of a screen full of character tweens many times over. The tweens swing back and
// forth endlessly, so every step updates all of them and none ends or is registered:
// the steady state, in which a step allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "classes/tween/tweenregistry.h"

namespace {

void BM_TweenStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> properties(count);
  for (int i = 0; i < count; ++i) {
    int* property = &properties[i];
    auto* tween = new velmora::TTween<int>([property](int value) { *property = value; }, 0, 1000,
                                           500 + i % 1000, i % 100);
    tween->SetEase(i % 31)->SetYoyo(-1);
    velmora::RegisterTween(tween);
  }
  uint32_t now = 1000;
  for (auto _ : state) {
    now += 16;
    velmora::UpdateTweens(now);
  }
  benchmark::DoNotOptimize(properties.data());
  state.SetItemsProcessed(state.iterations() * count);
  velmora::ClearTweens();
}
BENCHMARK(BM_TweenStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
