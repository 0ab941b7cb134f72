// Software layer drawing on a 1280 x 720 screen.
//
// Every blend kernel over the whole screen, reported as a multiple of one memcpy of
// the same bytes timed in the same run ("x_memcpy"), beside the scalar reference and,
// when it is installed, pixman's OVER on the same pictures. Then the resampler (scale
// 2 and rotation by 30 degrees of a 512 x 512 picture with a mask) in output pixels
// per second, and a typical frame: a background, three characters of half the
// screen's height with soft edges and a message window at opacity 200, against the
// 16.7 ms of a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"
#include "classes/layer/pixels/blendrows.h"
#include "classes/layer/pixels/resample.h"

#ifdef VELMORA_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight * 4;

// Colours at random with alpha between 1 and 254: no pixel lets a kernel skip work.
std::vector<uint8_t> RandomPixels(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    pixels[i] = static_cast<uint8_t>(random());
    if (i % 4 == 3) pixels[i] = static_cast<uint8_t>(1 + pixels[i] % 254);
  }
  return pixels;
}

// Seconds of one memcpy of `bytes`, the best of several.
double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes, 2);
  double best = 1e9;
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Runs `body` in the benchmark loop and reports its time as a multiple of memcpy.
template <typename Body>
void RunAgainstMemcpy(benchmark::State& state, size_t bytes, Body body) {
  const double memcpySeconds = MemcpySeconds(bytes);
  const auto start = Clock::now();
  for (auto _ : state) body();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["x_memcpy"] = seconds / static_cast<double>(state.iterations()) / memcpySeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_BlendKernel(benchmark::State& state, const BlendRowSet* set) {
  if (!set) {
    state.SkipWithError("not on this processor");
    return;
  }
  const auto kernel = static_cast<BlendKernel>(state.range(0));
  const int32_t alpha = state.range(1);
  std::vector<uint8_t> target = RandomPixels(kBytes, 1);
  const std::vector<uint8_t> source = RandomPixels(kBytes, 2);
  const BlendRow row = (*set)[kernel];
  state.SetLabel(std::string(set->name) + " " + BlendKernelName(kernel));
  RunAgainstMemcpy(state, kBytes, [&] {
    for (int32_t y = 0; y < kHeight; ++y) {
      const size_t offset = static_cast<size_t>(y) * kWidth * 4;
      row(target.data() + offset, source.data() + offset, kWidth, alpha, 0x00FF00FF);
    }
    benchmark::DoNotOptimize(target.data());
  });
}

void KernelArguments(benchmark::internal::Benchmark* b) {
  for (int32_t kernel = 0; kernel < kBlendKernelCount; ++kernel) {
    const bool fade =
        std::string(BlendKernelName(static_cast<BlendKernel>(kernel))).find("Fade") != std::string::npos;
    b->Args({kernel, fade ? 200 : 255});
  }
}

BENCHMARK_CAPTURE(BM_BlendKernel, fastest, &FastestBlendRows())
    ->Apply(KernelArguments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BlendKernel, reference, &ReferenceBlendRows())
    ->Args({static_cast<int>(BlendKernel::kNormalArgb), 255})
    ->Args({static_cast<int>(BlendKernel::kNormalArgbFade), 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BlendKernel, sse2, Sse2BlendRows())
    ->Args({static_cast<int>(BlendKernel::kNormalArgb), 255})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BlendKernel, avx2, Avx2BlendRows())
    ->Args({static_cast<int>(BlendKernel::kNormalArgb), 255})
    ->Unit(benchmark::kMicrosecond);

#ifdef VELMORA_BENCH_PIXMAN
void BM_PixmanOver(benchmark::State& state) {
  std::vector<uint8_t> target = RandomPixels(kBytes, 1);
  std::vector<uint8_t> source = RandomPixels(kBytes, 2);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                reinterpret_cast<uint32_t*>(target.data()), kWidth * 4);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                  reinterpret_cast<uint32_t*>(source.data()), kWidth * 4);
  state.SetLabel("pixman OVER, the same pictures");
  RunAgainstMemcpy(state, kBytes, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(target.data());
  });
  pixman_image_unref(from);
  pixman_image_unref(to);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMicrosecond);
#endif

// A picture with alpha and an 8-bit mask, both soft radial shapes.
struct Picture {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;
};

Picture SoftPicture(int32_t width, int32_t height) {
  Picture picture{RandomPixels(static_cast<size_t>(width) * height * 4, 3),
                  std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double dx = (x - width / 2.0) / (width / 2.0);
      const double dy = (y - height / 2.0) / (height / 2.0);
      const double d = std::sqrt(dx * dx + dy * dy);
      const double inside = std::clamp((1.0 - d) * 8.0, 0.0, 1.0);
      picture.pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = static_cast<uint8_t>(inside * 255.0);
      picture.mask[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(255 - (x * 255) / width);
    }
  }
  return picture;
}

void BM_Resample(benchmark::State& state, bool reference) {
  const int32_t size = 512;
  const Picture picture = SoftPicture(size, size);
  // 0: scaled by 2, 1: rotated by 30 degrees, 2: moved by whole pixels.
  const int64_t mode = state.range(0);
  const bool rotate = mode == 1;
  // Scale 2 fills 1023 x 1023 pixels; the rotated square's bounding box is as wide.
  const int32_t out = mode == 2 ? size : rotate ? 700 : 1023;
  std::vector<uint8_t> target(static_cast<size_t>(out) * out * 4);
  ResampleSource source;
  source.pixels = picture.pixels.data();
  source.pitch = size * 4;
  source.mask = picture.mask.data();
  source.maskPitch = size;
  source.right = size - 1;
  source.bottom = size - 1;
  ResampleWalk walk;
  if (rotate) {
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    walk.uStepX = static_cast<int32_t>(std::cos(angle) * 65536);
    walk.vStepX = static_cast<int32_t>(-std::sin(angle) * 65536);
    walk.uStepY = static_cast<int32_t>(std::sin(angle) * 65536);
    walk.vStepY = static_cast<int32_t>(std::cos(angle) * 65536);
    walk.u = static_cast<int32_t>(-0.2 * size * 65536);
    walk.v = static_cast<int32_t>(0.3 * size * 65536);
  } else if (mode == 2) {
    walk.u = -(7 << 16);
    walk.v = 3 << 16;
  } else {
    walk.uStepX = walk.vStepY = 0x8000;
    walk.u = walk.v = 0x8000;
  }
  const ResampleTarget into{target.data(), out * 4, out, out};
  state.SetLabel(std::string(reference ? "reference " : "fast ") +
                 (mode == 2 ? "moved"
                  : rotate  ? "rotate 30"
                            : "scale 2") +
                 ", masked");
  for (auto _ : state) {
    if (reference) {
      ResampleReference(into, source, walk, true);
    } else {
      Resample(into, source, walk, true);
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(out) * out * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Resample, fast, false)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, reference, true)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

std::shared_ptr<CSurface> SurfaceFrom(int32_t width, int32_t height, ISurface::PIXEL_BITS bits, uint32_t seed,
                                      bool soft) {
  auto surface = std::make_shared<CSurface>();
  surface->Init(width, height, bits, 0);
  const std::vector<uint8_t> pixels =
      soft ? SoftPicture(width, height).pixels : RandomPixels(static_cast<size_t>(width) * height * 4, seed);
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(surface->GetRow(y), pixels.data() + static_cast<size_t>(y) * width * 4,
                static_cast<size_t>(width) * 4);
  }
  return surface;
}

// One software frame: everything is drawn every frame, nothing is resampled (the
// layers stand still, as they do between tweens).
void BM_TypicalFrame(benchmark::State& state) {
  auto screen = std::make_shared<CNullRenderer>();
  auto target = SurfaceFrom(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 5, false);
  screen->SetRenderTarget(target.get());
  std::vector<std::shared_ptr<CLayer>> layers;
  auto add = [&](std::shared_ptr<CSurface> picture, int32_t x, int32_t y, int32_t alpha) {
    auto layer = std::make_shared<CLayer>(screen);
    layer->SetSurface(std::move(picture));
    layer->SetX(x);
    layer->SetY(y);
    layer->SetAlpha(alpha);
    layers.push_back(layer);
  };
  add(SurfaceFrom(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 6, false), 0, 0, 255);
  for (int32_t i = 0; i < 3; ++i)
    add(SurfaceFrom(240, 360, ISurface::PIXEL_A8R8G8B8, 7, true), 160 + i * 360, 300, 255);
  add(SurfaceFrom(1200, 200, ISurface::PIXEL_A8R8G8B8, 8, false), 40, 500, 200);
  const double frameSeconds = 1.0 / 60.0;
  const auto start = Clock::now();
  for (auto _ : state) {
    for (const auto& layer : layers) layer->Draw(CMatrix2D(), 255);
    benchmark::DoNotOptimize(target->GetRow(0));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["frame_%"] = 100.0 * seconds / static_cast<double>(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_TypicalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
