// Sound output: stands in for the part of DirectSound that the sound player uses, over
// one SDL audio device shared by every buffer.
//
// Offers a device (OpenAudioDevice) whose primary format can be set, and PCM buffers
// made on it (8 or 16 bits, mono or stereo, any common rate) that are written through
// Lock and Unlock, played once or looping from a play cursor, stopped, moved and given a
// volume in hundredths of a decibel (0 full, -10000 silent), with status bits and play
// and write cursors. SDL's callback mixes every playing buffer into 32-bit float stereo
// at kAudioOutputRate: it resamples other rates linearly, advances and wraps the play
// cursors, and ramps every volume change, every stop and every release of a playing
// buffer over a few milliseconds so that nothing clicks. The callback never allocates
// and waits only for the short moments in which the game thread changes a buffer's
// play state; writing samples happens outside that lock, into the part of the buffer
// that does not play.
//
// When no audio device can be opened (no sound card, no sound server) the device runs
// its buffers on the platform clock instead: cursors move, buffers played once end,
// and everything the game sees behaves as with a device. One line on the standard
// error says so, once per process; ALSA's own messages of the failed attempt are not
// printed. Tests may ask for the clock
// even when a device could open (ForceAudioClock) and record the mixed output of a
// span of time (StartAudioCapture, TakeAudioCapture); with a fake clock the output is
// then exactly determined.
//
// Does not: lose buffers (there is nothing to restore), set a cooperative level, pan,
// change a buffer's frequency, notify positions or capture from a microphone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::platform {

// Interleaved little-endian PCM: 8-bit unsigned or 16-bit signed samples.
struct AudioFormat {
  uint32_t samplesPerSec = 0;
  uint16_t bitsPerSample = 0;
  uint16_t channels = 0;

  uint32_t BlockAlign() const { return uint32_t{channels} * (bitsPerSample / 8); }
  // False for anything the mixer cannot play: other sample sizes, more than two
  // channels, rates outside 1000..384000.
  bool IsPlayable() const;
};

// Buffer status bits.
constexpr uint32_t kAudioStatusPlaying = 1;
constexpr uint32_t kAudioStatusLooping = 4;

// Volumes in hundredths of a decibel.
constexpr int32_t kAudioVolumeMax = 0;
constexpr int32_t kAudioVolumeMin = -10000;

// The mixed output: interleaved stereo float samples at this rate.
constexpr uint32_t kAudioOutputRate = 44100;
// Frames mixed per device period.
constexpr uint32_t kAudioPeriodFrames = 1024;
// Buffers larger than this are refused.
constexpr uint32_t kAudioBufferMaxBytes = 0x0FFFFFFF;

// The two parts of a locked region: the second is used when the region wraps past the
// end of the buffer, else it is null with 0 bytes.
struct AudioRegion {
  uint8_t* first = nullptr;
  uint32_t firstBytes = 0;
  uint8_t* second = nullptr;
  uint32_t secondBytes = 0;
};

class AudioDevice;

// A secondary buffer. Every operation returns true on failure. Game thread only.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t GetSize() const { return size_; }
  const AudioFormat& GetFormat() const { return format_; }

  // Hands out `bytes` from `offset` for writing; fails when the offset lies outside
  // the buffer or the count exceeds its size. Unlock publishes what was written to the
  // mixer.
  bool Lock(uint32_t offset, uint32_t bytes, AudioRegion& region);
  bool Unlock(const AudioRegion& region);
  // Plays from the play cursor; a buffer played once stops at its end.
  bool Play(bool looping);
  // Stops where it is; the cursor stays.
  bool Stop();
  bool SetCurrentPosition(uint32_t offset);
  // The play cursor and the write cursor (ahead of it by what the mixer may take
  // next: writing between the two is unsafe), in bytes.
  bool GetCurrentPosition(uint32_t& play, uint32_t& write);
  bool GetStatus(uint32_t& status);
  // Clamped to kAudioVolumeMin..kAudioVolumeMax; kAudioVolumeMin is silence.
  bool SetVolume(int32_t hundredthsOfDecibel);
  int32_t GetVolume() const { return volume_; }

 private:
  friend class AudioDevice;
  struct Voice;
  AudioBuffer(std::shared_ptr<AudioDevice> device, const AudioFormat& format, uint32_t size,
              std::unique_ptr<uint8_t[]> data);

  std::shared_ptr<AudioDevice> device_;
  AudioFormat format_;
  uint32_t size_;
  std::unique_ptr<uint8_t[]> data_;
  std::unique_ptr<Voice> voice_;
  int32_t volume_ = kAudioVolumeMax;
};

// The one output of the process; every holder of a device or a buffer keeps it open.
class AudioDevice : public std::enable_shared_from_this<AudioDevice> {
 public:
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The format the output is asked for; the mixer converts every buffer to its own
  // output, so this only checks that the format is playable. True on failure.
  bool SetPrimaryFormat(const AudioFormat& format);
  // A silent, stopped buffer at full volume; null when the format is not playable,
  // the size is 0 or above kAudioBufferMaxBytes, or memory runs out.
  std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes);
  // True when the buffers run on the clock rather than through a sound device.
  bool IsClockDriven() const { return clockDriven_; }

 private:
  friend std::shared_ptr<AudioDevice> OpenAudioDevice();
  AudioDevice() = default;

  uint32_t sdlDevice_ = 0;
  bool clockDriven_ = true;
};

// The shared device, opened on first use; never null. It closes when the last holder
// lets go.
std::shared_ptr<AudioDevice> OpenAudioDevice();

// Runs the next device opened on the clock even when a sound device is there.
void ForceAudioClock(bool force);
// A clock-driven device mixes the time passed since its last step; every buffer
// operation steps it first. Nothing happens with a sound device.
void StepAudioClock();

// Records the mixed output from now on, at most `maxFrames` frames (the rest is
// dropped), and forgets what an earlier capture held.
void StartAudioCapture(uint32_t maxFrames);
// Steps the clock, then hands over what was recorded since the start or the last take
// (interleaved stereo floats at kAudioOutputRate) and goes on recording.
std::vector<float> TakeAudioCapture();
void StopAudioCapture();

}  // namespace velmora::platform
