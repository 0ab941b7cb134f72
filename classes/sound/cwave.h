// A RIFF WAVE source: uncompressed PCM read straight from the file as the player asks.
//
// The header is checked against the file: a chunk that reaches past the end fails the
// open, and a "data" chunk longer than what follows it is cut to the bytes that are
// really there (whole sample frames only).
#pragma once

#include <cstdint>
#include <memory>

#include "classes/sound/isound.h"

namespace velmora {

class CWave : public ISound {
 public:
  bool Open(std::shared_ptr<CFile> stream) override;
  int32_t Read(uint8_t* buffer, uint32_t count) override;
  void Rewind() override;
  uint32_t GetSamplesPerSec() override { return samplesPerSec_; }
  uint16_t GetBitsPerSample() override { return bitsPerSample_; }
  uint16_t GetChannels() override { return channels_; }
  uint32_t GetSize() override { return dataSize_; }
  // A WAVE opens under no terms: its loop part neither (loopsibling.h).
  void PrepareLoopPart(CWave&) const {}

 private:
  std::shared_ptr<CFile> stream_;
  bool opened_ = false;
  uint32_t samplesPerSec_ = 0;
  uint16_t bitsPerSample_ = 0;
  uint16_t channels_ = 0;
  uint32_t dataSize_ = 0;
  int32_t dataStart_ = 0;
  uint32_t readPosition_ = 0;
};

}  // namespace velmora
