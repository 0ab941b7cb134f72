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
//
// Opening: that file opened by our source, whose open reads every Vorbis setup before
// vorbisfile sees the file, beside the file read into memory and opened by vorbisfile
// alone (check_pct: the setup check's share of our open); and a file whose one codebook
// of 2^20 entries crashes the decoder at its first packet, refused by our source,
// beside the ordinary file's open by our source. peak_KB is the most that the open
// holds at once in C++ allocations (the file's copy among them; libogg's and
// vorbisfile's own buffers are not counted).
//
// Looping: the refill of one half-buffer (a second) of a looped sound of one sample at
// 384 kHz, beside the refill of a long looped sound of the same format (ten seconds),
// Ogg Vorbis and WAVE: x_base is the short sound's cost against the long one's (target
// at most 1).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/baseline.h"
#include "classes/file/cfile.h"
#include "classes/sound/cdxsound.h"
#include "classes/sound/cvorbis.h"
#include "classes/sound/cwave.h"
#include "classes/sound/oggvorbissetups.h"
#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "tests/support/sound_fixtures.h"

#include <vorbis/vorbisfile.h>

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

// A file of the system's temporary folder holding `bytes`, removed with the object.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes) {
    const int fd = mkstemp(path_);
    if (fd < 0) std::abort();
    std::FILE* out = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  ~TemporaryFile() { std::remove(path_); }
  const char* path() const { return path_; }

 private:
  char path_[32] = "/tmp/velmora-sound-bench-XXXXXX";
};

struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

size_t ReadMemory(void* into, size_t size, size_t count, void* source) {
  auto& memory = *static_cast<MemoryFile*>(source);
  const size_t items = std::min(count, (memory.bytes->size() - memory.at) / size);
  std::memcpy(into, memory.bytes->data() + memory.at, items * size);
  memory.at += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int origin) {
  auto& memory = *static_cast<MemoryFile*>(source);
  const ogg_int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? memory.at : memory.bytes->size();
  if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(memory.bytes->size())) return -1;
  memory.at = static_cast<size_t>(base + offset);
  return 0;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryFile*>(source)->at);
}

// What our open did before the setup check: the file read into memory, then opened by
// vorbisfile.
void OpenWithVorbisfile(const char* path) {
  velmora::CFile file;
  if (file.Open(path)) std::abort();
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
  file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  MemoryFile memory{&bytes};
  OggVorbis_File decoder;
  const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
  if (ov_open_callbacks(&memory, &decoder, nullptr, 0, callbacks) < 0) std::abort();
  ov_clear(&decoder);
}

// Opens `path` with our source; true when it opened. The most held at once goes to
// `peak`.
bool OpenWithSource(const char* path, int64_t& peak) {
  velmora::bench::ResetPeakHeldBytes();
  const int64_t before = velmora::bench::HeldBytesOfThisThread();
  auto file = std::make_shared<velmora::CFile>();
  velmora::CVorbis source;
  const bool opened = !file->Open(path) && !source.Open(file);
  peak = velmora::bench::PeakHeldBytesOfThisThread() - before;
  return opened;
}

void BM_VorbisOpenMinute(benchmark::State& state) {
  const TemporaryFile music(Music());
  int64_t peak = 0;
  velmora::bench::RunBeside(
      state,
      [&] {
        if (!OpenWithSource(music.path(), peak)) std::abort();
      },
      [&] { OpenWithVorbisfile(music.path()); });
  const auto* data = reinterpret_cast<const uint8_t*>(Music().data());
  const double check = velmora::bench::NanosecondsPerCall([&] {
    velmora::VorbisSetupCost cost;
    if (velmora::ReadOggVorbisSetups(data, Music().size(), cost) != velmora::VorbisSetupReading::kRead)
      std::abort();
  });
  const double ours = state.counters["x_base"] * state.counters["base_ns"];
  state.counters["check_us"] = check / 1000;
  state.counters["check_pct"] = 100 * check / ours;
  state.counters["file_KB"] = static_cast<double>(Music().size()) / 1024;
  state.counters["peak_KB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_VorbisOpenMinute)->Unit(benchmark::kMicrosecond);

void BM_VorbisRefuseCostlySetup(benchmark::State& state) {
  const std::string costly = velmora::test::VorbisWithBooks(1, 20);
  const TemporaryFile refused(costly);
  const TemporaryFile music(Music());
  int64_t peak = 0, ordinaryPeak = 0;
  velmora::bench::RunBeside(
      state,
      [&] {
        if (OpenWithSource(refused.path(), peak)) std::abort();
      },
      [&] {
        if (!OpenWithSource(music.path(), ordinaryPeak)) std::abort();
      });
  state.counters["file_B"] = static_cast<double>(costly.size());
  state.counters["peak_KB"] = static_cast<double>(peak) / 1024;
  state.counters["base_peak_KB"] = static_cast<double>(ordinaryPeak) / 1024;
}
BENCHMARK(BM_VorbisRefuseCostlySetup)->Unit(benchmark::kMicrosecond);

// A sound of the file `path` played looped by a player on the clock-driven output, its
// play cursor half a second into the first half; each Refill moves it on a second and
// refills the half it left.
template <typename Source>
class LoopingPlayer {
 public:
  LoopingPlayer(velmora::platform::FakeClock& clock, const char* path) : clock_(clock) {
    auto file = std::make_shared<velmora::CFile>();
    auto source = std::make_shared<Source>();
    if (file->Open(path) || source->Open(file) || player_.Open(source, false) || player_.Play(true))
      std::abort();
    clock_.Advance(500);
    player_.Update();
  }
  void Refill() {
    clock_.Advance(1000);
    player_.Update();
  }

 private:
  velmora::platform::FakeClock& clock_;
  velmora::CDxSound player_;
};

template <typename Source>
void LoopRefillBeside(benchmark::State& state, const std::string& oneSample, const std::string& tenSeconds) {
  velmora::platform::ScopedFakeClock clock;
  velmora::platform::ForceAudioClock(true);
  const TemporaryFile shortFile(oneSample);
  const TemporaryFile longFile(tenSeconds);
  double shortNs = 0;
  {
    LoopingPlayer<Source> player(clock, shortFile.path());
    const auto start = Clock::now();
    for (auto _ : state) player.Refill();
    shortNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
              static_cast<double>(state.iterations());
  }
  LoopingPlayer<Source> baseline(clock, longFile.path());
  velmora::bench::ReportBeside(state, shortNs, [&] { baseline.Refill(); });
  velmora::platform::ForceAudioClock(false);
}

void BM_LoopRefillOneSampleVorbis(benchmark::State& state) {
  velmora::test::SilentVorbis sound;
  sound.rate = 384000;
  sound.lengthBits = 4;
  sound.samples = 1;
  const std::string oneSample = velmora::test::MakeSilentVorbis(sound);
  sound.samples = 384000 * 10;
  LoopRefillBeside<velmora::CVorbis>(state, oneSample, velmora::test::MakeSilentVorbis(sound));
}
BENCHMARK(BM_LoopRefillOneSampleVorbis)->Unit(benchmark::kMicrosecond);

void BM_LoopRefillOneSampleWave(benchmark::State& state) {
  const std::string oneSample = velmora::test::Wave(1, 384000, 16, velmora::test::Pcm16({1000}));
  const std::string tenSeconds =
      velmora::test::Wave(1, 384000, 16, velmora::test::Pcm16(velmora::test::Counting(384000 * 10, 1)));
  LoopRefillBeside<velmora::CWave>(state, oneSample, tenSeconds);
}
BENCHMARK(BM_LoopRefillOneSampleWave)->Unit(benchmark::kMicrosecond);

}  // namespace
