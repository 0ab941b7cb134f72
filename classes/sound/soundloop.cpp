#include "classes/sound/soundloop.h"

#include <algorithm>
#include <cstring>

#include "classes/sound/isound.h"

namespace velmora {

void SoundLoop::Reset(uint32_t keptBytes, uint32_t frameBytes) {
  state_ = State::kFirstPass;
  keptLimit_ = keptBytes;
  frameBytes_ = std::max<uint32_t>(frameBytes, 1);
  std::vector<uint8_t>().swap(kept_);
  keptAt_ = 0;
}

void SoundLoop::Restart() {
  keptAt_ = 0;
  if (state_ == State::kKeeping) {
    state_ = State::kFirstPass;
    kept_.clear();
  }
}

int32_t SoundLoop::Fill(ISound& sound, uint8_t* into, uint32_t bytes, const StopCheck& stopRequested) {
  uint32_t filled = 0;
  // A part that is not kept is longer than the kept size: it ends once in that many
  // bytes at most, and the fill may begin just before an end.
  uint32_t rewindsLeft = (keptLimit_ == 0 ? 0 : bytes / keptLimit_) + 2;
  while (filled < bytes) {
    if (state_ == State::kKept) {
      if (kept_.empty()) break;
      CopyKept(into + filled, bytes - filled);
      return static_cast<int32_t>(bytes);
    }
    const int32_t read = sound.Read(into + filled, bytes - filled);
    if (read == ISound::kNoDataYet) return filled > 0 ? static_cast<int32_t>(filled) : read;
    if (read < 0) return ISound::kReadError;
    if (state_ == State::kKeeping) Keep(into + filled, static_cast<uint32_t>(read));
    filled += static_cast<uint32_t>(read);
    if (filled >= bytes) break;
    // The pass ended.
    if (state_ == State::kKeeping) {
      kept_.resize(kept_.size() - kept_.size() % frameBytes_);
      kept_.shrink_to_fit();
      state_ = State::kKept;
      keptAt_ = 0;
      continue;
    }
    if (rewindsLeft == 0 || (stopRequested && stopRequested())) break;
    --rewindsLeft;
    sound.Rewind();
    if (state_ == State::kFirstPass) state_ = State::kKeeping;
  }
  return static_cast<int32_t>(filled);
}

void SoundLoop::Keep(const uint8_t* bytes, uint32_t count) {
  if (kept_.size() + count > keptLimit_) {
    state_ = State::kLong;
    std::vector<uint8_t>().swap(kept_);
    return;
  }
  kept_.insert(kept_.end(), bytes, bytes + count);
}

void SoundLoop::CopyKept(uint8_t* into, uint32_t bytes) {
  const size_t size = kept_.size();
  // The rest of the round under way, then whole rounds, each copy doubling what the
  // rounds written so far hold: a loop part of one frame fills a second in a few
  // dozen copies.
  size_t chunk = std::min<size_t>(bytes, size - keptAt_);
  std::memcpy(into, kept_.data() + keptAt_, chunk);
  keptAt_ = (keptAt_ + chunk) % size;
  if (chunk == bytes) return;
  uint8_t* const rounds = into + chunk;
  const size_t left = bytes - chunk;
  size_t written = std::min(left, size);
  std::memcpy(rounds, kept_.data(), written);
  while (written < left) {
    chunk = std::min(left - written, written);
    std::memcpy(rounds + written, rounds, chunk);
    written += chunk;
  }
  keptAt_ = left % size;
}

}  // namespace velmora
