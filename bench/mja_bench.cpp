// Frame animations: frames per second of a 1280 x 720 MJA file with alpha decoded by
// the player from a file on disk, beside libjpeg alone decoding the same JPEG pairs
// (colour and grey alpha) from memory into plain buffers, interleaved in each
// iteration so that both see the same machine.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/graphics/cmja.h"
#include "classes/graphics/csurface.h"
#include "tests/support/mja_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::test::Bytes;

// Each generated frame is kWidth x kHeight; the benchmark loop cycles through all kFrames of them,
// and the bytes-processed count assumes 4 bytes a pixel at this size.
constexpr int kWidth = 1280, kHeight = 720, kFrames = 12;

// Flat areas, gradients and fine detail that move from frame to frame, as animated
// game art has; the alpha is a soft-edged disc.
std::vector<velmora::test::MjaFrame> Frames() {
  std::vector<velmora::test::MjaFrame> frames;
  for (int f = 0; f < kFrames; ++f) {
    Bytes rgb, alpha;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    alpha.reserve(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          // Shifting x by 16 per frame moves the middle and bottom bands; for example, frame 2 at
          // x = 0 uses u = 32.
          const int u = x + f * 16;
          // The top third is a flat colour per channel (40, 100, 160), the middle a gradient, and
          // the bottom a mixed pattern of fine detail.
          rgb.push_back(y < kHeight / 3       ? uint8_t(c * 60 + 40)
                        : y < 2 * kHeight / 3 ? uint8_t((u + y * 2 + c * 50) / 8)
                                              : uint8_t((u * 7 + y * 13 + c * 31) ^ (u * y >> 5)));
        }
        const int dx = x - kWidth / 2, dy = y - kHeight / 2, d2 = dx * dx + dy * dy;
        // Inside radius 300 the alpha is fully opaque, beyond 340 it is 0, and in between it falls
        // as the squared distance grows.
        alpha.push_back(d2 < 300 * 300 ? 255 : d2 > 340 * 340 ? 0 : uint8_t((340 * 340 - d2) * 255 / 21600));
      }
    // Each frame becomes a pair of JPEGs at quality 90: colour with 3 components and alpha with 1.
    frames.push_back({velmora::test::WriteJpeg(kWidth, kHeight, 3, rgb, 90),
                      velmora::test::WriteJpeg(kWidth, kHeight, 1, alpha, 90)});
  }
  return frames;
}

struct Fixture {
  std::vector<velmora::test::MjaFrame> frames = Frames();
  std::string path;
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-mja-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name, and the folder it creates holds the
    // movie file.
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern + "/movie.mja";
    const Bytes file = velmora::test::WriteMja(30, true, frames);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  }
  ~Fixture() {
    std::error_code ignored;
    // This removes the whole temporary folder; the error_code overload keeps a failed removal from
    // throwing during teardown.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
  }
};

// The fixture is built on first use and then shared, so encoding and file writing stay outside
// every timed loop.
const Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void LibjpegDecode(const Bytes& jpeg, J_COLOR_SPACE space, int components, Bytes& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  // These are the fast integer DCT and plain upsampling, trading precision for speed.
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.out_color_space = space;
  jpeg_start_decompress(&info);
  // For BGRA output this is 1280 * 720 * 4 = 3,686,400 bytes, and the buffer is reused across
  // calls.
  out.resize(size_t(info.output_width) * info.output_height * components);
  while (info.output_scanline < info.output_height) {
    // Each scanline is written straight into its own row of `out`.
    JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One frame per iteration, in file order.
void BM_MjaDecodeFrameWithAlpha(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  auto file = std::make_shared<velmora::CFile>();
  if (file->Open(fixture.path.c_str())) std::abort();
  velmora::CSurface surface;
  velmora::CMja player;
  if (player.Open(&surface, file, true)) std::abort();
  Bytes colour, alpha;
  double ours = 0, baseline = 0;
  size_t frame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Only the player's decode time goes to SetIterationTime; the libjpeg time is summed
    // separately for the counters.
    LibjpegDecode(fixture.frames[frame].image, JCS_EXT_BGRA, 4, colour);
    LibjpegDecode(fixture.frames[frame].alpha, JCS_GRAYSCALE, 1, alpha);
    const auto t1 = Clock::now();
    if (player.DecodeFrame(frame)) std::abort();
    const auto t2 = Clock::now();
    baseline += Seconds(t1 - t0);
    ours += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
    // The frame index wraps so that frame 11 is followed by frame 0.
    frame = (frame + 1) % kFrames;
  }
  const double frames = double(state.iterations());
  state.SetBytesProcessed(int64_t(frames * kWidth * kHeight * 4));
  state.counters["fps"] = frames / ours;
  state.counters["libjpeg_fps"] = frames / baseline;
  // A value above 1 means the player took longer than libjpeg on the same frames.
  state.counters["time_vs_libjpeg"] = ours / baseline;
}
// UseManualTime makes the reported time the player's decode time alone.
BENCHMARK(BM_MjaDecodeFrameWithAlpha)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
