// The slot-save watch's checks of a block's own bound and of pictures decoded past the
// budget of pixels fire on the harm they are for, and on nothing less.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "classes/graphics/csurface.h"
#include "classes/graphics/ipixelbudget.h"
#include "tests/fuzz/decoded_pictures.h"
#include "tests/fuzz/foreign_block_work.h"
#include "tests/fuzz/slot_save_watch.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::fuzz {
namespace {

// A budget with room for `room` bytes of pictures, which it takes whole or refuses.
class RoomBudget : public IPixelBudget {
 public:
  explicit RoomBudget(int64_t room) : room_(room) {}
  bool Take(int64_t bytes, const Surfaces& surfaces) override {
    for (const auto& surface : surfaces) bytes += surface->GetSize();
    if (Refuses(bytes)) return true;
    room_ -= bytes;
    return false;
  }
  bool Refuses(int64_t bytes) override { return bytes > room_; }

 private:
  int64_t room_;
};

class SlotSaveBoundChecksTest : public ::testing::Test {
 protected:
  static SlotSaveWatch::Limits QuietLimits() {
    SlotSaveWatch::Limits limits;
    limits.runaway = [](const Finding&) {};
    return limits;
  }

  test::TempDir root_;
  test::ScopedEnv temporary_{"TMPDIR", root_.Native().c_str()};
  SlotSaveWatch watch_{QuietLimits()};
};

// One of the game's large pictures, 2048 x 2047: loaded within a budget with room for
// it, it is decoded; with no room, it is refused from its header and costs nothing; as
// the engine without that refusal would, decoded first and then refused, it counts.
TEST_F(SlotSaveBoundChecksTest, APictureDecodedPastTheBudgetCounts) {
  ASSERT_EQ(watch_.startFinding(), "");
  CVelmora& engine = watch_.engine();
  const int64_t picture = int64_t{2048} * 2047 * 4;
  struct Case {
    const char* name;
    int64_t room;
    bool admission;
    int64_t decoded;
  };
  const Case cases[] = {
      {"room for it", picture, true, picture},
      {"refused from its header", picture - 1, true, 0},
      {"decoded, then refused", picture - 1, false, picture},
  };
  DecodedPictures decoded(engine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decoded.Restart();
    RoomBudget budget(c.room);
    auto surface = std::make_shared<CSurface>();
    const bool refused =
        c.admission
            ? engine.stage->loaders->LoadFileWithin(surface, kLargePictures[0], &budget)
            : engine.stage->loaders->LoadFile(surface.get(), kLargePictures[0]) || budget.Take(0, {surface});
    EXPECT_EQ(refused, c.room < picture);
    EXPECT_EQ(decoded.Bytes(), c.decoded);
    EXPECT_EQ(decoded.Judge(picture - 1),
              c.decoded < picture ? ""
                                  : "a save from elsewhere's pictures were decoded past its budget: " +
                                        std::to_string(picture) + " bytes decoded (at most " +
                                        std::to_string(picture - 1) + ")");
  }
}

// The largest block of the input's loads is judged, not their sum, and a load before
// the input is not the input's.
TEST_F(SlotSaveBoundChecksTest, ABlockPastItsOwnBoundIsFound) {
  ASSERT_EQ(watch_.startFinding(), "");
  CVelmora& engine = watch_.engine();
  const uint64_t bound = CForeignLoadWork::kBlockBound;
  const uint64_t most = bound + ForeignBlockWork::kLastCount;
  ForeignBlockWork blockWork;
  engine.foreignLoads.Find(engine.foreignLoads.Begin("before.dat", 1000000000, 0)).Weigh(most + 1);
  engine.foreignLoads.EndLoadsInARow();
  blockWork.BeginInput(engine);
  CForeignLoadWork& load = engine.foreignLoads.Find(engine.foreignLoads.Begin("input.dat", 1000000000, 0));
  for (int i = 0; i < 4; ++i) load.Weigh(bound);
  EXPECT_EQ(blockWork.Judge(engine), "");
  load.Weigh(most);
  EXPECT_EQ(blockWork.Judge(engine), "");
  load.Weigh(most + 1);
  EXPECT_EQ(blockWork.Judge(engine),
            "a block from elsewhere counted work past its own bound: " + std::to_string(most + 1) +
                " bytes of work in one block (its bound " + std::to_string(bound) + ")");
}

}  // namespace
}  // namespace velmora::fuzz
