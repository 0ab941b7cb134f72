// Picture files of a few hundred bytes that claim gigabytes: the readers refuse them
// from their headers, before they allocate for the picture, and a file that a reader
// recognised is not tried again by the others.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/memory_file.h"
#include "tests/support/peak_growth.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::Bytes;
using test::CountingSurface;
using test::PeakGrowthMiB;

// The cost the bombs had: gigabytes. What a refusal may cost is far below.
constexpr int64_t kAllowedGrowthMiB = 64;

TEST(PictureBombs, ALyingTextChunkLengthFailsAtOnce) {
  for (const char* type : {"tEXt", "zTXt", "iTXt"}) {
    SCOPED_TRACE(type);
    const Bytes bytes = test::PngWithLyingTextChunk(type);
    CPng png;
    CountingSurface surface;
    const int64_t growth = PeakGrowthMiB([&] {
      test::MemoryFile file(bytes);
      EXPECT_TRUE(png.Load(&surface, &file));
      test::MemoryFile again(bytes);
      EXPECT_TRUE(png.Load(nullptr, &again));
    });
    EXPECT_LT(growth, kAllowedGrowthMiB);
    EXPECT_EQ(surface.inits, 0);
  }
}

TEST(PictureBombs, APngClaimingMoreRowsThanItsDataCanHoldMakesNoPicture) {
  // 16000 x 16000 fits a surface (976 MiB), but 10 rows of data inflate to no more.
  const Bytes bytes = test::PngClaimingRows(16000, 16000, 10);
  ASSERT_LT(bytes.size(), 2000u);
  CPng png;
  CountingSurface surface;
  const int64_t growth = PeakGrowthMiB([&] {
    test::MemoryFile file(bytes);
    EXPECT_TRUE(png.Load(&surface, &file));
  });
  EXPECT_LT(growth, kAllowedGrowthMiB);
  EXPECT_EQ(surface.inits, 0);
  // The same rows under an honest header still load.
  const Bytes honest = test::PngClaimingRows(16000, 10, 10);
  test::MemoryFile file(honest);
  EXPECT_FALSE(png.Load(&surface, &file));
  EXPECT_EQ(surface.GetHeight(), 10);
}

TEST(PictureBombs, AJpegClaimingMoreThanItsDataCanHoldFailsBeforeDecoding) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      // Beyond the largest surface: libjpeg's coefficients alone would take 8 GB.
      {"progressive 65286 x 64784",
       test::JpegClaimingSize(65286, 64784, test::JpegCoding::kProgressive, 300)},
      {"baseline 65286 x 64784", test::JpegClaimingSize(65286, 64784, test::JpegCoding::kBaseline, 300)},
      // Within it, but 4 million blocks need more than 150 bytes.
      {"progressive 16000 x 16000",
       test::JpegClaimingSize(16000, 16000, test::JpegCoding::kProgressive, 150)},
      {"baseline 16000 x 16000", test::JpegClaimingSize(16000, 16000, test::JpegCoding::kBaseline, 150)},
      // Arithmetic coding may leave out data, but not 4 million blocks of it in 150 bytes.
      {"arithmetic 16000 x 16000", test::JpegClaimingSize(16000, 16000, test::JpegCoding::kArithmetic, 150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ExpectJpegRefusedBeforeDecoding(c.bytes, kAllowedGrowthMiB);
  }
}

TEST(PictureBombs, AJpegWhoseDataEndsEarlyFailsInsteadOfShowingGrey) {
  // Enough data for the header's claim, but the blocks stop at the end marker.
  const Bytes bytes = test::JpegClaimingSize(256, 256, test::JpegCoding::kBaseline, 150);
  CJpg jpeg;
  CSurface surface;
  EXPECT_TRUE(jpeg.Decode(&surface, bytes.data(), bytes.size()));
  // A real picture cut in the middle of its data, with its end marker put back.
  Bytes pixels(64 * 64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  Bytes cut = test::WriteJpeg(64, 64, 1, pixels);
  ASSERT_FALSE(jpeg.Decode(&surface, cut.data(), cut.size()));
  cut.resize(cut.size() - (cut.size() - 700) / 2);
  cut.insert(cut.end(), {0xFF, 0xD9});
  EXPECT_TRUE(jpeg.Decode(&surface, cut.data(), cut.size()));
}

// A loader that only counts how often it is asked.
class CountingLoader : public IGraphicLoader {
 public:
  explicit CountingLoader(int* calls) : calls_(calls) {}
  void GetExtensions(std::vector<std::string>& extensions) const override { extensions = {"png"}; }
  bool Load(ISurface*, CFile*) override {
    ++*calls_;
    return true;
  }

 private:
  int* calls_;
};

TEST(PictureBombs, AFileThatALoaderRecognisesFailsWithoutTheOthersTryingIt) {
  test::TempDir dir;
  const Bytes bomb = test::JpegClaimingSize(16000, 16000, test::JpegCoding::kProgressive, 150);
  dir.Write("bomb.jpg", std::string(bomb.begin(), bomb.end()));
  const Bytes png = test::PngClaimingRows(16000, 16000, 10);
  dir.Write("bomb.png", std::string(png.begin(), png.end()));
  dir.Write("bomb.Png", std::string(png.begin(), png.end()));  // matched by no extension
  dir.Write("notapicture.png", "plain text");
  CFileFactory factory;
  CGraphicLoaders loaders(&factory);
  int calls = 0;
  loaders.AddLoader(std::make_unique<CPng>());
  loaders.AddLoader(std::make_unique<CJpg>());
  loaders.AddLoader(std::make_unique<CPsdLoader>());
  loaders.AddLoader(std::make_unique<CountingLoader>(&calls));
  CSurface surface;
  for (const char* name : {"bomb.png", "bomb.Png", "bomb.jpg"}) {
    EXPECT_TRUE(loaders.LoadFile(&surface, dir.Native(name))) << name;
    EXPECT_EQ(calls, 0) << name;
  }
  // A file no loader recognises is still tried by every one.
  EXPECT_TRUE(loaders.LoadFile(&surface, dir.Native("notapicture.png")));
  EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace velmora
