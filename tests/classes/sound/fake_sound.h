// A sound source made of given samples, for the player tests: it counts its reads,
// rewinds and the bytes read, and can fail from a chosen byte on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "classes/sound/isound.h"

namespace velmora::test {

class FakeSound : public ISound {
 public:
  FakeSound(std::string pcm, uint32_t rate, uint16_t bits, uint16_t channels)
      : pcm_(std::move(pcm)), rate_(rate), bits_(bits), channels_(channels) {}

  bool Open(std::shared_ptr<CFile>) override { return false; }
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    ++reads;
    if (failFrom_ >= 0 && position_ >= static_cast<size_t>(failFrom_)) return kReadError;
    size_t end = pcm_.size();
    if (failFrom_ >= 0) end = std::min(end, static_cast<size_t>(failFrom_));
    const size_t n = std::min<size_t>(count, end - position_);
    std::memcpy(buffer, pcm_.data() + position_, n);
    position_ += n;
    bytesRead += n;
    return static_cast<int32_t>(n);
  }
  void Rewind() override {
    ++rewinds;
    position_ = 0;
  }
  uint32_t GetSamplesPerSec() override { return rate_; }
  uint16_t GetBitsPerSample() override { return bits_; }
  uint16_t GetChannels() override { return channels_; }
  uint32_t GetSize() override { return static_cast<uint32_t>(pcm_.size()); }

  // Reads from this byte on fail.
  void FailFrom(int64_t byte) { failFrom_ = byte; }
  size_t bytesRead = 0;
  size_t reads = 0;
  size_t rewinds = 0;

 private:
  std::string pcm_;
  uint32_t rate_;
  uint16_t bits_;
  uint16_t channels_;
  size_t position_ = 0;
  int64_t failFrom_ = -1;
};

}  // namespace velmora::test
