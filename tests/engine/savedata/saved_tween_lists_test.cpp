// A save's character-tween lists come back no longer than scetween makes them: the
// records past the bound go with one log line naming the save, and the page replayed
// with them starts the tweens of the records kept only.
#include "engine/savedata/savedtweenlists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/tween_ids.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class SavedTweenListsTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    Run("[print data=" + test::kA + test::kI + "][stop]\n");
    fade_.property = CTextLayer::CTweenInfo::PROPERTY_ALPHA;
    fade_.offset = -255;
    fade_.duration = 1000;
  }

  // Every list the save holds, the message layer's and the backlog's, of `records`
  // fades each.
  void WriteSaveOfLists(const std::string& name, size_t records) {
    const CVelmora::TweenInfos list(records, fade_);
    WriteAlteredSave(name, [&list](CVelmora& e) {
      // A layer that the save makes, as every layer a chgmsg made is.
      e.saveData->pageStartProperties["other"] = {CFontProperty()};
      for (auto* lists : {&e.charInTweens, &e.charOutTweens, &e.showTweens, &e.hideTweens}) {
        (*lists)[""] = list;
        (*lists)["other"] = list;
      }
      for (const bool up : {false, true})
        for (const bool out : {false, true}) e.backlog->GetTweenList(up, out) = list;
    });
  }

  std::vector<size_t> ListSizes() {
    std::vector<size_t> sizes;
    for (auto* lists :
         {&engine->charInTweens, &engine->charOutTweens, &engine->showTweens, &engine->hideTweens})
      for (const char* layer : {"", "other"}) sizes.push_back((*lists)[layer].size());
    for (const bool up : {false, true})
      for (const bool out : {false, true}) sizes.push_back(engine->backlog->GetTweenList(up, out).size());
    return sizes;
  }

  CTextLayer::CTweenInfo fade_;
};

TEST_F(SavedTweenListsTest, ListsPastTheBoundAreCutWithOneLineNamingTheSave) {
  const size_t bound = CVelmora::kMaxTweenRecordsPerList;
  WriteSaveOfLists("many.dat", bound + 100);
  const int32_t before = test::NextTweenId();
  Tag("load", {{"file", "many.dat"}});
  // The page of two characters is shown again with the show list.
  EXPECT_EQ(static_cast<size_t>(test::NextTweenId() - before - 1), bound * 2);
  EXPECT_EQ(ListSizes(), std::vector<size_t>(12, bound));
  EXPECT_EQ(Log(), Lines{"many.dat: 文字のトゥイーンの設定が" + std::to_string(bound) +
                         "件を超えるため、超えた分を読み込みません。"});
}

TEST_F(SavedTweenListsTest, ListsWithinTheBoundComeBackWholeWithoutAWord) {
  const size_t bound = CVelmora::kMaxTweenRecordsPerList;
  WriteSaveOfLists("full.dat", bound);
  Tag("load", {{"file", "full.dat"}});
  EXPECT_EQ(ListSizes(), std::vector<size_t>(12, bound));
  EXPECT_EQ(Log(), Lines{});
}

}  // namespace
}  // namespace velmora
