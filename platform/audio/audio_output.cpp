// The one output of the process: the SDL device or the clock that drives the mixer,
// the list of buffers it mixes, the fade-out tails of stopped buffers, and the capture
// for tests. Everything the mixer reads is guarded by one lock, held by the game thread
// only to change a play state and by the callback while it mixes one period.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/audio/alsa_messages.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"

namespace velmora::platform {

struct AudioBuffer::Voice : audio::MixerVoice {};

namespace {

using audio::kRampFrames;
using audio::MixerVoice;

// A stopped or released buffer that is still fading out.
struct Tail {
  std::array<float, 2 * kRampFrames> samples{};
  uint32_t left = 0;
};

struct Output {
  std::mutex lock;
  // Every live buffer's voice; the mixer skips those that are not playing.
  std::vector<MixerVoice*> voices;
  std::array<Tail, 32> tails;
  std::weak_ptr<AudioDevice> device;
  bool forceClock = false;

  bool clockRunning = false;
  uint32_t clockLast = 0;
  uint64_t clockMilliseconds = 0;
  uint64_t clockFrames = 0;
  std::array<float, 2 * kAudioPeriodFrames> scratch{};

  bool capturing = false;
  // Reserved in full when the capture starts, so that appending never allocates.
  std::vector<float> capture;
  size_t captureLimit = 0;

  // The SDL device while it is open (game thread only).
  SDL_AudioDeviceID sdlDevice = 0;
};

Output& State() {
  static Output output;
  return output;
}

// Stops SDL's thread and closes the device, if one is open.
void CloseSdlOutput(Output& output) {
  const SDL_AudioDeviceID device = output.sdlDevice;
  if (device == 0) return;
  output.sdlDevice = 0;
  // Outside the lock: closing waits for the callback, which may be waiting for it.
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// exit() destroys the output with the other static objects while the device's thread
// may still mix from it: whichever way the program ends, the device closes first.
void CloseSdlOutputAtExit() {
  CloseSdlOutput(State());
}

void StartTail(Output& output, const MixerVoice& voice) {
  if (!voice.playing || voice.gain == 0.0f) return;
  for (Tail& tail : output.tails) {
    if (tail.left != 0) continue;
    audio::RenderFadeOut(voice, tail.samples.data());
    tail.left = kRampFrames;
    return;
  }
}

// Mixes `frames` frames into `out` (when null, only moves everything on).
void MixLocked(Output& output, float* out, uint32_t frames) {
  if (out) std::fill(out, out + 2 * size_t{frames}, 0.0f);
  for (MixerVoice* voice : output.voices) audio::MixVoice(*voice, out, frames);
  for (Tail& tail : output.tails) {
    if (tail.left == 0) continue;
    const uint32_t count = std::min(tail.left, frames);
    if (out) {
      const float* from = tail.samples.data() + 2 * (kRampFrames - tail.left);
      for (uint32_t i = 0; i < 2 * count; ++i) out[i] += from[i];
    }
    tail.left -= count;
  }
  if (out && output.capturing) {
    const size_t room = output.captureLimit - output.capture.size();
    const size_t count = std::min(room, 2 * size_t{frames});
    output.capture.insert(output.capture.end(), out, out + count);
  }
}

void StepClockLocked(Output& output) {
  if (!output.clockRunning) return;
  const uint32_t now = ClockMilliseconds();
  output.clockMilliseconds += static_cast<uint32_t>(now - output.clockLast);
  output.clockLast = now;
  uint64_t due = output.clockMilliseconds * kAudioOutputRate / 1000 - output.clockFrames;
  output.clockFrames += due;
  while (due > 0) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(due, kAudioPeriodFrames));
    MixLocked(output, output.capturing ? output.scratch.data() : nullptr, count);
    due -= count;
  }
}

// Holds the output's lock with the clock stepped up to now.
class MixerLock {
 public:
  MixerLock() : guard_(State().lock) { StepClockLocked(State()); }
  Output& output() { return State(); }

 private:
  std::lock_guard<std::mutex> guard_;
};

void SDLCALL MixCallback(void*, Uint8* stream, int length) {
  Output& output = State();
  std::lock_guard<std::mutex> guard(output.lock);
  MixLocked(output, reinterpret_cast<float*>(stream), static_cast<uint32_t>(length) / (2 * sizeof(float)));
}

// Says once per process that the game runs silent, and why.
void ReportSilence() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "No sound device opens (%s): the game runs silent.\n", SDL_GetError());
  std::fflush(stderr);
}

// 0 when SDL has no device to offer.
SDL_AudioDeviceID OpenSdlOutput() {
  audio::SilenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kAudioOutputRate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(kAudioPeriodFrames);
  wanted.callback = MixCallback;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device;
}

}  // namespace

bool AudioFormat::IsPlayable() const {
  return (bitsPerSample == 8 || bitsPerSample == 16) && (channels == 1 || channels == 2) &&
         samplesPerSec >= 1000 && samplesPerSec <= 384000;
}

std::shared_ptr<AudioDevice> OpenAudioDevice() {
  Output& output = State();
  if (std::shared_ptr<AudioDevice> existing = output.device.lock()) return existing;
  std::shared_ptr<AudioDevice> device(new AudioDevice());
  if (!output.forceClock) {
    device->sdlDevice_ = OpenSdlOutput();
    if (device->sdlDevice_ == 0) ReportSilence();
  }
  device->clockDriven_ = device->sdlDevice_ == 0;
  if (device->clockDriven_) {
    std::lock_guard<std::mutex> guard(output.lock);
    output.clockRunning = true;
    output.clockLast = ClockMilliseconds();
    output.clockMilliseconds = 0;
    output.clockFrames = 0;
  } else {
    output.sdlDevice = device->sdlDevice_;
    // Registered after the output was made, so that it runs before the output goes.
    static const bool closesAtExit = std::atexit(&CloseSdlOutputAtExit) == 0;
    (void)closesAtExit;
    SDL_PauseAudioDevice(device->sdlDevice_, 0);
  }
  output.device = device;
  return device;
}

AudioDevice::~AudioDevice() {
  Output& output = State();
  CloseSdlOutput(output);
  std::lock_guard<std::mutex> guard(output.lock);
  output.clockRunning = false;
  for (Tail& tail : output.tails) tail.left = 0;
}

bool AudioDevice::SetPrimaryFormat(const AudioFormat& format) {
  return !format.IsPlayable();
}

std::unique_ptr<AudioBuffer> AudioDevice::CreateBuffer(const AudioFormat& format, uint32_t bytes) {
  if (!format.IsPlayable() || bytes < format.BlockAlign() || bytes > kAudioBufferMaxBytes) return nullptr;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[bytes]);
  if (!data) return nullptr;
  std::memset(data.get(), format.bitsPerSample == 8 ? 0x80 : 0, bytes);
  return std::unique_ptr<AudioBuffer>(new AudioBuffer(shared_from_this(), format, bytes, std::move(data)));
}

AudioBuffer::AudioBuffer(std::shared_ptr<AudioDevice> device, const AudioFormat& format, uint32_t size,
                         std::unique_ptr<uint8_t[]> data)
    : device_(std::move(device)),
      format_(format),
      size_(size),
      data_(std::move(data)),
      voice_(std::make_unique<Voice>()) {
  voice_->data = data_.get();
  voice_->frames = size / format.BlockAlign();
  voice_->bitsPerSample = format.bitsPerSample;
  voice_->channels = format.channels;
  voice_->step = audio::StepForRate(format.samplesPerSec, kAudioOutputRate);
  MixerLock lock;
  lock.output().voices.push_back(voice_.get());
}

AudioBuffer::~AudioBuffer() {
  MixerLock lock;
  Output& output = lock.output();
  StartTail(output, *voice_);
  output.voices.erase(std::remove(output.voices.begin(), output.voices.end(), voice_.get()),
                      output.voices.end());
}

bool AudioBuffer::Lock(uint32_t offset, uint32_t bytes, AudioRegion& region) {
  region = AudioRegion();
  if (offset >= size_ || bytes == 0 || bytes > size_) return true;
  region.first = data_.get() + offset;
  region.firstBytes = std::min(bytes, size_ - offset);
  if (region.firstBytes < bytes) {
    region.second = data_.get();
    region.secondBytes = bytes - region.firstBytes;
  }
  return false;
}

bool AudioBuffer::Unlock(const AudioRegion& region) {
  const uint8_t* begin = data_.get();
  const uint8_t* end = begin + size_;
  if (!region.first || region.first < begin || region.first + region.firstBytes > end) return true;
  if (region.second && (region.second != begin || region.secondBytes > size_)) return true;
  // Taking the lock publishes the written samples to the mixer's thread.
  MixerLock lock;
  return false;
}

bool AudioBuffer::Play(bool looping) {
  MixerLock lock;
  voice_->looping = looping;
  if (!voice_->playing) {
    voice_->playing = true;
    voice_->gain = voice_->targetGain;
    voice_->rampLeft = 0;
  }
  return false;
}

bool AudioBuffer::Stop() {
  MixerLock lock;
  StartTail(lock.output(), *voice_);
  voice_->playing = false;
  voice_->gain = voice_->targetGain;
  voice_->rampLeft = 0;
  return false;
}

bool AudioBuffer::SetCurrentPosition(uint32_t offset) {
  if (offset > size_) return true;
  MixerLock lock;
  voice_->position = (uint64_t{offset / format_.BlockAlign()} % voice_->frames) << 32;
  return false;
}

bool AudioBuffer::GetCurrentPosition(uint32_t& play, uint32_t& write) {
  MixerLock lock;
  const uint32_t frame = static_cast<uint32_t>(voice_->position >> 32);
  // What the mixer may take in its next period, rounded up.
  const uint64_t ahead = ((voice_->step * kAudioPeriodFrames) >> 32) + 1;
  play = frame * format_.BlockAlign();
  write = static_cast<uint32_t>((frame + ahead) % voice_->frames) * format_.BlockAlign();
  return false;
}

bool AudioBuffer::GetStatus(uint32_t& status) {
  MixerLock lock;
  status = 0;
  if (voice_->playing) status = kAudioStatusPlaying | (voice_->looping ? kAudioStatusLooping : 0);
  return false;
}

bool AudioBuffer::SetVolume(int32_t hundredthsOfDecibel) {
  volume_ = std::clamp(hundredthsOfDecibel, kAudioVolumeMin, kAudioVolumeMax);
  MixerLock lock;
  audio::SetVoiceGain(*voice_, audio::GainOfVolume(volume_));
  return false;
}

void ForceAudioClock(bool force) {
  State().forceClock = force;
}

void StepAudioClock() {
  MixerLock lock;
}

void StartAudioCapture(uint32_t maxFrames) {
  std::vector<float> fresh;
  fresh.reserve(2 * size_t{maxFrames});
  MixerLock lock;
  Output& output = lock.output();
  output.capture.swap(fresh);
  output.captureLimit = 2 * size_t{maxFrames};
  output.capturing = true;
}

std::vector<float> TakeAudioCapture() {
  std::vector<float> fresh;
  fresh.reserve(State().captureLimit);
  MixerLock lock;
  Output& output = lock.output();
  output.capture.swap(fresh);
  return fresh;
}

void StopAudioCapture() {
  std::vector<float> dropped;
  MixerLock lock;
  Output& output = lock.output();
  output.capturing = false;
  output.capture.swap(dropped);
  output.captureLimit = 0;
}

}  // namespace velmora::platform
