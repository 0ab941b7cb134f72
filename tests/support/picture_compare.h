// Compares two pictures of the same size channel by channel within a tolerance and, when
// they differ, writes both and a difference picture as PNG files into
// "picture-failures" under the current folder (the test's output folder), so that a
// failure can be looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classes/graphics/isurface.h"

namespace velmora::test {

struct PictureComparison {
  // The largest difference of a blue, green or red byte over the compared pixels.
  int32_t worst = 0;
  int64_t comparedPixels = 0;
  int64_t pixelsOverTolerance = 0;
  // Where the pictures went; empty when they agreed.
  std::string writtenTo;
};

// Pixels where `compared` answers false are left out (all when it is empty). The alpha
// byte is not compared. Both surfaces must be 32-bit.
PictureComparison ComparePictures(const std::string& name, ISurface& expected, ISurface& actual,
                                  int32_t tolerance,
                                  const std::function<bool(int32_t, int32_t)>& compared = {});

// Writes a 32-bit surface as an RGB PNG file; true on failure.
bool WritePicture(const std::string& path, ISurface& surface);

}  // namespace velmora::test
