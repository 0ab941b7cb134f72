// A writer of frame-animation (MJA) files for the player's tests, benchmarks and fuzz
// seeds: JPEG frames, with or without grey alpha pictures, made through libjpeg.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/image_writers.h"

namespace velmora::test {

struct MjaFrame {
  Bytes image;  // a JPEG picture
  Bytes alpha;  // its grey alpha JPEG; written only when the file has alpha
};

// "MJA", the flags byte (bit 0 with alpha), the frame rate and the frames as given.
Bytes WriteMja(uint32_t framesPerSecond, bool withAlpha, const std::vector<MjaFrame>& frames);

// `count` frames of width x height, frame i flat in the colour FrameColour(i), each
// alpha picture flat in FrameAlpha(i).
std::vector<MjaFrame> FlatMjaFrames(int count, int width, int height);
// Red, green and blue of frame i, far enough apart to tell frames from each other after
// JPEG compression.
void FrameColour(int index, uint8_t& red, uint8_t& green, uint8_t& blue);
uint8_t FrameAlpha(int index);

}  // namespace velmora::test
