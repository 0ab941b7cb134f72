// The benchmark program's counting operator new: every allocation of the program goes
// through it. It counts per thread, without a locked instruction, so that benchmarks of
// allocation-heavy work pay what the C++ library's own operator new costs and nothing
// more: the allocations made, and the bytes they hold with the most held at once.
//
// A block freed by another thread than the one that allocated it counts against the
// freeing thread; the measured work runs on one thread.
#pragma once

#include <cstdint>

namespace velmora::bench {

// Allocations made by this thread so far.
int64_t AllocationsOfThisThread();
// Bytes that this thread's allocations hold now, less what it freed of others'.
int64_t HeldBytesOfThisThread();
// Starts a new peak at the bytes held now.
void ResetPeakHeldBytes();
// The most bytes held at once since the last ResetPeakHeldBytes.
int64_t PeakHeldBytesOfThisThread();

}  // namespace velmora::bench
