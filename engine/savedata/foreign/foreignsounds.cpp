/*
 * Each sound is held through a shared HeldSound. Its construction counts the sound and its bytes,
 * and its destruction gives the room back to the replay budget.
 */
#include "engine/savedata/foreign/foreignsounds.h"

#include <cstdint>
#include <utility>

#include "engine/savedata/foreign/replaybudget.h"

namespace velmora {

// Gives the sound's room back when its player lets it go; it keeps the budget alive
// until then.
struct HeldSound {
  HeldSound(std::shared_ptr<const void> owner, CForeignSounds& sounds, int64_t bytes)
      : owner(std::move(owner)), sounds(sounds), bytes(bytes) {
    ++sounds.held_;
    sounds.bytes_ += bytes;
  }
  ~HeldSound() {
    --sounds.held_;
    sounds.bytes_ -= bytes;
    sounds.memory_.Release(bytes);
  }
  HeldSound(const HeldSound&) = delete;
  HeldSound& operator=(const HeldSound&) = delete;

  // Kept so that what keeps CForeignSounds alive outlives every held sound that refers to it.
  std::shared_ptr<const void> owner;
  CForeignSounds& sounds;
  int64_t bytes;
};

std::shared_ptr<void> CForeignSounds::Hold(std::shared_ptr<const void> owner, uint64_t bytes,
                                           Refusal& refusal) {
  // The count is checked first, so a refused sound never touches the memory budget.
  if (held_ >= kMostAtOnce) {
    refusal = Refusal::kTooMany;
    return nullptr;
  }
  // A size past INT64_MAX is counted as INT64_MAX rather than wrapping to a negative charge.
  const int64_t counted = bytes > uint64_t{INT64_MAX} ? INT64_MAX : static_cast<int64_t>(bytes);
  if (memory_.Hold(counted)) {
    refusal = Refusal::kPastMemory;
    return nullptr;
  }
  refusal = Refusal::kNone;
  return std::make_shared<HeldSound>(std::move(owner), *this, counted);
}

}  // namespace velmora
