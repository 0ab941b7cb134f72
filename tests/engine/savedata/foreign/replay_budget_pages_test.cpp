// The page text of a loaded save within the replay budget: its characters' glyph pages
// and its links' hit areas are weighed as they are made, and a character goes without
// what finds no room, keeping its place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "classes/text/ctextline.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;
using LinkedChar = CLinkableTextLayer::CLinkableOneChar;

constexpr int64_t kMiB = int64_t{1} << 20;
const char kPartLeftOut[] = "を超えるため、セーブデータから文字やリンクの一部を作りません。";

class ReplayBudgetPagesTest : public TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    Set("SaveDataPath", game.Game());
    Set("GameDataPath", game.Game());
  }
  // The characters of the current page in order.
  std::vector<LinkedChar*> CurrentPage() {
    std::vector<LinkedChar*> chars;
    for (const auto& line : engine->stage->currentMessageLayer->GetLines())
      for (const auto& block : line->GetBlocks())
        for (const auto& c : block->GetChars()) chars.push_back(dynamic_cast<LinkedChar*>(c.get()));
    return chars;
  }
  // Where the characters of the current page stand across it.
  std::vector<int32_t> CurrentPlaces() {
    engine->stage->currentMessageLayer->Arrange();
    std::vector<int32_t> places;
    for (const auto& line : engine->stage->currentMessageLayer->GetLines())
      for (const auto& block : line->GetBlocks())
        for (const auto& c : block->GetChars()) places.push_back(block->GetX() + c->GetLayoutX());
    return places;
  }
};

TEST_F(ReplayBudgetPagesTest, LinkedCharactersGetWhatTheBudgetHasRoomFor) {
  // Four characters of a link on one line of a large text area, each with a hit area
  // of 1008 x 1010 pixels (about 3.9 MiB), all four glyphs on one atlas page of 1 MiB.
  const std::string script = "[font width=4096 height=4096 kerning=1000 spacemiddle=1000][link label=x]" +
                             kA + kI + kU + kE + "[/link][save file=s.dat][stop]\n*x\n[stop]\n";
  const struct {
    const char* name;
    int64_t limit;
    size_t glyphs;
    size_t hitAreas;
  } cases[] = {
      {"one picture's worth", int64_t{1} << 30, 4, 4},
      {"the glyph page and one hit area", 6 * kMiB, 4, 1},
      {"less than the glyph page", kMiB / 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(script);
    const std::vector<std::string> saved = PageTags();
    Log();
    engine->saveData->replayBudgetLimit = c.limit;
    Tag("load", {{"file", "s.dat"}});
    EXPECT_EQ(LogWith(kPartLeftOut).size(), c.hitAreas == 4 ? 0u : 1u);
    const std::vector<LinkedChar*> chars = CurrentPage();
    ASSERT_EQ(chars.size(), 4u);
    size_t glyphs = 0;
    size_t hitAreas = 0;
    for (const LinkedChar* ch : chars) {
      glyphs += ch->GetGlyphLayer() != nullptr;
      hitAreas += ch->GetHitArea() != nullptr;
    }
    EXPECT_EQ(glyphs, c.glyphs);
    EXPECT_EQ(hitAreas, c.hitAreas);
    // The text stands where it stood, and the page keeps its blocks.
    EXPECT_EQ(CurrentPlaces(), (std::vector<int32_t>{0, 1008, 2016, 3024}));
    EXPECT_EQ(PageTags(), saved);
    engine.reset();
  }
}

}  // namespace
}  // namespace velmora
