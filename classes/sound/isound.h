// A decoded sound: PCM bytes handed out on demand by a sound source.
//
// Bytes are interleaved little-endian samples as in a WAVE file. A source whose file's
// base name ends in "_a" goes on, when its data runs out, with the sibling that ends in
// "_b"; from then on it is that file, and rewinding restarts it, so that a looping
// sound plays its intro once and then loops the rest.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

class ISound {
 public:
  // Read results besides a byte count.
  static constexpr int32_t kReadError = -1;
  // No data yet; the player leaves its buffer as it is.
  static constexpr int32_t kNoDataYet = -2;

  virtual ~ISound() = default;

  // Reads the headers from the start of the stream and keeps it; true on failure.
  // Opening again replaces what the source had.
  virtual bool Open(std::shared_ptr<CFile> stream) = 0;
  // Writes up to `count` bytes; the number written (0 at the end of the data), or
  // kReadError.
  virtual int32_t Read(uint8_t* buffer, uint32_t count) = 0;
  // Back to the first sample of the current file.
  virtual void Rewind() = 0;
  virtual uint32_t GetSamplesPerSec() = 0;
  virtual uint16_t GetBitsPerSample() = 0;
  virtual uint16_t GetChannels() = 0;
  // Total PCM bytes of the current file.
  virtual uint32_t GetSize() = 0;
  // The memory it keeps while open beyond a small fixed share (CDxSound::kSoundBytes):
  // a copy of its file, say.
  virtual uint64_t GetHeldBytes() { return 0; }
};

}  // namespace velmora
