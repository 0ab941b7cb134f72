// One frame step of the tween registry over 10,000 running tweens of every curve, the
// load of a screen full of character tweens many times over. The tweens swing back and
// forth endlessly, so every step updates all of them and none ends or is registered:
// the steady state, in which a step allocates nothing. The baseline does the least
// such a step can: for each tween, the same curve at the same time and a call of the
// same setter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bench/baseline.h"
#include "classes/tween/easing.h"
#include "classes/tween/tweenregistry.h"

namespace {

struct PlainTween {
  std::function<void(int)> setter;
  int32_t ease;
  double duration;
};

void BM_TweenStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> properties(count);
  auto plain = std::make_shared<std::vector<PlainTween>>();
  for (int i = 0; i < count; ++i) {
    int* property = &properties[i];
    auto setter = [property](int value) { *property = value; };
    auto* tween = new velmora::TTween<int>(setter, 0, 1000, 500 + i % 1000, i % 100);
    tween->SetEase(i % 31)->SetYoyo(-1);
    velmora::RegisterTween(tween);
    plain->push_back(PlainTween{setter, i % 31, 500.0 + i % 1000});
  }
  uint32_t now = 1000;
  auto plainNow = std::make_shared<uint32_t>(1000);
  velmora::bench::RunBeside(
      state,
      [&] {
        now += 16;
        velmora::UpdateTweens(now);
      },
      [plain, plainNow] {
        *plainNow += 16;
        for (const PlainTween& tween : *plain)
          tween.setter(static_cast<int>(velmora::Ease(tween.ease, *plainNow % 500, 0, 1000, tween.duration)));
      });
  benchmark::DoNotOptimize(properties.data());
  state.SetItemsProcessed(state.iterations() * count);
  velmora::ClearTweens();
}
BENCHMARK(BM_TweenStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
