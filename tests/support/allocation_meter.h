// The most heap memory that a stretch of a test holds at once, counted by the address
// sanitizer's allocation hooks in every thread.
//
//   test::AllocationMeter meter;
//   ... the work ...
//   EXPECT_LE(meter.PeakBytes(), limit);
//
// Only in sanitizer builds (Available() tells): elsewhere nothing is counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::test {

class AllocationMeter {
 public:
  // Starts counting from the memory held now.
  AllocationMeter();
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  static bool Available();
  // The most memory held at once since the start, beyond what was held at the start.
  int64_t PeakBytes() const;
};

}  // namespace velmora::test
