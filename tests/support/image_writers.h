// Writers of the image files the loader tests read: PNG and JPEG through libpng and
// libjpeg, Photoshop files by a small writer of our own. Every fixture is made by the
// tests themselves.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

struct PngPicture {
  int width = 0;
  int height = 0;
  int colourType = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int depth = 8;
  bool interlaced = false;
  Bytes rows;  // the rows in PNG's own layout (big-endian samples, packed low depths)
  std::vector<std::array<uint8_t, 3>> palette;
  Bytes transparency;  // tRNS entries of a palette picture
  std::map<std::string, std::string> texts;
  // The chunk every text is written in.
  enum class TextChunk { kPlain, kCompressed, kInternational, kInternationalCompressed };
  TextChunk textChunk = TextChunk::kPlain;
};
Bytes WritePng(const PngPicture& picture);
// The PNG file of a picture of one grey level or one RGB colour (all three channels
// `value`), for tests that need a picture of a size rather than of a look.
std::string FlatPng(int width, int height, bool grey, uint8_t value);

// Pixels are interleaved: 3 bytes (R, G, B) or 1 (grey) per pixel. Quality 100 with
// full-resolution chroma, so that colours survive within a few steps.
Bytes WriteJpeg(int width, int height, int components, const Bytes& pixels, int quality = 100);
// The same with the scans of libjpeg's progressive script (ten for colour, six for
// grey) and, when asked, arithmetic coding.
struct JpegOptions {
  int quality = 100;
  bool progressive = false;
  bool arithmetic = false;
};
Bytes WriteJpeg(int width, int height, int components, const Bytes& pixels, const JpegOptions& options);

struct PsdChannel {
  int16_t id = 0;
  Bytes plane;  // width x height values of the layer (or document)
};
struct PsdLayer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<PsdChannel> channels;
  std::string blendKey = "norm";
  uint8_t opacity = 255;
  std::string name;
  Bytes maskData;  // the layer mask block, written with its length
  bool packBits = false;
  bool extraInfo = false;  // an additional-information block after the name
};
struct PsdDocument {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t channels = 3;
  uint16_t depth = 8;
  uint16_t mode = 3;
  std::vector<Bytes> merged;  // one plane per channel
  bool packBits = false;
  std::vector<PsdLayer> layers;
  bool negativeLayerCount = false;
  bool emptyLayerSection = false;  // a layer section of length 0
};
Bytes WritePsd(const PsdDocument& document);
// PackBits as Photoshop writes it: runs of three or more as repeats, the rest literal.
Bytes PackBits(const uint8_t* values, size_t count);

}  // namespace velmora::test
