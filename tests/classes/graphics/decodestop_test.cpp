// A request to end the program is heard while a large picture decodes: every loader
// asks its stop check after each megabyte of rows and abandons the decode as a failed
// load when the check says end; with a check that never says end the picture loads.
#include "classes/graphics/decodestop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/memory_file.h"

namespace velmora {
namespace {

using test::Bytes;

// A stop check that counts its asks and says end from the `endAt`th on (0: never).
struct CountingStop {
  explicit CountingStop(int endAtAsk) : endAt(endAtAsk) {}
  IGraphicLoader::StopCheck Check() {
    return [this] { return ++asks == endAt; };
  }
  int endAt;
  int asks = 0;
};

struct LargePicture {
  const char* what;
  std::function<std::unique_ptr<IGraphicLoader>()> makeLoader;
  Bytes bytes;
  int64_t rowBytes;  // of every row pass the loader makes over the surface
};

std::vector<LargePicture> LargePictures() {
  auto png = [] { return std::make_unique<CPng>(); };
  auto jpeg = [] { return std::make_unique<CJpg>(); };
  auto psd = [] { return std::make_unique<CPsdLoader>(); };
  test::PsdDocument document;
  document.width = document.height = 2048;
  document.channels = 4;
  document.packBits = true;
  document.merged.assign(4, Bytes(size_t{2048} * 2048, 0));
  return {
      {"4096 x 4096 PNG of zero rows", png, test::ZeroRowsPng(4096, 4096), int64_t{4096} * 4096 * 4},
      {"4096 x 4096 grey baseline JPEG", jpeg, test::WriteJpeg(4096, 4096, 1, Bytes(size_t{4096} * 4096, 0)),
       int64_t{4096} * 4096},
      // Its scans are read before the first row is made.
      {"4096 x 4096 grey progressive JPEG", jpeg,
       test::ArithmeticGreyJpeg(4096, 4096, test::UsualGreyScans(), 512), int64_t{4096} * 4096},
      // Four planes and the alpha pass over the surface.
      {"2048 x 2048 PSD of four channels", psd, test::WritePsd(document), int64_t{2048} * 2048 * 4 * 5},
  };
}

bool LoadWith(IGraphicLoader& loader, const Bytes& bytes, CSurface& surface) {
  test::MemoryFile file(bytes);
  return loader.Load(&surface, &file);
}

TEST(DecodeStop, ALargePictureIsAbandonedAtTheFirstAskThatSaysEnd) {
  for (const LargePicture& picture : LargePictures()) {
    SCOPED_TRACE(picture.what);
    CountingStop stop(3);
    std::unique_ptr<IGraphicLoader> loader = picture.makeLoader();
    loader->SetStopCheck(stop.Check());
    CSurface surface;
    EXPECT_TRUE(LoadWith(*loader, picture.bytes, surface));
    EXPECT_EQ(stop.asks, 3);
  }
}

TEST(DecodeStop, APictureLoadsWhileTheCheckNeverSaysEndAskedOncePerMegabyte) {
  for (const LargePicture& picture : LargePictures()) {
    SCOPED_TRACE(picture.what);
    CountingStop stop(0);
    std::unique_ptr<IGraphicLoader> loader = picture.makeLoader();
    loader->SetStopCheck(stop.Check());
    CSurface surface;
    ASSERT_FALSE(LoadWith(*loader, picture.bytes, surface));
    EXPECT_GT(surface.GetWidth(), 0);
    const int64_t megabytes = picture.rowBytes / int64_t{DecodeStop::kBytesBetweenChecks};
    EXPECT_GE(stop.asks, megabytes);
    EXPECT_LE(stop.asks, megabytes * 16);
  }
  // A screenful is not worth asking about.
  CountingStop stop(1);
  CPng png;
  png.SetStopCheck(stop.Check());
  CSurface surface;
  EXPECT_FALSE(LoadWith(png, test::ZeroRowsPng(64, 64), surface));
  EXPECT_EQ(stop.asks, 0);
}

TEST(DecodeStop, TheLoadersCheckReachesEveryLoaderAddedBeforeOrAfterIt) {
  CGraphicLoaders loaders(nullptr);
  loaders.AddLoader(std::make_unique<CPng>());
  CountingStop stop(1);
  loaders.SetStopCheck(stop.Check());
  loaders.AddLoader(std::make_unique<CJpg>());
  for (const LargePicture& picture : LargePictures()) {
    if (std::string(picture.what).find("PSD") != std::string::npos) continue;
    SCOPED_TRACE(picture.what);
    stop.asks = 0;
    CSurface surface;
    test::MemoryFile file(picture.bytes);
    EXPECT_TRUE(loaders.Load(&surface, &file));
    EXPECT_EQ(stop.asks, 1);
  }
}

TEST(DecodeStop, ALargeLayerOfAPhotoshopFileIsAbandonedAsTheWholeFile) {
  test::PsdDocument document;
  document.width = document.height = 2048;
  test::PsdLayer layer;
  layer.right = layer.bottom = 2048;
  layer.packBits = true;
  for (int16_t id : {0, 1, 2}) layer.channels.push_back({id, Bytes(size_t{2048} * 2048, 0)});
  document.layers.push_back(layer);
  document.merged.assign(3, Bytes(size_t{2048} * 2048, 0));
  document.packBits = true;
  const Bytes bytes = test::WritePsd(document);

  auto renderer = std::make_shared<CNullRenderer>();
  CLayerFactory layerFactory(renderer);
  CSurfaceFactory surfaceFactory;
  for (int endAt : {0, 2}) {
    CountingStop stop(endAt);
    CPsdLoader loader;
    loader.SetStopCheck(stop.Check());
    CPsdLoader::LayerList layers;
    int32_t width = 0, height = 0;
    test::MemoryFile file(bytes);
    EXPECT_EQ(loader.LoadLayers(layers, width, height, &file, &layerFactory, &surfaceFactory), endAt != 0);
    EXPECT_EQ(layers.size(), endAt == 0 ? 1u : 0u);
    // Three planes and the opaque alpha, 16 MiB each.
    EXPECT_EQ(stop.asks, endAt == 0 ? 4 * 16 : 2);
  }
}

}  // namespace
}  // namespace velmora
