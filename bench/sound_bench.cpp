// The sound output and the Ogg Vorbis source.
//
// Mixer: 32 buffers playing at once (half of them at another rate, so resampled), one
// device period of 1024 frames mixed through the output's own mixing pass; the
// counter period_pct is the time per period in percent of the period's length (target
// at most 2 %), beside memcpy_pct, a memcpy of the period's output bytes.
//
// Decoding: the same 60-second stereo file decoded whole by our source (rewind, then
// reads of one half-buffer each) and by vorbisfile alone (open, then reads into the
// same buffer); overhead is ours against vorbisfile's in the same run (target at most
// 10 %), realtime_factor the seconds of sound decoded per second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/sound/cvorbis.h"
#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "tests/support/sound_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MixerPeriod32Streams(benchmark::State& state) {
  velmora::platform::ScopedFakeClock clock;
  velmora::platform::ForceAudioClock(true);
  // Mixed into an output buffer as the device callback does; one frame is kept.
  velmora::platform::StartAudioCapture(1);
  std::shared_ptr<velmora::platform::AudioDevice> device = velmora::platform::OpenAudioDevice();
  std::vector<std::unique_ptr<velmora::platform::AudioBuffer>> buffers;
  for (int i = 0; i < 32; ++i) {
    const velmora::platform::AudioFormat format{i % 2 ? 22050u : 44100u, 16,
                                                static_cast<uint16_t>(1 + i % 2)};
    buffers.push_back(device->CreateBuffer(format, format.samplesPerSec * format.BlockAlign() * 2));
    buffers.back()->SetVolume(-600 - 10 * i);
    buffers.back()->Play(true);
  }
  // 1024 frames: the clock moves in milliseconds, so periods alternate 23 and 24 ms.
  const double periodSeconds = 1024.0 / velmora::platform::kAudioOutputRate;
  uint64_t frames = 0;
  uint32_t millisecondsDue = 0;
  for (auto _ : state) {
    frames += 1024;
    const uint32_t target = static_cast<uint32_t>(frames * 1000 / velmora::platform::kAudioOutputRate);
    clock.Advance(target - millisecondsDue);
    millisecondsDue = target;
    velmora::platform::StepAudioClock();
    velmora::platform::TakeAudioCapture();
  }
  const auto start = Clock::now();
  std::vector<float> from(2 * 1024, 0.25f), to(2 * 1024);
  for (int i = 0; i < 10000; ++i) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(float));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  const double copySeconds = std::chrono::duration<double>(Clock::now() - start).count() / 10000;
  state.counters["period_pct"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * periodSeconds / 100,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["memcpy_pct"] = 100 * copySeconds / periodSeconds;
  buffers.clear();
  velmora::platform::StopAudioCapture();
  velmora::platform::ForceAudioClock(false);
}
BENCHMARK(BM_MixerPeriod32Streams);

// A minute of two tones and a little noise, encoded once.
const std::string& Music() {
  static const std::string file = [] {
    const uint32_t frames = 44100 * 60;
    std::vector<int16_t> samples = velmora::test::Sine(frames, 2, 44100, 220.0, 0.3);
    const std::vector<int16_t> high = velmora::test::Sine(frames, 2, 44100, 1760.0, 0.1);
    uint32_t noise = 1;
    for (size_t i = 0; i < samples.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      samples[i] = static_cast<int16_t>(samples[i] + high[i] + static_cast<int16_t>(noise >> 16) / 64);
    }
    return velmora::test::EncodeVorbis(samples, 2, 44100);
  }();
  return file;
}

size_t DecodeWithSource(velmora::CVorbis& source, std::vector<uint8_t>& half) {
  source.Rewind();
  size_t total = 0;
  int32_t read;
  while ((read = source.Read(half.data(), static_cast<uint32_t>(half.size()))) > 0) total += read;
  return total;
}

void BM_VorbisDecodeMinute(benchmark::State& state) {
  char path[] = "/tmp/velmora-sound-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  std::FILE* out = fdopen(fd, "wb");
  std::fwrite(Music().data(), 1, Music().size(), out);
  std::fclose(out);
  auto file = std::make_shared<velmora::CFile>();
  velmora::CVorbis source;
  if (file->Open(path) || source.Open(file)) std::abort();
  std::vector<uint8_t> half(44100 * 4);
  double ours = 0, theirs = 0;
  size_t decoded = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    decoded = DecodeWithSource(source, half);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    if (velmora::test::DecodeVorbisInPieces(Music(), half, [](size_t) {}) != static_cast<int64_t>(decoded))
      std::abort();
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::remove(path);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / iterations;
  state.counters["vorbisfile_ms"] = 1000 * theirs / iterations;
  state.counters["overhead_pct"] = 100 * (ours - theirs) / theirs;
  state.counters["realtime_factor"] = (decoded / (44100.0 * 4)) / (ours / iterations);
  state.SetBytesProcessed(static_cast<int64_t>(2 * decoded * state.iterations()));
}
BENCHMARK(BM_VorbisDecodeMinute)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
