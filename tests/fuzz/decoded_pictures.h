// The pictures that the engine's loaders decode, counted as they make them: a picture
// that a budget of pixels refuses from its file's header (ISurface::SetAdmission) makes
// no surface and counts nothing, while one decoded first and refused after counts what
// its decoding made, though nothing shows it. The engine's loaders are put back, each
// in a counting one, in the same list that its surfaces' manager holds.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

class DecodedPictures {
 public:
  explicit DecodedPictures(CVelmora& engine);

  // Counts from nothing.
  void Restart() { *bytes_ = 0; }
  int64_t Bytes() const { return *bytes_; }
  // Pictures decoded past `allowed` bytes since the last restart, "" when not.
  Finding Judge(int64_t allowed) const;

 private:
  std::shared_ptr<int64_t> bytes_ = std::make_shared<int64_t>(0);
};

}  // namespace velmora::fuzz
