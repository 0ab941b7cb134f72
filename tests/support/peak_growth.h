// How far a stretch of work raised the process's resident memory above what it held at
// the start, at its peak, in MiB: what the tests of bounded readers hold a refusal's
// cost to. The kernel's peak is reset first, so that what earlier tests of the same
// program took does not hide what this work takes.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora::test {

int64_t PeakGrowthMiB(const std::function<void()>& work);

}  // namespace velmora::test
