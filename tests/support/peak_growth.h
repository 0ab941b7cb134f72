// How far a stretch of work raised the process's resident memory above what it held at
// the start, at its peak, in KiB or MiB: what the tests of bounded readers hold a refusal's
// cost to. The kernel's peak is reset first, so that what earlier tests of the same
// program took does not hide what this work takes.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora::test {

int64_t PeakGrowthKiB(const std::function<void()>& work);
inline int64_t PeakGrowthMiB(const std::function<void()>& work) {
  return PeakGrowthKiB(work) / 1024;
}

}  // namespace velmora::test
