#include "classes/graphics/cgraphicloaders.h"

#include <gtest/gtest.h>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::Bytes;

std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A 2 x 1 PNG whose first pixel's red is `red`: the pictures tell apart which file loaded.
Bytes Png(uint8_t red) {
  test::PngPicture picture;
  picture.width = 2, picture.height = 1, picture.colourType = 2;
  picture.rows = {red, 0, 0, 0, 0, 0};
  return test::WritePng(picture);
}

Bytes Jpeg() {
  return test::WriteJpeg(8, 8, 1, Bytes(64, 128));
}

class GraphicLoaders : public ::testing::Test {
 protected:
  GraphicLoaders() : loaders(&factory) {
    loaders.AddLoader(std::make_unique<CPng>());
    loaders.AddLoader(std::make_unique<CJpg>());
    loaders.AddLoader(std::make_unique<CPsdLoader>());
  }
  bool Load(const std::string& relative) { return loaders.LoadFile(&surface, dir.Native(relative)); }
  int Red() { return surface.GetRow(0)[2]; }

  test::TempDir dir;
  CFileFactory factory;
  CGraphicLoaders loaders;
  CSurface surface;
};

TEST_F(GraphicLoaders, ExtensionsChooseFirstButEveryLoaderGetsItsTurn) {
  dir.Write("exact.png", AsText(Png(10)));
  dir.Write("mixed.Png", AsText(Png(20)));  // no loader lists "Png": all are tried
  dir.Write("photo.png", AsText(Jpeg()));   // a JPEG under a PNG name
  dir.Write("noext", AsText(Png(30)));
  dir.Write("broken.png", "not a picture at all");
  ASSERT_FALSE(Load("exact.png"));
  EXPECT_EQ(Red(), 10);
  ASSERT_FALSE(Load("mixed.Png"));
  EXPECT_EQ(Red(), 20);
  ASSERT_FALSE(Load("photo.png"));
  EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8);
  ASSERT_FALSE(Load("noext"));
  EXPECT_EQ(Red(), 30);
  EXPECT_TRUE(Load("broken.png"));
  EXPECT_TRUE(Load("missing.png"));
}

TEST_F(GraphicLoaders, ANameThatDoesNotOpenIsTriedWithEachExtensionInOrder) {
  dir.Write("face.png", "damaged");  // opens, decodes with nothing: the next name is tried
  dir.Write("face.PNG", AsText(Png(40)));
  dir.Write("face.jpg", AsText(Jpeg()));
  ASSERT_FALSE(Load("face"));
  EXPECT_EQ(Red(), 40);
  dir.Write("only.JPEG", AsText(Jpeg()));
  ASSERT_FALSE(Load("only"));
  EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8);
  EXPECT_TRUE(Load("none"));
}

TEST_F(GraphicLoaders, LoadTriesEveryLoaderFromTheFirstByte) {
  const Bytes jpeg = Jpeg();
  test::MemoryFile file(jpeg);
  char skip[5];
  file.Read(skip, 5);  // a position left behind by an earlier reader does not matter
  EXPECT_FALSE(loaders.Load(&surface, &file));
  EXPECT_TRUE(loaders.Load(&surface, nullptr));
  EXPECT_TRUE(loaders.AddLoader(nullptr));
}

}  // namespace
}  // namespace velmora
