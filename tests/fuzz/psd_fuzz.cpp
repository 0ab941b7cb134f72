// Any bytes as a Photoshop file, read both as the merged image and as layers.
#include <cstddef>
#include <cstdint>

#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CPsdLoader loader;
  {
    velmora::test::MemoryFile file(data, size);
    velmora::CSurface surface;
    loader.Load(&surface, &file);
  }
  velmora::test::MemoryFile file(data, size);
  auto renderer = std::make_shared<velmora::CNullRenderer>();
  velmora::CLayerFactory layers(renderer);
  velmora::CSurfaceFactory surfaces;
  velmora::CPsdLoader::LayerList list;
  int32_t width = 0, height = 0;
  if (loader.LoadLayers(list, width, height, &file, &layers, &surfaces) && !list.empty()) __builtin_trap();
  return 0;
}
