/*
 * Enter locks the mutex only when the caller is not already the owner, then counts the entry;
 * Leave drops one count and unlocks on the last.
 */
#include "classes/graphics/win32/ccriticalsection.h"

namespace velmora {

CCriticalSection::CScopedLock::CScopedLock(CCriticalSection& section, const char* file, int32_t line,
                                           const char* function)
    : section_(section), file_(file), line_(line), function_(function) {
  section_.Enter();
}

CCriticalSection::CScopedLock::~CScopedLock() {
  section_.Leave();
}

CCriticalSection::~CCriticalSection() {
  // Only the owning thread can unlock the mutex, and it does so whatever its count.
  if (owner_.load() == std::this_thread::get_id()) {
    count_.store(0);
    owner_.store(std::thread::id());
    section_.unlock();
  }
}

void CCriticalSection::Enter() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load() != self) {
    section_.lock();
    owner_.store(self);
  }
  count_.fetch_add(1);
}

void CCriticalSection::Leave() {
  if (owner_.load() != std::this_thread::get_id() || count_.load() <= 0) return;
  if (count_.fetch_sub(1) != 1) return;
  // The owner is cleared before unlocking, so the next thread to lock sets its own id.
  owner_.store(std::thread::id());
  section_.unlock();
}

}  // namespace velmora
