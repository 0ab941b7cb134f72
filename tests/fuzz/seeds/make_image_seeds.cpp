// Writes the seed pictures of the image fuzz targets with the test-side writers:
//   make_image_seeds <tests/fuzz folder>
// Run by hand when the writers or the seeds change; the files it writes are committed.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/mja_writer.h"

namespace {

using velmora::test::Bytes;

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

Bytes Plane(int width, int height, int seed) {
  Bytes plane;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) plane.push_back(static_cast<uint8_t>((x / 3) * 40 + y * 9 + seed * 70));
  return plane;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];

  for (int type : {0, 2, 3, 4, 6}) {
    velmora::test::PngPicture picture;
    picture.width = 5, picture.height = 4, picture.colourType = type, picture.depth = 8;
    picture.interlaced = type == 6;
    const int samples = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    for (int i = 0; i < 5 * 4 * samples; ++i) picture.rows.push_back(static_cast<uint8_t>(i * 13 % 7));
    if (type == 3) {
      picture.palette = {{{1, 2, 3}}, {{40, 50, 60}}, {{200, 100, 0}}, {{9, 9, 9}},
                         {{0, 0, 0}}, {{7, 7, 7}},    {{5, 5, 5}}};
      picture.transparency = {0, 128, 255};
    }
    if (type == 2) picture.texts = {{"Title", "seed"}};
    Save(root + "/corpus/png_fuzz/type" + std::to_string(type) + ".png", velmora::test::WritePng(picture));
  }

  Bytes colour, grey;
  for (int i = 0; i < 16 * 8; ++i)
    colour.insert(colour.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(255 - i)});
  for (int i = 0; i < 8 * 8; ++i) grey.push_back(static_cast<uint8_t>(i * 4));
  Save(root + "/corpus/jpeg_fuzz/colour.jpg", velmora::test::WriteJpeg(16, 8, 3, colour, 75));
  const Bytes greyJpeg = velmora::test::WriteJpeg(8, 8, 1, grey, 75);
  Save(root + "/corpus/jpeg_fuzz/grey.jpg", greyJpeg);
  std::ofstream include(root + "/seeds/grey8x8.inc");
  include << "// The grey seed JPEG as bytes; written by make_image_seeds.\n";
  for (size_t i = 0; i < greyJpeg.size(); ++i) include << int(greyJpeg[i]) << (i % 16 == 15 ? ",\n" : ", ");
  include << "\n";

  for (bool packBits : {false, true}) {
    velmora::test::PsdDocument document;
    document.width = 6, document.height = 4, document.channels = 4, document.packBits = packBits;
    for (int c = 0; c < 4; ++c) document.merged.push_back(Plane(6, 4, c));
    velmora::test::PsdLayer layer;
    layer.left = 1, layer.top = 1, layer.right = 5, layer.bottom = 3;
    layer.packBits = packBits;
    layer.name = "seed";
    layer.extraInfo = true;
    for (int16_t id = -1; id < 3; ++id) layer.channels.push_back({id, Plane(4, 2, id + 1)});
    document.layers.push_back(layer);
    Save(root + "/corpus/psd_fuzz/" + (packBits ? "packbits" : "raw") + ".psd",
         velmora::test::WritePsd(document));
  }
  for (bool withAlpha : {false, true})
    Save(root + "/corpus/mja_fuzz/" + (withAlpha ? "alpha" : "plain") + ".mja",
         velmora::test::WriteMja(30, withAlpha, velmora::test::FlatMjaFrames(2, 8, 8)));

  // Progressive pictures as an encoder writes them, and hostile ones of each kind the
  // targets' checks catch: a few hundred bytes whose scans pass over 65536 blocks 17
  // times, a picture wider than the targets' surfaces whose coefficients take 32 MiB,
  // and texts that inflate to 4 MiB each.
  Save(root + "/corpus/jpeg_fuzz/progressive.jpg",
       velmora::test::WriteJpeg(16, 8, 3, colour, {75, true, false}));
  Save(root + "/corpus/jpeg_fuzz/arithmetic.jpg", velmora::test::WriteJpeg(8, 8, 1, grey, {75, true, true}));
  const Bytes manyScans =
      velmora::test::ArithmeticGreyJpeg(2048, 2048, velmora::test::RepeatedScans(17), 100);
  Save(root + "/corpus/jpeg_fuzz/scans17.jpg", manyScans);
  Save(root + "/corpus/jpeg_fuzz/wide.jpg",
       velmora::test::ArithmeticGreyJpeg(65496, 256, velmora::test::UsualGreyScans(), 300));
  Save(root + "/corpus/mja_fuzz/scans17.mja",
       velmora::test::WriteMja(30, false, {{manyScans, {}}, {greyJpeg, {}}}));
  Save(root + "/corpus/png_fuzz/texts.png", velmora::test::PngWithCompressedTexts(8, (4u << 20) - 16));

  // Pictures wider than the targets' surfaces take, which no reader may decode any of
  // or ask the surface for: a PNG, and a frame whose alpha picture a reader could
  // decode first.
  const std::string widePng = velmora::test::FlatPng(65535, 1, true, 0x80);
  Save(root + "/corpus/png_fuzz/wide.png", Bytes(widePng.begin(), widePng.end()));
  Save(root + "/corpus/mja_fuzz/wide-alpha.mja",
       velmora::test::WriteMja(30, true, velmora::test::FlatMjaFrames(1, 8192, 8)));
  // Saves whose variables hold a picture of each format after the save's header and
  // the start of its archive.
  const std::string saveFront =
      std::string("BOWS\xE8\x03\0\0", 8) + std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(40, '\x07');
  const auto inASave = [&saveFront](const Bytes& picture) {
    Bytes save(saveFront.begin(), saveFront.end());
    save.insert(save.end(), picture.begin(), picture.end());
    return save;
  };
  velmora::test::PngPicture small;
  small.width = 2, small.height = 2, small.colourType = 0, small.depth = 8;
  small.rows = {1, 2, 3, 4};
  Save(root + "/corpus/png_fuzz/save-holding.png", inASave(velmora::test::WritePng(small)));
  Save(root + "/corpus/jpeg_fuzz/save-holding.jpg", inASave(greyJpeg));
  velmora::test::PsdDocument document;
  document.width = 2, document.height = 2, document.channels = 3;
  for (int c = 0; c < 3; ++c) document.merged.push_back(Plane(2, 2, c));
  Save(root + "/corpus/psd_fuzz/save-holding.psd", inASave(velmora::test::WritePsd(document)));
  return 0;
}
