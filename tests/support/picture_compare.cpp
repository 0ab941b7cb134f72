/*
 * Turns BGRA surfaces into packed RGB byte runs and compares two of them pixel by pixel. Only when
 * some pixel exceeds the tolerance does it write the expected, actual and difference pictures as
 * PNG files through the shared PNG writer. WritePicture uses the same conversion and writer for a
 * single surface.
 */
#include "tests/support/picture_compare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/image_writers.h"

namespace velmora::test {
namespace {

bool WriteRgb(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  // Colour type 2 is PNG truecolour, three bytes per pixel, which matches what ToRgb yields.
  picture.colourType = 2;
  picture.rows = rgb;
  Bytes bytes = WritePng(picture);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes.empty() || !file;
}

// Each pixel's four bytes are read as blue, green, red and alpha, then kept in red, green, blue
// order, so the result holds width times height times 3 bytes.
std::vector<uint8_t> ToRgb(ISurface& surface) {
  std::vector<uint8_t> rgb;
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    const uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x) {
      const uint8_t* pixel = row + x * 4;
      rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
    }
  }
  surface.Unlock();
  return rgb;
}

}  // namespace

bool WritePicture(const std::string& path, ISurface& surface) {
  return WriteRgb(path, surface.GetWidth(), surface.GetHeight(), ToRgb(surface));
}

PictureComparison ComparePictures(const std::string& name, ISurface& expected, ISurface& actual,
                                  int32_t tolerance, const std::function<bool(int32_t, int32_t)>& compared) {
  PictureComparison result;
  const int32_t width = expected.GetWidth();
  const int32_t height = expected.GetHeight();
  if (actual.GetWidth() != width || actual.GetHeight() != height) {
    // 256 is one above any possible byte difference, so a size mismatch fails every tolerance
    // through worst; no pixel is compared and nothing is written.
    result.worst = 256;
    return result;
  }
  std::vector<uint8_t> a = ToRgb(expected);
  std::vector<uint8_t> b = ToRgb(actual);
  // The difference picture: each channel's difference, scaled up so one step shows;
  // pixels left out of the comparison are dark blue.
  std::vector<uint8_t> difference(a.size());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      size_t at = (static_cast<size_t>(y) * width + x) * 3;
      if (compared && !compared(x, y)) {
        difference[at] = difference[at + 1] = 0;
        difference[at + 2] = 64;
        continue;
      }
      ++result.comparedPixels;
      int32_t worstHere = 0;
      for (int c = 0; c < 3; ++c) {
        int32_t delta = std::abs(a[at + c] - b[at + c]);
        worstHere = std::max(worstHere, delta);
        // With the factor of 32, a difference of 1 shows as 32 and 7 as 224, while 8 or more (256
        // and up) is held at 255.
        difference[at + c] = static_cast<uint8_t>(std::min(255, delta * 32));
      }
      result.worst = std::max(result.worst, worstHere);
      if (worstHere > tolerance) ++result.pixelsOverTolerance;
    }
  if (result.pixelsOverTolerance == 0) return result;
  std::filesystem::path folder = std::filesystem::current_path() / "picture-failures";
  std::error_code error;
  // The error_code overload keeps a folder that cannot be made from throwing here.
  std::filesystem::create_directories(folder, error);
  std::string stem = (folder / name).string();
  WriteRgb(stem + ".expected.png", width, height, a);
  WriteRgb(stem + ".actual.png", width, height, b);
  WriteRgb(stem + ".difference.png", width, height, difference);
  result.writtenTo = stem + ".*.png";
  return result;
}

}  // namespace velmora::test
