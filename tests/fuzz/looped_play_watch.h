// What the sound-source targets check while the player plays an input looped: each
// fill of the player's buffer (the play's, then the refill of a half) costs what it
// fills, however short the sound. A sound of one sample must not be rewound and read
// again for every sample of a second.
//
//   LoopedPlayWork work;
//   auto file = std::make_shared<CountingFile>(work);   // the file the source reads
//   auto sound = std::make_shared<CountingSound>(source, work);
//   player.Open(sound, whole); work = {}; player.Play(true);
//   Finding finding = CheckFill(work, filledBytes, halfBytes, fileBytes);
//
// A fill rewinds the sound (a seek of its file, or of the Vorbis decoder through its
// pages) a few times, and once more for each half-buffer it fills; it reads the sound
// once after each rewind and a few times more, takes no more bytes from it than it
// fills, and reads the file twice for each read of the sound (a seek and a read), and
// its header again for each loop part it opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/file/cvelmorapackfile.h"
#include "classes/sound/isound.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

struct LoopedPlayWork {
  uint64_t soundReads = 0;
  uint64_t rewinds = 0;
  uint64_t soundBytes = 0;
  uint64_t fileOpens = 0;
  uint64_t fileReads = 0;
  uint64_t fileBytes = 0;
};

// The file kind the engine opens sounds with, counting its opens and reads, and those
// of its clones (the loop part of an intro).
class CountingFile : public CVelmoraPackFile {
 public:
  explicit CountingFile(LoopedPlayWork& work) : work_(work) {}

  CFile* Clone(bool) override { return new CountingFile(work_); }
  bool Open(const char* name) override {
    ++work_.fileOpens;
    return CVelmoraPackFile::Open(name);
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    const uint32_t read = CVelmoraPackFile::Read(buffer, count);
    ++work_.fileReads;
    work_.fileBytes += read;
    return read;
  }

 private:
  LoopedPlayWork& work_;
};

// A sound source as the player sees it, counting its reads and rewinds.
class CountingSound : public ISound {
 public:
  CountingSound(std::shared_ptr<ISound> sound, LoopedPlayWork& work)
      : sound_(std::move(sound)), work_(work) {}

  bool Open(std::shared_ptr<CFile> stream) override { return sound_->Open(std::move(stream)); }
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    const int32_t read = sound_->Read(buffer, count);
    ++work_.soundReads;
    if (read > 0) work_.soundBytes += static_cast<uint64_t>(read);
    return read;
  }
  void Rewind() override {
    ++work_.rewinds;
    sound_->Rewind();
  }
  uint32_t GetSamplesPerSec() override { return sound_->GetSamplesPerSec(); }
  uint16_t GetBitsPerSample() override { return sound_->GetBitsPerSample(); }
  uint16_t GetChannels() override { return sound_->GetChannels(); }
  uint32_t GetSize() override { return sound_->GetSize(); }

 private:
  std::shared_ptr<ISound> sound_;
  LoopedPlayWork& work_;
};

// "" when the work of one fill of `filled` bytes, with half-buffers of `half` bytes, of
// a sound from a file of `fileSize` bytes stayed within the bounds above.
inline Finding CheckFill(const LoopedPlayWork& work, uint64_t filled, uint64_t half, uint64_t fileSize) {
  const auto over = [&](const char* what, uint64_t done, uint64_t allowed) {
    return Found("a looped fill did more than it plays", std::to_string(done) + " " + what + " for " +
                                                             std::to_string(filled) + " bytes (at most " +
                                                             std::to_string(allowed) + ")");
  };
  const uint64_t rewinds = 4 + (half == 0 ? 0 : filled / half);
  if (work.rewinds > rewinds) return over("rewinds", work.rewinds, rewinds);
  if (work.soundReads > rewinds + 2) return over("reads of the sound", work.soundReads, rewinds + 2);
  if (work.soundBytes > filled) return over("bytes of the sound", work.soundBytes, filled);
  const uint64_t headerReads = work.fileOpens * (fileSize / 4 + 16);
  if (work.fileReads > 2 * work.soundReads + 2 + headerReads)
    return over("reads of the file", work.fileReads, 2 * work.soundReads + 2 + headerReads);
  if (work.fileBytes > filled + work.fileOpens * fileSize)
    return over("bytes of the file", work.fileBytes, filled + work.fileOpens * fileSize);
  return Finding();
}

}  // namespace velmora::fuzz
