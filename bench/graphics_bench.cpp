// Pictures into surfaces: PNG and JPEG decoding beside the libraries' own decode of
// the same file into a plain buffer (interleaved in each iteration, so that both see
// the same machine), the Photoshop layer reader beside a memcpy of the bytes it
// produces, and the surface cache's hit by name beside a plain hash-map lookup.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
// clang-format on
#include <png.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/libjpeg_decode.h"
#include "classes/file/cfile.h"
#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/csurfacemanager.h"
#include "tests/support/image_writers.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::test::Bytes;

// A full-HD picture serves as the sample for every decode here, so each benchmark moves the same
// amount of pixel data.
constexpr int kWidth = 1920, kHeight = 1080;
// At four bytes a pixel this is 1920 × 1080 × 4 = 8,294,400 bytes, the figure each decode is
// charged as bytes processed.
constexpr int64_t kPictureBytes = int64_t{kWidth} * kHeight * 4;

// A screen-sized picture with flat areas, gradients and fine detail, as game art has.
uint8_t Sample(int x, int y, int c) {
  // The picture falls into three bands of 360 rows; in the top band each channel is constant, e.g.
  // channel 2 is 2 × 60 + 40 = 160.
  if (y < kHeight / 3) return static_cast<uint8_t>(c * 60 + 40);                   // flat sky
  // The cast keeps only the low eight bits, so the gradient wraps: x = 1919, y = 719, c = 2 gives
  // (1919 + 1438 + 100) / 8 = 432, stored as 176.
  if (y < 2 * kHeight / 3) return static_cast<uint8_t>((x + y * 2 + c * 50) / 8);  // gradient
  // XOR with x·y shifted right by five breaks up the regular pattern of the first term, which
  // defeats long runs and flat blocks in the encoders.
  return static_cast<uint8_t>((x * 7 + y * 13 + c * 31) ^ (x * y >> 5));           // detail
}

// Owns a uniquely named directory under the system temp path for the sample files; it is created
// on construction and deleted with everything in it on destruction.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-graphics-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in the buffer itself, which is why the string's own
    // storage is passed. Without a folder no benchmark can get its file, hence the abort.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Returns the full path of the written file, which the path getters cache.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (path_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path path_;
};

// A function-local static: made on first use and removed at program exit, so all three sample
// files share one folder.
const TempFolder& Folder() {
  static TempFolder folder;
  return folder;
}

// The lambda runs only on the first call; later calls return the cached path without writing
// again. Rows hold RGBA, four bytes a pixel.
const std::string& PngPath() {
  static const std::string path = [] {
    velmora::test::PngPicture picture;
    picture.width = kWidth, picture.height = kHeight, picture.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    picture.rows.reserve(size_t(kPictureBytes));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 4; ++c) picture.rows.push_back(c == 3 ? 255 : Sample(x, y, c));
    return Folder().Write("picture.png", velmora::test::WritePng(picture));
  }();
  return path;
}

// Three interleaved channels with no alpha, from the same Sample pattern as the PNG.
const std::string& JpegPath() {
  static const std::string path = [] {
    Bytes rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(Sample(x, y, c));
    return Folder().Write("picture.jpg", velmora::test::WriteJpeg(kWidth, kHeight, 3, rgb, 90));
  }();
  return path;
}

// A merged image of three flat planes (values 0, 80, 160) plus four full-screen layers, all
// PackBits-compressed.
const std::string& PsdPath() {
  static const std::string path = [] {
    velmora::test::PsdDocument document;
    document.width = kWidth, document.height = kHeight, document.channels = 3, document.packBits = true;
    for (int c = 0; c < 3; ++c) document.merged.emplace_back(size_t(kWidth) * kHeight, uint8_t(c * 80));
    for (int layer = 0; layer < 4; ++layer) {
      velmora::test::PsdLayer record;
      record.right = kWidth, record.bottom = kHeight, record.packBits = true;
      record.name = "layer" + std::to_string(layer);
      // Channel id −1 is the layer's transparency plane, filled with 255; ids 0 to 2 carry the
      // colour.
      for (int16_t id = -1; id < 3; ++id) {
        Bytes plane;
        plane.reserve(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            plane.push_back(id < 0 ? uint8_t(255) : Sample((x + layer * 97) % kWidth, y, id));
        record.channels.push_back({id, std::move(plane)});
      }
      document.layers.push_back(std::move(record));
    }
    return Folder().Write("layers.psd", velmora::test::WritePsd(document));
  }();
  return path;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs the baseline and ours once per iteration; the iteration time is ours.
template <typename Ours, typename Baseline>
void Compare(benchmark::State& state, int64_t bytes, Ours ours, Baseline baseline) {
  double oursSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    baseline();
    const auto t1 = Clock::now();
    ours();
    const auto t2 = Clock::now();
    baselineSeconds += Seconds(t1 - t0);
    oursSeconds += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
  }
  const double total = double(bytes) * double(state.iterations());
  state.SetBytesProcessed(int64_t(total));
  state.counters["baseline_MB/s"] = total / baselineSeconds / 1e6;
  state.counters["time_vs_baseline"] = oursSeconds / baselineSeconds;
}

// libpng's own decode from a stdio file into a plain buffer, with the same
// conversions as the loader (blue first, four bytes a pixel).
void LibpngDecode(const std::string& path, Bytes& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp back to this point; any failure aborts the run.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_bgr(png);
  // The update must come after png_set_bgr so that the row size reflects the transform; the source
  // is already RGBA, so rows stay 1920 × 4 bytes.
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  out.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  // Row pointers index into one contiguous buffer, so the image is decoded straight into `out`.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
}

void BM_PngDecodeIntoSurface(benchmark::State& state) {
  const std::string& path = PngPath();
  velmora::CPng png;
  velmora::CSurface surface;
  velmora::CFile file;
  Bytes plain;
  Compare(
      state, kPictureBytes,
      [&] {
        // Both calls return nonzero on failure. The file is reopened every iteration, as the
        // baseline also opens its file each time.
        if (file.Open(path.c_str()) || png.Load(&surface, &file)) std::abort();
        file.Close();
      },
      [&] { LibpngDecode(path, plain); });
}
BENCHMARK(BM_PngDecodeIntoSurface)->UseManualTime()->Unit(benchmark::kMillisecond);

// libjpeg's own decode of the file's bytes into a plain buffer, with the loader's
// settings.
void LibjpegDecode(const std::string& path, Bytes& file, Bytes& out) {
  // Opening at the end makes tellg the file size; reading the bytes into memory falls inside the
  // baseline's timed part.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  file.resize(size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), long(file.size()));
  velmora::bench::LibjpegDecode(file, out);
}

void BM_JpegDecodeIntoSurface(benchmark::State& state) {
  const std::string& path = JpegPath();
  velmora::CJpg jpeg;
  velmora::CSurface surface;
  velmora::CFile file;
  Bytes bytes, plain;
  Compare(
      state, kPictureBytes,
      [&] {
        if (file.Open(path.c_str()) || jpeg.Load(&surface, &file)) std::abort();
        file.Close();
      },
      [&] { LibjpegDecode(path, bytes, plain); });
}
BENCHMARK(BM_JpegDecodeIntoSurface)->UseManualTime()->Unit(benchmark::kMillisecond);

// Four full-screen layers with alpha: 33 MB of pixels decoded per file.
void BM_PsdFourLayerPackBits(benchmark::State& state) {
  const std::string& path = PsdPath();
  velmora::CPsdLoader loader;
  auto renderer = std::make_shared<velmora::CNullRenderer>();
  velmora::CLayerFactory layers(renderer);
  velmora::CSurfaceFactory surfaces;
  velmora::CFile file;
  const int64_t bytes = kPictureBytes * 4;
  // Both buffers are allocated and filled before timing, so the memcpy baseline never pays for
  // page faults.
  Bytes from(static_cast<size_t>(bytes), 1);
  Bytes to(static_cast<size_t>(bytes));
  Compare(
      state, bytes,
      [&] {
        velmora::CPsdLoader::LayerList list;
        int32_t width = 0, height = 0;
        // Anything other than exactly four decoded layers counts as a failure.
        if (file.Open(path.c_str()) || loader.LoadLayers(list, width, height, &file, &layers, &surfaces) ||
            list.size() != 4)
          std::abort();
        file.Close();
      },
      [&] {
        std::memcpy(to.data(), from.data(), to.size());
        // Keeps the copy from being removed as dead code.
        benchmark::DoNotOptimize(to.data());
      });
}
BENCHMARK(BM_PsdFourLayerPackBits)->UseManualTime()->Unit(benchmark::kMillisecond);

// Surfaces of a thousand names, held by the game; the benchmark asks for one again
// and lets go of it, as a layer showing a picture already on screen does.
class FixedLoaders : public velmora::CGraphicLoaders {
 public:
  FixedLoaders() : CGraphicLoaders(nullptr) {}
  bool LoadFile(velmora::ISurface* surface, const std::string&) override {
    return surface->Init(4, 4, velmora::ISurface::PIXEL_A8R8G8B8, 0);
  }
};

std::string CacheName(int i) {
  // A thousand distinct names built with backslashes; entry 500 is the one looked up.
  return "image\\chara\\face" + std::to_string(i) + ".png";
}

void BM_SurfaceCacheHitByName(benchmark::State& state) {
  constexpr int kNames = 1000;
  velmora::CSurfaceFactory factory;
  FixedLoaders loaders;
  velmora::CSurfaceManager manager(&factory, &loaders, int64_t{1} << 30);
  std::unordered_map<std::string, std::shared_ptr<velmora::ISurface>> plain;
  // Holding every surface keeps its cache entry alive, so each Load of the name below is a hit.
  std::vector<std::shared_ptr<velmora::ISurface>> held;
  for (int i = 0; i < kNames; ++i) {
    held.push_back(manager.Load(CacheName(i)));
    plain[CacheName(i)] = held.back();
  }
  const std::string name = CacheName(kNames / 2);
  constexpr int kBatch = 1000;  // hits per iteration: the clock is read once per batch
  double oursSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto found = plain.find(name);
      benchmark::DoNotOptimize(found);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::shared_ptr<velmora::ISurface> surface = manager.Load(name);
      // Releasing after each Load returns the cache's holding of the surface to where it started,
      // so every round does the same work.
      manager.Release(surface.get());
    }
    const auto t2 = Clock::now();
    baselineSeconds += Seconds(t1 - t0);
    oursSeconds += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
  }
  // For example, 0.05 s spent on 1,000,000 hits gives ns_per_hit = 50.
  const double lookups = double(state.iterations()) * kBatch;
  state.SetItemsProcessed(int64_t(lookups));
  state.counters["ns_per_hit"] = oursSeconds / lookups * 1e9;
  state.counters["baseline_ns"] = baselineSeconds / lookups * 1e9;
  state.counters["time_vs_baseline"] = oursSeconds / baselineSeconds;
}
BENCHMARK(BM_SurfaceCacheHitByName)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
