// Any bytes as a Photoshop file, read both as the merged image and as layers.
//
// Besides crashes, the target checks what the reads ask to allocate, before it is
// allocated: pixels come only from planes that are in the file, and PackBits, the
// densest form the readers take, needs at least two bytes for 128 values of a row, so
// neither read may ask for more than 256 bytes of 32-bit pixels per byte of the file;
// the layers of one file together take no more than one picture. A save is no picture
// (save_head_checks.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/cpsdloader.h"
#include "fuzz_failure.h"
#include "save_head_checks.h"
#include "tests/fuzz/reached.h"
#include "tests/support/memory_file.h"
#include "tests/support/weighing_surface_factory.h"

namespace {

constexpr double kPixelBytesPerFileByte = 256;

void CheckWeight(const char* read, const velmora::test::WeighingSurfaceFactory& surfaces, size_t size) {
  if (!surfaces.Refused()) return;
  char detail[160];
  std::snprintf(detail, sizeof detail, "%s asked for %.0f bytes from a file of %zu", read, surfaces.Asked(),
                size);
  velmora::fuzz::FailInput("psd_fuzz", velmora::fuzz::Found("pixels beyond what the file describes", detail));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double limit = std::min(kPixelBytesPerFileByte * static_cast<double>(size),
                                static_cast<double>(velmora::ISurface::MAX_BYTES));
  velmora::CPsdLoader loader;
  {
    velmora::test::MemoryFile file(data, size);
    velmora::test::WeighingSurfaceFactory surfaces(limit);
    auto surface = surfaces.Create();
    velmora::fuzz::MarkReached();
    loader.Load(surface.get(), &file);
    CheckWeight("the merged image", surfaces, size);
  }
  velmora::test::MemoryFile file(data, size);
  auto renderer = std::make_shared<velmora::CNullRenderer>();
  velmora::CLayerFactory layers(renderer);
  velmora::test::WeighingSurfaceFactory surfaces(limit);
  velmora::CPsdLoader::LayerList list;
  int32_t width = 0, height = 0;
  if (loader.LoadLayers(list, width, height, &file, &layers, &surfaces) && !list.empty()) __builtin_trap();
  CheckWeight("the layers", surfaces, size);
  if (velmora::fuzz::InputBeginsAsASave(data, size))
    velmora::fuzz::CheckNoPictureFromASave("psd_fuzz", data, size);
  return 0;
}
