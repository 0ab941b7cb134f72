// How a long decode hears a request to end the program: the stop check is asked after
// every kBytesBetweenChecks bytes of rows, so that a picture of a gigabyte, seconds of
// decoding, gives way within a fraction of a second while a screenful asks a few times.
#pragma once

#include <cstdint>

#include "classes/graphics/igraphicloader.h"

namespace velmora {

class DecodeStop {
 public:
  static constexpr uint64_t kBytesBetweenChecks = uint64_t{1} << 20;

  // The check is not owned; null or empty, nothing is asked.
  explicit DecodeStop(const IGraphicLoader::StopCheck* stopRequested = nullptr)
      : stopRequested_(stopRequested && *stopRequested ? stopRequested : nullptr) {}

  // Counts a row of `bytes`; true when the decode is to be abandoned.
  bool Row(uint64_t bytes) {
    if (!stopRequested_) return false;
    decoded_ += bytes;
    if (decoded_ < nextCheck_) return false;
    nextCheck_ = decoded_ + kBytesBetweenChecks;
    return (*stopRequested_)();
  }

 private:
  const IGraphicLoader::StopCheck* stopRequested_;
  uint64_t decoded_ = 0;
  uint64_t nextCheck_ = kBytesBetweenChecks;
};

}  // namespace velmora
