#include "platform/video/movie.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/file/native_file.h"
#include "platform/video/frame_queue.h"
#include "platform/video/movie_decoder.h"
#include "platform/video/movie_sound.h"
#include "platform/video/pcm_ring.h"

namespace velmora::platform {
namespace {

// How long the decoder sleeps at most while it waits for the game thread.
constexpr int32_t kIdleWaitMilliseconds = 20;
// The decoded sound waiting for the output: one second.
constexpr size_t kPcmBytes = size_t{kAudioOutputRate} * video::kPcmFrameBytes;

}  // namespace

struct Movie::Impl {
  std::unique_ptr<video::Decoder> decoder;
  video::FrameQueue frames{kQueuedFrames};
  video::PcmRing pcm{kPcmBytes};
  video::SharedState shared;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> decoderDone{false};

  // Game thread only.
  video::MovieSound sound;
  bool soundPlays = false;
  bool playing = false;
  std::unique_ptr<MovieFrame> shown;
  // The shown picture changed since TakeFrame handed one out.
  bool fresh = false;
  int64_t shownEnd = 0;
  int64_t dropped = 0;
  int64_t time = 0;
  // The platform clock, for a movie without sound and after the sound has ended:
  // `runningSince` (platform milliseconds) is when the movie's clock read `runningFrom`.
  bool platformClockRuns = false;
  uint32_t runningSince = 0;
  int64_t runningFrom = 0;

  ~Impl() {
    stop.store(true);
    frames.Notify();
    if (thread.joinable()) thread.join();
  }

  void Run() {
    while (!stop.load(std::memory_order_relaxed)) {
      const uint64_t seen = frames.Generation();
      const video::Decoder::Step step = decoder->Work(frames, pcm, shared);
      if (step == video::Decoder::Step::kEnded) {
        decoderDone.store(true, std::memory_order_release);
        return;
      }
      if (step == video::Decoder::Step::kBlocked) frames.WaitForChange(seen, kIdleWaitMilliseconds);
    }
  }

  bool SoundIsOver() const {
    return shared.soundDone.load(std::memory_order_acquire) && pcm.Available() == 0 &&
           sound.HasPlayedAllWritten();
  }

  void StartPlatformClock(int64_t from) {
    platformClockRuns = true;
    runningSince = ClockMilliseconds();
    runningFrom = from;
  }

  void MoveClock() {
    if (platformClockRuns) {
      time = runningFrom + static_cast<uint32_t>(ClockMilliseconds() - runningSince);
      return;
    }
    if (soundPlays) {
      const int64_t start = shared.soundStart.load(std::memory_order_acquire);
      if (start >= 0)
        time = start + static_cast<int64_t>(sound.PlayedSoundFrames() * 1000 / kAudioOutputRate);
      // After the sound, or without any, the pictures go on by the platform clock.
      if (SoundIsOver()) StartPlatformClock(time);
      return;
    }
    // A movie without sound starts when its first picture is ready.
    if (frames.ReadyCount() != 0 || decoderDone.load(std::memory_order_acquire)) StartPlatformClock(0);
  }
};

Movie::Movie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Movie::~Movie() = default;

std::unique_ptr<Movie> Movie::Open(const std::string& name, MovieError* error) {
  MovieError reason = MovieError::kNotFound;
  const std::string path = ToNativePath(name);
  std::error_code failed;
  // A pipe or a device would block the reader, and a folder is no movie.
  std::string head;
  const bool readable = !path.empty() && std::filesystem::is_regular_file(path, failed) &&
                        ReadFileHead(name, sizeof kSaveFileSignature, &head);
  std::unique_ptr<video::Decoder> decoder;
  if (readable && BeginsAsASave(head)) {
    // A save's variables may hold a movie's bytes, which the demuxers' probes find
    // wherever they lie.
    reason = MovieError::kNotAMovie;
  } else if (readable) {
    decoder = video::OpenDecoder(path, reason);
  }
  if (error) *error = decoder ? MovieError::kNone : reason;
  if (!decoder) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->decoder = std::move(decoder);
  return std::unique_ptr<Movie>(new Movie(std::move(impl)));
}

bool Movie::HasVideo() const {
  return impl_->decoder->HasVideo();
}

bool Movie::HasAudio() const {
  return impl_->decoder->HasAudio();
}

int32_t Movie::GetWidth() const {
  return impl_->decoder->GetWidth();
}

int32_t Movie::GetHeight() const {
  return impl_->decoder->GetHeight();
}

void Movie::GetAspectRatio(int32_t& x, int32_t& y) const {
  impl_->decoder->GetAspectRatio(x, y);
}

void Movie::SetOutputSize(int32_t width, int32_t height) {
  const uint64_t size = width > 0 && height > 0
                            ? uint64_t{static_cast<uint32_t>(width)} << 32 | static_cast<uint32_t>(height)
                            : 0;
  impl_->shared.outputSize.store(size, std::memory_order_relaxed);
}

void Movie::SetVolume(int32_t hundredthsOfDecibel) {
  impl_->sound.SetVolume(std::clamp(hundredthsOfDecibel, kAudioVolumeMin, kAudioVolumeMax));
}

void Movie::Play() {
  Impl& impl = *impl_;
  if (impl.playing) return;
  impl.playing = true;
  // Without an output for the sound (memory ran out) the movie plays silent.
  impl.soundPlays = impl.decoder->HasAudio() && !impl.sound.Start();
  if (!impl.soundPlays) impl.shared.soundDone.store(true);
  impl.thread = std::thread([&impl] { impl.Run(); });
}

void Movie::Update() {
  Impl& impl = *impl_;
  if (!impl.playing) return;
  if (impl.soundPlays) {
    if (impl.sound.Update(impl.pcm)) impl.frames.Notify();
  } else if (impl.pcm.Available() != 0) {
    // Sound nobody plays must not hold the decoder.
    uint8_t scrap[4096];
    while (impl.pcm.Read(scrap, sizeof(scrap)) != 0) {
    }
    impl.frames.Notify();
  }
  impl.MoveClock();
  // The queue moves on here, whether or not the picture is drawn, so that the end of
  // the movie never waits for a frame that is not drawn.
  if (impl.frames.TakeDue(impl.time, impl.shown, impl.dropped)) {
    impl.fresh = true;
    impl.shownEnd = impl.shown->time + impl.shown->duration;
  }
}

const MovieFrame* Movie::TakeFrame() {
  Impl& impl = *impl_;
  if (!impl.fresh) return nullptr;
  impl.fresh = false;
  return impl.shown.get();
}

const MovieFrame* Movie::GetCurrentFrame() const {
  return impl_->shown.get();
}

bool Movie::IsFinished() const {
  const Impl& impl = *impl_;
  return impl.playing && impl.decoderDone.load(std::memory_order_acquire) && impl.frames.ReadyCount() == 0 &&
         (!impl.soundPlays || impl.SoundIsOver()) && impl.time >= impl.shownEnd;
}

int64_t Movie::GetTime() const {
  return impl_->time;
}

size_t Movie::GetQueuedFrames() const {
  return impl_->frames.ReadyCount();
}

bool Movie::IsDecoderIdle() const {
  return impl_->decoderDone.load(std::memory_order_acquire) || impl_->frames.IsIdle();
}

int64_t Movie::GetDroppedFrames() const {
  return impl_->dropped;
}

}  // namespace velmora::platform
