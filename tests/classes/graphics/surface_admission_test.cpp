// A picture decoded within a budget of pixels (ISurface::SetAdmission) that has no room
// for it is refused from its header, whatever reader takes it: no surface is made for
// it. One the budget has room for is decoded as without a budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/ipixelbudget.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/image_writers.h"
#include "tests/support/memory_file.h"

namespace velmora {
namespace {

using test::Bytes;
using test::CountingSurface;

// Room for `room` bytes of new pictures; it tells what it was asked.
class Room : public IPixelBudget {
 public:
  explicit Room(int64_t room) : room_(room) {}
  bool Take(int64_t bytes, const Surfaces&) override { return bytes > room_; }
  bool Refuses(int64_t bytes) override {
    asked.push_back(bytes);
    return bytes > room_;
  }
  std::vector<int64_t> asked;

 private:
  int64_t room_;
};

struct Reader {
  const char* what;
  Bytes file;
  std::function<bool(ISurface&, const Bytes&)> load;
  // Whether the reader asks the budget before it makes the surface (CanInit), rather
  // than when it makes it (Init): either way nothing of the picture is allocated.
  bool asksFirst;
};

std::vector<Reader> Readers() {
  const auto load = [](auto loader) {
    return [loader](ISurface& surface, const Bytes& bytes) mutable {
      test::MemoryFile file(bytes);
      return loader.Load(&surface, &file);
    };
  };
  test::PsdDocument psd;
  psd.width = psd.height = 64;
  psd.merged.assign(3, Bytes(64 * 64, 0x40));
  const std::string png = test::FlatPng(64, 64, false, 0x40);
  return {{"PNG", Bytes(png.begin(), png.end()), load(CPng()), true},
          {"JPEG", test::WriteJpeg(64, 64, 3, Bytes(64 * 64 * 3, 0x40)), load(CJpg()), true},
          {"Photoshop", test::WritePsd(psd), load(CPsdLoader()), false}};
}

TEST(SurfaceAdmission, APictureTheBudgetHasNoRoomForIsNotMade) {
  constexpr int64_t kPictureBytes = 64 * 64 * 4;
  for (const Reader& reader : Readers()) {
    SCOPED_TRACE(reader.what);
    Room tooSmall(kPictureBytes - 1);
    CountingSurface refused;
    refused.SetAdmission(&tooSmall);
    EXPECT_TRUE(reader.load(refused, reader.file));
    EXPECT_EQ(refused.GetRow(0), nullptr);
    EXPECT_EQ(refused.inits, reader.asksFirst ? 0 : 1);
    EXPECT_EQ(tooSmall.asked, std::vector<int64_t>{kPictureBytes});

    Room enough(kPictureBytes);
    CountingSurface made;
    made.SetAdmission(&enough);
    ASSERT_FALSE(reader.load(made, reader.file));
    EXPECT_EQ(made.GetSize(), kPictureBytes);
    // Without a budget, as ever.
    made.SetAdmission(nullptr);
    ASSERT_FALSE(reader.load(made, reader.file));
    EXPECT_EQ(made.GetSize(), kPictureBytes);
  }
}

TEST(SurfaceAdmission, TheEnginesOwnSurfacesAskTheBudgetOnlyWhileOneIsSet) {
  Room none(0);
  CSurface surface;
  surface.SetAdmission(&none);
  EXPECT_FALSE(surface.CanInit(2, 2, ISurface::PIXEL_A8));
  EXPECT_TRUE(surface.Init(2, 2, ISurface::PIXEL_A8, 0));
  EXPECT_EQ(surface.GetSize(), 0);
  surface.SetAdmission(nullptr);
  EXPECT_FALSE(surface.Init(2, 2, ISurface::PIXEL_A8, 0));
  EXPECT_EQ(none.asked, (std::vector<int64_t>{4, 4}));
}

}  // namespace
}  // namespace velmora
