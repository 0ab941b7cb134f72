// Movies: a ten-second 1280 x 720 movie of 30 frames per second (H.264 with AAC sound,
// as games ship them), played once in real time by a game loop of 60 frames per second
// doing what the stage does while a movie plays: the player's update, and the shown
// picture copied into a surface when it changed. The sound output runs on the platform
// clock, so that its mixing is on the game thread and every other thread's time is the
// decoder's. Three rows report that one playback:
//
// - MovieGameThreadPerFrame: the game thread's wall time per frame (target under 1 ms),
//   beside a memcpy of one picture; p99_ms is the 99th percentile.
// - MovieDecoderCpu: the CPU time of the decoder thread for the whole movie beside
//   FFmpeg's own tool decoding the same file alone, one thread, with no display
//   (x_ffmpeg, target at most 1.2), and beside the tool also converting to what the
//   player hands on, BGRA pictures and 16-bit stereo sound at 44.1 kHz (x_convert).
// - MoviePacing: from one shown picture to the next, how far the wall time between them
//   strayed from the time between them in the movie (worst_ms, target within one movie
//   frame, 33 ms; late counts the strays beyond it), the sound's clock against the
//   shown picture's time when it was shown (worst_av_ms, target under 45 ms), pictures
//   dropped, and how far the movie's clock fell behind the wall clock over the whole
//   run (stalled_ms: the start until the first sound, the end's lead, and any wait for
//   sound that was not decoded in time).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/baseline.h"
#include "classes/graphics/csurface.h"
#include "platform/audio/audio_system.h"
#include "platform/video/movie.h"
#include "tests/support/child_program.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::platform::Movie;
using velmora::platform::MovieFrame;

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr auto kGameFrame = std::chrono::microseconds(16667);

struct Figures {
  bool played = false;
  std::vector<double> frameNs;
  double decoderCpuMs = 0, toolCpuMs = 0, toolConvertCpuMs = 0;
  int shown = 0, late = 0;
  int64_t dropped = 0;
  double worstStrayMs = 0, worstOffsetMs = 0, stalledMs = 0;
};

double CpuMs(const rusage& usage) {
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The CPU time FFmpeg's tool takes for the arguments (after the input), in ms.
double ToolCpuMs(const std::string& path, const std::vector<std::string>& output) {
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  std::vector<std::string> arguments = {velmora::test::MovieTool(),
                                        "-hide_banner",
                                        "-loglevel",
                                        "error",
                                        "-nostdin",
                                        "-threads",
                                        "1",
                                        "-i",
                                        path};
  arguments.insert(arguments.end(), output.begin(), output.end());
  velmora::test::ChildProgram tool(arguments);
  while (!tool.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  getrusage(RUSAGE_CHILDREN, &after);
  return tool.exitCode() == 0 ? CpuMs(after) - CpuMs(before) : 0;
}

Figures Play() {
  Figures figures;
  velmora::test::MovieSpec spec;
  spec.source = "testsrc2=size=1280x720:rate=30:duration=10";
  spec.soundSource = "sine=frequency=440:sample_rate=48000:duration=10";
  spec.videoCodec = "libx264";
  spec.audioCodec = "aac";
  spec.extra = {"-preset", "medium", "-crf", "20", "-g", "60"};
  velmora::test::TempDir folder;
  folder.Write("movie.mp4", velmora::test::MakeMovie(spec, "mp4"));
  const std::string path = folder.Native("movie.mp4");
  velmora::platform::ForceAudioClock(true);
  std::unique_ptr<Movie> movie = Movie::Open(path);
  if (!movie) return figures;
  movie->SetOutputSize(kWidth, kHeight);
  velmora::CSurface picture;
  picture.Init(kWidth, kHeight, velmora::ISurface::PIXEL_X8R8G8B8, 0);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const double gameBefore = ThreadCpuMs();
  movie->Play();
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start;
  Clock::time_point previousShown;
  int64_t previousTime = -1;
  while (!movie->IsFinished() && Clock::now() - start < std::chrono::seconds(20)) {
    next += kGameFrame;
    std::this_thread::sleep_until(next);
    const Clock::time_point begin = Clock::now();
    movie->Update();
    if (const MovieFrame* frame = movie->TakeFrame()) {
      picture.Lock();
      for (int32_t y = 0; y < frame->height && y < kHeight; ++y)
        std::memcpy(picture.GetRow(y), frame->Row(y), size_t{kWidth} * 4);
      picture.Unlock();
      ++figures.shown;
      if (previousTime >= 0) {
        const double stray = std::chrono::duration<double, std::milli>(begin - previousShown).count() -
                             static_cast<double>(frame->time - previousTime);
        figures.worstStrayMs = std::max(figures.worstStrayMs, std::fabs(stray));
        if (std::fabs(stray) > 1000.0 / 30) ++figures.late;
      }
      previousShown = begin;
      previousTime = frame->time;
      figures.worstOffsetMs =
          std::max(figures.worstOffsetMs, std::fabs(static_cast<double>(movie->GetTime() - frame->time)));
    }
    figures.frameNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - begin).count());
  }
  figures.stalledMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() -
                      static_cast<double>(movie->GetTime());
  const double gameAfter = ThreadCpuMs();
  getrusage(RUSAGE_SELF, &after);
  figures.played = movie->IsFinished();
  figures.dropped = movie->GetDroppedFrames();
  movie.reset();
  velmora::platform::ForceAudioClock(false);
  figures.decoderCpuMs = CpuMs(after) - CpuMs(before) - (gameAfter - gameBefore);
  figures.toolCpuMs = ToolCpuMs(path, {"-f", "null", "-"});
  figures.toolConvertCpuMs = ToolCpuMs(path, {"-filter_threads", "1", "-vf", "format=bgra", "-ar", "44100",
                                              "-ac", "2", "-sample_fmt", "s16", "-f", "null", "-"});
  return figures;
}

const Figures& ThePlayback() {
  static const Figures figures = Play();
  return figures;
}

void BM_MovieGameThreadPerFrame(benchmark::State& state) {
  const Figures& figures = ThePlayback();
  for (auto _ : state) benchmark::DoNotOptimize(figures.frameNs.size());
  if (!figures.played || figures.frameNs.empty()) {
    state.SkipWithError("the movie did not play to its end");
    return;
  }
  std::vector<double> sorted = figures.frameNs;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double ns : sorted) sum += ns;
  const double mean = sum / static_cast<double>(sorted.size());
  state.counters["mean_ms"] = mean / 1e6;
  state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100] / 1e6;
  state.counters["frames"] = static_cast<double>(sorted.size());
  std::vector<uint8_t> from(size_t{kWidth} * kHeight * 4, 1), to(from.size());
  velmora::bench::ReportBeside(state, mean, [&] {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  });
}

void BM_MovieDecoderCpu(benchmark::State& state) {
  const Figures& figures = ThePlayback();
  for (auto _ : state) benchmark::DoNotOptimize(figures.decoderCpuMs);
  if (!figures.played || figures.toolCpuMs <= 0) {
    state.SkipWithError("the movie or FFmpeg's tool did not run");
    return;
  }
  state.counters["decoder_ms"] = figures.decoderCpuMs;
  state.counters["ffmpeg_ms"] = figures.toolCpuMs;
  state.counters["x_ffmpeg"] = figures.decoderCpuMs / figures.toolCpuMs;
  state.counters["convert_ms"] = figures.toolConvertCpuMs;
  state.counters["x_convert"] =
      figures.toolConvertCpuMs > 0 ? figures.decoderCpuMs / figures.toolConvertCpuMs : 0;
}

void BM_MoviePacing(benchmark::State& state) {
  const Figures& figures = ThePlayback();
  for (auto _ : state) benchmark::DoNotOptimize(figures.shown);
  if (!figures.played) {
    state.SkipWithError("the movie did not play to its end");
    return;
  }
  state.counters["shown"] = figures.shown;
  state.counters["dropped"] = static_cast<double>(figures.dropped);
  state.counters["late"] = figures.late;
  state.counters["worst_ms"] = figures.worstStrayMs;
  state.counters["worst_av_ms"] = figures.worstOffsetMs;
  state.counters["stalled_ms"] = figures.stalledMs;
}

}  // namespace

BENCHMARK(BM_MovieGameThreadPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieDecoderCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoviePacing)->Iterations(1)->Unit(benchmark::kMillisecond);
