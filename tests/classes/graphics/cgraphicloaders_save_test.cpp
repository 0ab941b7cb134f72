// A save's variables may hold a picture's bytes: no loader is offered a save file,
// whatever its name says.
#include <gtest/gtest.h>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/csurface.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Takes any file as a 1 x 1 picture, and counts the files offered.
class AnyFileLoader : public IGraphicLoader {
 public:
  explicit AnyFileLoader(int& offered) : offered_(offered) {}
  void GetExtensions(std::vector<std::string>& extensions) const override { extensions = {"pic"}; }
  bool Load(ISurface* surface, CFile*) override {
    ++offered_;
    return surface->Init(1, 1, ISurface::PIXEL_X8R8G8B8, 0);
  }

 private:
  int& offered_;
};

TEST(GraphicLoadersSaveTest, ASaveFileIsOfferedToNoLoader) {
  test::TempDir folder;
  const std::string save = std::string("BOWS\xE8\x03\0\0", 8) + "a picture's bytes";
  folder.Write("s1.dat", save);
  folder.Write("shot.pic", save);
  folder.Write("other.dat", "BOX: a picture's bytes");
  int offered = 0;
  CFileFactory factory;
  CGraphicLoaders loaders(&factory);
  loaders.AddLoader(std::make_unique<AnyFileLoader>(offered));
  CSurface surface;
  EXPECT_TRUE(loaders.LoadFile(&surface, folder.Native("s1.dat")));
  EXPECT_TRUE(loaders.LoadFile(&surface, folder.Native("shot.pic")));
  EXPECT_TRUE(loaders.LoadFile(&surface, folder.Native("shot")));
  CFile file;
  ASSERT_FALSE(file.Open(folder.Native("s1.dat").c_str()));
  EXPECT_TRUE(loaders.Load(&surface, &file));
  EXPECT_EQ(offered, 0);
  EXPECT_FALSE(loaders.LoadFile(&surface, folder.Native("other.dat")));
  EXPECT_EQ(offered, 1);
}

}  // namespace
}  // namespace velmora
