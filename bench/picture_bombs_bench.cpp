// Pictures from elsewhere made hostile, each beside an ordinary picture of about its
// file size:
//   - 12 KB: a progressive, arithmetic-coded grey JPEG of 65496 x 8192 with the usual
//     scans, wider than the device's largest texture (in memory a picture of 512 MiB
//     within the surface limit, which costs its surface);
//   - 10 KB: one of 32768 x 16384 with 100 scans;
//   - 262 KB: a 4 x 4 PNG with 64 compressed texts that inflate to 4 MiB each.
// Each case reports one load's time ("ms") and how far it raised the process's resident
// memory at its peak ("peak_MB"), beside the baseline measured in the same run: the
// library's own decode (libjpeg's, libpng's) of an ordinary file of about the same
// size into a plain buffer ("base_ns", "x_base"). The engine's cases load through the
// layer tag of a running game and hold the goal: a refusal within 0.5 s at a peak of
// at most 64 MiB above the idle game ("within_goal").
//
// The device runs on Mesa's llvmpipe here, as in the tests.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
// clang-format on
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "bench/bench_game.h"
#include "bench/libjpeg_decode.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "engine/stage/cstage.h"
#include "platform/window/window_system.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/memory_file.h"
#include "tests/support/peak_growth.h"

namespace {

using velmora::bench::LibjpegDecode;
using velmora::test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMilliseconds = 500;
constexpr double kGoalPeakMiB = 64;

// Game art with flat areas, gradients and detail, as the graphics benchmarks draw it.
uint8_t ArtSample(int x, int y, int c, int height) {
  if (y < height / 3) return static_cast<uint8_t>(c * 60 + 40);
  if (y < 2 * height / 3) return static_cast<uint8_t>((x + y * 2 + c * 50) / 8);
  return static_cast<uint8_t>((x * 7 + y * 13 + c * 31) ^ (x * y >> 5));
}

// The smallest picture of the art, from 32 x 24 up in steps of a sixteenth, whose file
// takes at least `bytes`.
Bytes OrdinaryFileOf(size_t bytes, const std::function<Bytes(int, int)>& write) {
  for (int width = 32;; width += width / 16) {
    const int height = width * 3 / 4;
    Bytes file = write(width, height);
    if (file.size() >= bytes) return file;
  }
}

Bytes OrdinaryJpeg(size_t bytes) {
  return OrdinaryFileOf(bytes, [](int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(ArtSample(x, y, c, height));
    return velmora::test::WriteJpeg(width, height, 3, rgb, 85);
  });
}

Bytes OrdinaryPng(size_t bytes) {
  return OrdinaryFileOf(bytes, [](int width, int height) {
    velmora::test::PngPicture picture;
    picture.width = width, picture.height = height, picture.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) picture.rows.push_back(c == 3 ? 255 : ArtSample(x, y, c, height));
    return velmora::test::WritePng(picture);
  });
}

struct PngReader {
  const Bytes* file;
  size_t at;
};

void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->at + length > reader->file->size()) png_error(png, "short");
  std::memcpy(data, reader->file->data() + reader->at, length);
  reader->at += length;
}

// libpng's own decode into a plain buffer, blue first.
void LibpngDecode(const Bytes& file, Bytes& out) {
  PngReader reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_read_fn(png, &reader, &ReadPngBytes);
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  out.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

struct Files {
  Bytes wide = velmora::test::WideScansJpeg();
  Bytes manyScans = velmora::test::ManyScansJpeg();
  Bytes texts = velmora::test::PngWithCompressedTexts(64, (4u << 20) - 16);
  Bytes ordinaryJpeg = OrdinaryJpeg(wide.size());
  Bytes ordinaryPng = OrdinaryPng(texts.size());
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

intptr_t PassOnMessages(velmora::platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
  return velmora::platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// A window with a GL device whose textures the pictures go into.
struct Device {
  velmora::platform::WindowHandle window = nullptr;
  std::shared_ptr<velmora::CDxRenderer> renderer;

  Device() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (velmora::platform::InitializeWindowSystem()) return;
    velmora::platform::RegisterWindowClass("PictureBombs", &PassOnMessages, nullptr);
    window = velmora::platform::CreateNativeWindow("PictureBombs", "bench", velmora::platform::WS_POPUP, 0, 0,
                                                   64, 64, nullptr, nullptr);
    renderer = std::make_shared<velmora::CDxRenderer>();
    if (!window || renderer->Init(window)) renderer.reset();
  }
};

Device& TheDevice() {
  static Device device;
  return device;
}

// Runs `load` once per iteration; reports its mean time, the highest peak of its
// iterations, and the baseline.
void RunLoads(benchmark::State& state, const std::function<bool()>& load, bool refused,
              const velmora::bench::Work& baseline) {
  double milliseconds = 0;
  int64_t peakKiB = 0;
  for (auto _ : state) {
    bool failed = false;
    const auto start = Clock::now();
    const int64_t grown = velmora::test::PeakGrowthKiB([&] { failed = load(); });
    milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    peakKiB = std::max(peakKiB, grown);
    if (failed != refused) {
      state.SkipWithError(refused ? "the picture was not refused" : "the picture did not load");
      return;
    }
  }
  milliseconds /= static_cast<double>(state.iterations());
  state.counters["ms"] = milliseconds;
  state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
  velmora::bench::ReportBeside(state, milliseconds * 1e6, baseline);
}

// One of the readers into a surface of the device or of memory.
std::shared_ptr<velmora::ISurface> MakeSurface(bool texture) {
  if (!texture) return std::make_shared<velmora::CSurface>();
  if (!TheDevice().renderer) return nullptr;
  return std::make_shared<velmora::CDxSurface>(TheDevice().renderer);
}

void JpegCase(benchmark::State& state, const Bytes& file, bool texture, bool refused) {
  std::shared_ptr<velmora::ISurface> surface = MakeSurface(texture);
  if (!surface) {
    state.SkipWithError("no GL device");
    return;
  }
  velmora::CJpg jpeg;
  Bytes plain;
  RunLoads(
      state, [&] { return jpeg.Decode(surface.get(), file.data(), file.size()); }, refused,
      [&] { LibjpegDecode(TheFiles().ordinaryJpeg, plain); });
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
}

void PngCase(benchmark::State& state, const Bytes& file, bool texture) {
  std::shared_ptr<velmora::ISurface> surface = MakeSurface(texture);
  if (!surface) {
    state.SkipWithError("no GL device");
    return;
  }
  velmora::CPng png;
  Bytes plain;
  RunLoads(
      state,
      [&] {
        velmora::test::MemoryFile in(file);
        return png.Load(surface.get(), &in);
      },
      false, [&] { LibpngDecode(TheFiles().ordinaryPng, plain); });
  state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
  size_t kept = 0;
  for (const auto& [keyword, text] : png.GetTexts()) kept += keyword.size() + text.size();
  state.counters["texts_KB"] = static_cast<double>(kept) / 1024.0;
}

void BM_WideScansJpegOnTheDevice(benchmark::State& state) {
  JpegCase(state, TheFiles().wide, true, true);
}
BENCHMARK(BM_WideScansJpegOnTheDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ManyScansJpegOnTheDevice(benchmark::State& state) {
  JpegCase(state, TheFiles().manyScans, true, true);
}
BENCHMARK(BM_ManyScansJpegOnTheDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ManyScansJpegInMemory(benchmark::State& state) {
  JpegCase(state, TheFiles().manyScans, false, true);
}
BENCHMARK(BM_ManyScansJpegInMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

// Within the limits of a memory surface: the picture is made.
void BM_WideScansJpegInMemory(benchmark::State& state) {
  JpegCase(state, TheFiles().wide, false, false);
}
BENCHMARK(BM_WideScansJpegInMemory)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_OrdinaryJpegInMemory(benchmark::State& state) {
  JpegCase(state, TheFiles().ordinaryJpeg, false, false);
}
BENCHMARK(BM_OrdinaryJpegInMemory)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PngWithTextsOnTheDevice(benchmark::State& state) {
  PngCase(state, TheFiles().texts, true);
}
BENCHMARK(BM_PngWithTextsOnTheDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PngWithTextsInMemory(benchmark::State& state) {
  PngCase(state, TheFiles().texts, false);
}
BENCHMARK(BM_PngWithTextsInMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OrdinaryPngInMemory(benchmark::State& state) {
  PngCase(state, TheFiles().ordinaryPng, false);
}
BENCHMARK(BM_OrdinaryPngInMemory)->Iterations(20)->Unit(benchmark::kMillisecond);

// The layer tag of a running game (drawing in memory) on each file, the game idle
// before it.
void EngineCase(benchmark::State& state, const Bytes& file, const char* name, bool refused,
                const velmora::bench::Work& baseline) {
  velmora::bench::BenchGame game("; boot\n");
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  velmora::CVelmora& engine = *game.engine;
  RunLoads(
      state,
      [&] {
        engine.ProcessTag(velmora::CScriptBlock("lyc", 1, {{"id", "picture"}, {"file", name}}), false);
        const bool shown = engine.stage->root->FindLayer("picture") != nullptr;
        engine.ProcessTag(velmora::CScriptBlock("lydel", 1, {{"id", "picture"}}), false);
        engine.stage->surfaceManager->ClearCache();
        return !shown;
      },
      refused, baseline);
  state.counters["within_goal"] =
      state.counters["ms"] <= kGoalMilliseconds && state.counters["peak_MB"] <= kGoalPeakMiB ? 1 : 0;
}

void BM_GameRefusesManyScansJpeg(benchmark::State& state) {
  Bytes plain;
  EngineCase(state, TheFiles().manyScans, "scans.jpg", true,
             [&] { LibjpegDecode(TheFiles().ordinaryJpeg, plain); });
}
BENCHMARK(BM_GameRefusesManyScansJpeg)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GameShowsPngWithTexts(benchmark::State& state) {
  Bytes plain;
  EngineCase(state, TheFiles().texts, "texts.png", false,
             [&] { LibpngDecode(TheFiles().ordinaryPng, plain); });
}
BENCHMARK(BM_GameShowsPngWithTexts)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GameShowsOrdinaryJpeg(benchmark::State& state) {
  Bytes plain;
  EngineCase(state, TheFiles().ordinaryJpeg, "ordinary.jpg", false,
             [&] { LibjpegDecode(TheFiles().ordinaryJpeg, plain); });
}
BENCHMARK(BM_GameShowsOrdinaryJpeg)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
