/*
 * Serializes MJA animations as a fixed header followed by each frame's JPEG bytes, each with its
 * length in front. It also fills test frames in flat colours that stay distinct from one frame to
 * the next.
 */
#include "tests/support/mja_writer.h"

namespace velmora::test {
namespace {

// Four bytes, low byte first: 30 becomes 1E 00 00 00.
void AppendNumber(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

Bytes WriteMja(uint32_t framesPerSecond, bool withAlpha, const std::vector<MjaFrame>& frames) {
  Bytes out = {'M', 'J', 'A', static_cast<uint8_t>(withAlpha ? 1 : 0)};
  AppendNumber(out, framesPerSecond);
  for (const MjaFrame& frame : frames) {
    AppendNumber(out, static_cast<uint32_t>(frame.image.size()));
    out.insert(out.end(), frame.image.begin(), frame.image.end());
    // Without alpha, the alpha picture is skipped entirely, its length included.
    if (!withAlpha) continue;
    AppendNumber(out, static_cast<uint32_t>(frame.alpha.size()));
    out.insert(out.end(), frame.alpha.begin(), frame.alpha.end());
  }
  return out;
}

void FrameColour(int index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // Precedence takes index*23 modulo 256 before the subtraction: frame 1 gives red 23, green 232,
  // blue 220, and frame 2 gives 46, 209, 20.
  red = static_cast<uint8_t>(index * 23 % 256);
  green = static_cast<uint8_t>(255 - index * 23 % 256);
  blue = static_cast<uint8_t>((index % 2) * 200 + 20);
}

uint8_t FrameAlpha(int index) {
  return static_cast<uint8_t>(255 - index * 20 % 256);
}

std::vector<MjaFrame> FlatMjaFrames(int count, int width, int height) {
  std::vector<MjaFrame> frames;
  // Multiplied in size_t, not int.
  const size_t pixels = static_cast<size_t>(width) * height;
  for (int i = 0; i < count; ++i) {
    uint8_t red, green, blue;
    FrameColour(i, red, green, blue);
    Bytes rgb, grey(pixels, FrameAlpha(i));
    rgb.reserve(pixels * 3);
    for (size_t p = 0; p < pixels; ++p) rgb.insert(rgb.end(), {red, green, blue});
    frames.push_back({WriteJpeg(width, height, 3, rgb, 90), WriteJpeg(width, height, 1, grey, 90)});
  }
  return frames;
}

}  // namespace velmora::test
