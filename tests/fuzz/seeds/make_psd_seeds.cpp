// Writes the seed of the layered-picture fuzz target that is too large to keep in the
// repository into the folder given:
//   make_psd_seeds <folder>
// Layers that pass one picture's bytes together and each fit one: a pixel, then the
// largest picture, whose one plane (red) PackBits keeps in 4 MiB, two bytes for each 128
// pixels of a row. The file is large enough for what it asks (256 bytes of pixels per
// byte of the file), so the layers' total alone refuses it, before a byte of them is
// allocated.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tests/support/image_writers.h"

int main(int argc, char** argv) {
  using velmora::test::Bytes;
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  velmora::test::PsdDocument document;
  document.width = 1, document.height = 1, document.channels = 3;
  for (int c = 0; c < 3; ++c) document.merged.push_back(Bytes{static_cast<uint8_t>(c * 70)});
  velmora::test::PsdLayer pixel;
  pixel.right = 1, pixel.bottom = 1, pixel.packBits = true, pixel.name = "pixel";
  pixel.channels.push_back({0, Bytes{0}});
  velmora::test::PsdLayer largest;
  largest.right = 16384, largest.bottom = 16384, largest.packBits = true, largest.name = "largest";
  largest.channels.push_back({0, Bytes(size_t{16384} * 16384, 0x80)});
  document.layers = {pixel, largest};
  const Bytes file = velmora::test::WritePsd(document);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "layers-past-one-picture.psd", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return 0;
}
