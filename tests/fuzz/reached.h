// Whether an input reached the parser its fuzz target is about. A target that writes its
// input where its file class refuses to open it, or that stops in front of its parser
// for any other reason, tests nothing however long it runs: so each target tells, once
// per input, that the input got past everything in front of the parser (a file written
// and opened, a game started), and the project's driver checks that every known-valid
// seed got there (fuzz_driver.cpp, --known-valid). Under libFuzzer nobody listens.
#pragma once

// Defined by the project's driver; absent (null) when a target links without it.
extern "C" void VelmoraFuzzInputReached() __attribute__((weak));

namespace velmora::fuzz {

inline void MarkReached() {
  if (VelmoraFuzzInputReached) VelmoraFuzzInputReached();
}

}  // namespace velmora::fuzz
