/*
 * Measures the peak heap use of a stretch of a test through the address sanitizer's malloc and
 * free hooks, which are installed once and then count only while at least one AllocationMeter is
 * alive. Every meter shares one set of counts: the constructor takes the bytes held now as its
 * start and resets the peak to it, the hooks move the held total and raise the peak, and PeakBytes
 * reports the peak above the start. Without the sanitizer no hooks exist, so nothing is counted
 * and Available returns false.
 */
#include "tests/support/allocation_meter.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_METER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_METER_HOOKS 1
#endif
#endif

#if VELMORA_METER_HOOKS
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
int __sanitizer_get_ownership(const volatile void* pointer);
}
#endif

namespace velmora::test {
namespace {

// Counted only while a meter is alive; the hooks stay installed once they are.
struct MeterCounts {
  std::atomic<int> meters{0};
  std::atomic<int64_t> held{0};
  std::atomic<int64_t> peak{0};
  int64_t start = 0;
};
// Shared by every meter at once, so two overlapping meters share one start and one peak.
MeterCounts meterCounts;

#if VELMORA_METER_HOOKS
void OnMeteredMalloc(const volatile void*, size_t size) {
  // Cheap exit while no meter is alive, since the hooks stay installed for the whole run.
  if (meterCounts.meters.load(std::memory_order_relaxed) == 0) return;
  const int64_t now = meterCounts.held.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                      static_cast<int64_t>(size);
  int64_t seen = meterCounts.peak.load(std::memory_order_relaxed);
  // Raises the peak without a lock: compare_exchange_weak reloads `seen` on failure, and the loop
  // ends once another thread has stored a peak at least as high as `now`.
  while (now > seen && !meterCounts.peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void OnMeteredFree(const volatile void* pointer) {
  // Frees of null or of memory the sanitizer does not own are skipped, because only owned blocks
  // have an allocated size to subtract.
  if (meterCounts.meters.load(std::memory_order_relaxed) == 0 || !pointer ||
      !__sanitizer_get_ownership(pointer))
    return;
  meterCounts.held.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)),
                             std::memory_order_relaxed);
}

bool InstallMeterHooks() {
  // A function-local static, so the hooks are installed at most once, however many meters or
  // Available calls there are.
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(OnMeteredMalloc, OnMeteredFree) != 0;
  return installed;
}
#endif

}  // namespace

AllocationMeter::AllocationMeter() {
#if VELMORA_METER_HOOKS
  InstallMeterHooks();
#endif
  meterCounts.start = meterCounts.held.load();
  // Example: with 100 bytes held, start and peak are 100; a 50-byte malloc makes held and peak
  // 150, its free brings held back to 100, and PeakBytes gives 50.
  meterCounts.peak.store(meterCounts.start);
  meterCounts.meters.fetch_add(1);
}

AllocationMeter::~AllocationMeter() {
  meterCounts.meters.fetch_sub(1);
}

bool AllocationMeter::Available() {
#if VELMORA_METER_HOOKS
  return InstallMeterHooks();
#else
  return false;
#endif
}

int64_t AllocationMeter::PeakBytes() const {
  return meterCounts.peak.load() - meterCounts.start;
}

}  // namespace velmora::test
