// Links of message text: the glow while the pointer is over a link, a click that
// disables every link and runs the link's callback once, and copies of a page whose
// links answer for the copy.
#include "classes/text/clinkabletextlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/graphics/ipixelbudget.h"
#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "classes/text/textkeeps.h"
#include "classes/tween/tweenregistry.h"
#include "platform/window/injected_input.h"
#include "tests/classes/text/text_page.h"
#include "tests/support/pointer_window_test.h"

namespace velmora::test {
namespace {

using Char = CLinkableTextLayer::CLinkableOneChar;

// The characters of the page in order, text before ruby in each block.
std::vector<Char*> PageChars(const CTextLayer& layer) {
  std::vector<Char*> chars;
  for (const auto& line : layer.GetLines()) {
    for (const auto& block : line->GetBlocks()) {
      for (const auto* list : {&block->GetChars(), &block->GetRubyChars()}) {
        for (const auto& c : *list) chars.push_back(dynamic_cast<Char*>(c.get()));
      }
    }
  }
  return chars;
}

void Fire(Char& c, ILayer::EVENT_TYPE type) {
  ASSERT_TRUE(c.GetHitArea());
  const ILayer::Handler handler = c.GetHitArea()->GetEventHandler(type);
  if (handler) handler();
}

int32_t Glow(const Char& c) {
  return c.GetHitArea()->GetAlpha();
}

class CLinkableTextLayerTest : public TextPageTest {
 protected:
  void SetUp() override { ClearTweens(); }
  void TearDown() override { ClearTweens(); }

  // "a i" in link 0, "u" in link 1 (with ruby "ka"), "e" outside any link.
  std::shared_ptr<CLinkableTextLayer> MakeLinkedPage() {
    auto layer = MakeLayer(60, 48);
    layer->BeginLink([this] { ++clicks_[0]; });
    layer->Print((kA + kI).c_str());
    layer->BeginLink([this] { ++clicks_[1]; });
    layer->AddText(kU, kKa);
    layer->EndLink();
    layer->Print(kE.c_str());
    return layer;
  }
  void Frame(CTextLayer& layer, uint32_t now) {
    UpdateTweens(now);
    layer.Update(CMatrix2D(), 255);
  }

  int clicks_[2] = {0, 0};
};

TEST_F(CLinkableTextLayerTest, OnlyCharactersPrintedInsideALinkGetAHitArea) {
  auto layer = MakeLinkedPage();
  const std::vector<Char*> chars = PageChars(*layer);
  ASSERT_EQ(chars.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(chars[i]->GetHitArea()) << i;
  EXPECT_FALSE(chars[4]->GetHitArea());
  ASSERT_EQ(layer->GetLinks().size(), 2u);
  EXPECT_EQ(layer->GetLinks()[1]->GetChars(), (std::vector<Char*>{chars[2], chars[3]}));
  // The text character's box: its advance wide, from the spacing above its row to the
  // block's bottom; the ruby's from the block's top to the ruby row's bottom.
  EXPECT_EQ(chars[0]->GetHitArea()->GetWidth(), 9);
  EXPECT_EQ(chars[0]->GetHitArea()->GetHeight(), 11);
  EXPECT_EQ(chars[0]->GetHitArea()->GetY(), -1);
  EXPECT_EQ(chars[3]->GetHitArea()->GetWidth(), 4);
  EXPECT_EQ(chars[3]->GetHitArea()->GetHeight(), 5);
  EXPECT_EQ(chars[3]->GetHitArea()->GetY(), -1);
  EXPECT_EQ(chars[0]->GetHitArea()->GetBlendMode(), IDisplayObject::BLEND_ADD);
  EXPECT_EQ(Glow(*chars[0]), 0);
}

TEST_F(CLinkableTextLayerTest, TheWholeLinkGlowsWhileThePointerIsOverAnyOfItsCharacters) {
  auto layer = MakeLinkedPage();
  const std::vector<Char*> chars = PageChars(*layer);
  Fire(*chars[0], ILayer::EVENT_ROLLOVER);
  Frame(*layer, 1000);
  EXPECT_TRUE(layer->GetLinks()[0]->IsHighlighted());
  EXPECT_FALSE(layer->GetLinks()[1]->IsHighlighted());
  // A glow started in a frame's input pass first moves in the next frame's tween step.
  Frame(*layer, 1000);
  Frame(*layer, 1250);
  EXPECT_EQ(Glow(*chars[0]), 64);
  EXPECT_EQ(Glow(*chars[1]), 64);
  EXPECT_EQ(Glow(*chars[2]), 0);
  // Across the link from one character to the next: one continuous glow.
  Fire(*chars[0], ILayer::EVENT_ROLLOUT);
  Fire(*chars[1], ILayer::EVENT_ROLLOVER);
  Frame(*layer, 1500);
  EXPECT_EQ(Glow(*chars[1]), 128);
  Frame(*layer, 1750);
  EXPECT_EQ(Glow(*chars[1]), 64);  // on its way back, and round again
  Frame(*layer, 2000);
  Frame(*layer, 2125);
  EXPECT_EQ(Glow(*chars[0]), 32);
  // Leaving the link lets the glow run up to its turn and back to 0, and end there.
  Fire(*chars[1], ILayer::EVENT_ROLLOUT);
  Frame(*layer, 2250);
  EXPECT_FALSE(layer->GetLinks()[0]->IsHighlighted());
  Frame(*layer, 2500);
  Frame(*layer, 2750);
  EXPECT_EQ(Glow(*chars[0]), 64);
  Frame(*layer, 3000);
  Frame(*layer, 3016);
  EXPECT_EQ(Glow(*chars[0]), 0);
  EXPECT_FALSE(IsTweenActive(chars[0]->GetPulseTween()));
}

TEST_F(CLinkableTextLayerTest, AClickDisablesEveryLinkAndCallsBackOnce) {
  auto layer = MakeLinkedPage();
  const std::vector<Char*> chars = PageChars(*layer);
  Fire(*chars[0], ILayer::EVENT_ROLLOVER);
  Frame(*layer, 1000);
  Fire(*chars[3], ILayer::EVENT_CLICK);  // the ruby of link 1
  Frame(*layer, 1100);
  EXPECT_EQ(clicks_[0], 0);
  EXPECT_EQ(clicks_[1], 1);
  // Every link is off: no handlers, no glow.
  for (Char* c : {chars[0], chars[1], chars[2], chars[3]}) {
    EXPECT_FALSE(c->GetHitArea()->GetEventHandler(ILayer::EVENT_CLICK));
    EXPECT_EQ(Glow(*c), 0);
  }
  Fire(*chars[0], ILayer::EVENT_CLICK);
  Frame(*layer, 1200);
  EXPECT_EQ(clicks_[0], 0);
  // The glow was stopped for good.
  EXPECT_FALSE(IsTweenActive(chars[0]->GetPulseTween()));
  EXPECT_EQ(Glow(*chars[0]), 0);
  // Enabled again, the links answer again.
  layer->EnableLinks();
  Fire(*chars[1], ILayer::EVENT_CLICK);
  Fire(*chars[2], ILayer::EVENT_CLICK);
  Frame(*layer, 1300);
  EXPECT_EQ(clicks_[0], 1);
  // Link 0's click disabled link 1 before link 1 was updated: one callback a click.
  EXPECT_EQ(clicks_[1], 1);
}

TEST_F(CLinkableTextLayerTest, ACallbackMayClearThePageAndOpenNewLinks) {
  auto layer = MakeLayer(60, 48);
  int second = 0;
  layer->BeginLink([&] {
    layer->Clear();
    layer->BeginLink([&] { ++second; });
    layer->Print(kKa.c_str());
  });
  layer->Print(kA.c_str());
  layer->BeginLink([&] { ++second; });
  layer->Print(kI.c_str());
  const std::vector<Char*> chars = PageChars(*layer);
  Fire(*chars[0], ILayer::EVENT_CLICK);
  Fire(*chars[1], ILayer::EVENT_CLICK);
  // The old second link went with its page; the new link waits for the next frame.
  Frame(*layer, 1000);
  EXPECT_EQ(second, 0);
  ASSERT_EQ(layer->GetLinks().size(), 1u);
  const std::vector<Char*> fresh = PageChars(*layer);
  ASSERT_EQ(fresh.size(), 1u);
  Fire(*fresh[0], ILayer::EVENT_CLICK);
  Frame(*layer, 1016);
  EXPECT_EQ(second, 1);
}

// A callback that says which link it belongs to, as the engine's do.
struct LinkOwner {
  int owner;
  int* clicks;
  void operator()() const { ++*clicks; }
};
bool OfLinkOwner(const CLinkableTextLayer::Callback& callback, int owner) {
  const LinkOwner* link = callback.target<LinkOwner>();
  return link && link->owner == owner;
}

TEST_F(CLinkableTextLayerTest, DroppedLinksStayAsTextThatNoClickReaches) {
  auto layer = MakeLayer(60, 48);
  layer->BeginLink(LinkOwner{0, &clicks_[0]});
  layer->Print(kA.c_str());
  layer->BeginLink(LinkOwner{1, &clicks_[1]});
  layer->AddText(kU, kKa);
  // The open link goes: what prints after it is plain text.
  layer->DropLinksIf([](const CLinkableTextLayer::Callback& callback) { return OfLinkOwner(callback, 1); });
  EXPECT_FALSE(layer->IsLinkOpen());
  layer->Print(kE.c_str());
  ASSERT_EQ(layer->GetLinks().size(), 1u);
  const std::vector<Char*> chars = PageChars(*layer);
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_FALSE(chars[3]->GetHitArea());
  for (Char* c : {chars[1], chars[2]}) EXPECT_FALSE(c->GetHitArea()->GetEventHandler(ILayer::EVENT_CLICK));
  // Enabling the links reaches only the link that stayed.
  layer->EnableLinks();
  for (Char* c : {chars[1], chars[2]}) EXPECT_FALSE(c->GetHitArea()->GetEventHandler(ILayer::EVENT_CLICK));
  Fire(*chars[0], ILayer::EVENT_CLICK);
  Frame(*layer, 1000);
  EXPECT_EQ(clicks_[0], 1);
  EXPECT_EQ(clicks_[1], 0);
}

TEST_F(CLinkableTextLayerTest, ALinkEndsAtTheNextArrangement) {
  auto layer = MakeLayer(60, 48);
  layer->BeginLink([this] { ++clicks_[0]; });
  layer->Print(kA.c_str());
  EXPECT_TRUE(layer->IsLinkOpen());
  layer->Update(CMatrix2D(), 255);
  EXPECT_FALSE(layer->IsLinkOpen());
  layer->Print(kI.c_str());
  EXPECT_FALSE(PageChars(*layer)[1]->GetHitArea());
  EXPECT_EQ(layer->GetLinks()[0]->GetChars().size(), 1u);
  // Clearing the page drops the links.
  layer->Clear();
  EXPECT_TRUE(layer->GetLinks().empty());
}

TEST_F(CLinkableTextLayerTest, CharactersWithoutExtentGetNoHitArea) {
  const struct {
    const char* name;
    int32_t kerning;
    int32_t spacemiddle;
    int32_t spacebottom;
  } cases[] = {
      {"advance 0", -8, 1, 2},
      {"negative advance", -12, 1, 2},
      {"height 0", 1, -5, -3},
      {"negative height", 1, -9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(60, 48);
    CTextLayer::CProperty& p = layer->GetProperty();
    p.kerning = c.kerning;
    p.spacemiddle = c.spacemiddle;
    p.spacebottom = c.spacebottom;
    layer->BeginLink([this] { ++clicks_[0]; });
    layer->Print((kA + " ").c_str());
    for (Char* ch : PageChars(*layer)) EXPECT_FALSE(ch->GetHitArea());
    layer->Update(CMatrix2D(), 255);
    layer->EnableLinks();
    layer->DisableLinks();
    EXPECT_EQ(clicks_[0], 0);
  }
}

// Makes the hit areas' surfaces and keeps every one, so that a test sees those of
// characters whose block found no room on the page too.
class KeptHitAreaSurfaces : public ISurfaceFactory {
 public:
  std::shared_ptr<ISurface> Create() override {
    made.push_back(std::make_shared<CSurface>());
    return made.back();
  }
  std::vector<std::shared_ptr<ISurface>> made;
};

TEST_F(CLinkableTextLayerTest, AHitAreaIsNoLargerThanTheTextArea) {
  // A text character with its ruby, in a text area of 60 x 48.
  const struct {
    const char* name;
    int32_t kerning;
    int32_t spacetop;
    int32_t spacemiddle;
    int32_t spacebottom;
    int32_t textWidth, textHeight, rubyWidth, rubyHeight;
  } cases[] = {
      {"inside the area", 1, 1, 1, 2, 9, 11, 4, 5},
      {"kerning past the width", 100, 1, 1, 2, 60, 11, 4, 5},
      {"spacing past the height", 1, 1, 60, 2, 9, 48, 4, 5},
      {"spacing above the ruby past the height", 1, 100, 1, 2, 9, 11, 4, 48},
      {"as far as a save may ask", 2000, 500, 3000, 1000, 60, 48, 4, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeptHitAreaSurfaces kept;
    auto layer = MakeLayer(60, 48, &kept);
    CTextLayer::CProperty& p = layer->GetProperty();
    p.kerning = c.kerning;
    p.spacetop = c.spacetop;
    p.spacemiddle = c.spacemiddle;
    p.spacebottom = c.spacebottom;
    layer->BeginLink([this] { ++clicks_[0]; });
    layer->AddText(kA, kKa);
    ASSERT_EQ(kept.made.size(), 2u);
    EXPECT_EQ(kept.made[0]->GetWidth(), c.textWidth);
    EXPECT_EQ(kept.made[0]->GetHeight(), c.textHeight);
    EXPECT_EQ(kept.made[1]->GetWidth(), c.rubyWidth);
    EXPECT_EQ(kept.made[1]->GetHeight(), c.rubyHeight);
  }
}

// Refuses the glyph pages, the hit areas, or both, and keeps what it was asked.
class RefusingPixelBudget : public IPixelBudget {
 public:
  RefusingPixelBudget(bool refusesPages, bool refusesHitAreas)
      : refusesPages_(refusesPages), refusesHitAreas_(refusesHitAreas) {}
  bool Take(int64_t bytes, const Surfaces& surfaces) override {
    if (!surfaces.empty()) {
      ++pagesAsked;
      return refusesPages_;
    }
    // What a block keeps beside (textkeeps.h), more than any hit area here: taken.
    if (bytes >= TextKeeps::kBlockBytes) return false;
    hitAreaBytesAsked.push_back(bytes);
    return refusesHitAreas_;
  }
  // No picture is decoded here.
  bool Refuses(int64_t) override { return true; }
  int pagesAsked = 0;
  std::vector<int64_t> hitAreaBytesAsked;

 private:
  bool refusesPages_;
  bool refusesHitAreas_;
};

// Where each character of the page stands: its block's place and its own in the block.
std::vector<std::pair<int32_t, int32_t>> CharPlaces(CTextLayer& layer) {
  layer.Arrange();
  std::vector<std::pair<int32_t, int32_t>> places;
  for (const auto& line : layer.GetLines()) {
    for (const auto& block : line->GetBlocks()) {
      for (const auto* list : {&block->GetChars(), &block->GetRubyChars()}) {
        for (const auto& c : *list)
          places.emplace_back(line->GetX() + block->GetX() + c->GetLayoutX(),
                              line->GetY() + block->GetY() + c->GetLayoutY());
      }
    }
  }
  return places;
}

TEST_F(CLinkableTextLayerTest, ACharacterGoesWithoutWhatItsBudgetRefusesAndKeepsItsPlace) {
  const auto unweighed = MakeLinkedPage();
  const std::vector<std::pair<int32_t, int32_t>> places = CharPlaces(*unweighed);
  const struct {
    const char* name;
    bool refusesPages;
    bool refusesHitAreas;
  } cases[] = {
      {"room for all", false, false},
      {"no room for hit areas", false, true},
      {"no room for glyph pages", true, false},
      {"no room at all", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefusingPixelBudget budget(c.refusesPages, c.refusesHitAreas);
    auto layer = MakeLayer(60, 48);
    layer->SetPixelBudget(&budget);
    layer->BeginLink([this] { ++clicks_[0]; });
    layer->Print((kA + kI).c_str());
    layer->BeginLink([this] { ++clicks_[1]; });
    layer->AddText(kU, kKa);
    layer->EndLink();
    layer->Print(kE.c_str());
    layer->SetPixelBudget(nullptr);
    // Every character asked for its glyph's page, every linked one for its hit area.
    EXPECT_EQ(budget.pagesAsked, 5);
    EXPECT_EQ(budget.hitAreaBytesAsked,
              (std::vector<int64_t>{9 * 11 * 4, 9 * 11 * 4, 9 * 11 * 4, 4 * 5 * 4}));
    const std::vector<Char*> chars = PageChars(*layer);
    ASSERT_EQ(chars.size(), 5u);
    for (size_t i = 0; i < chars.size(); ++i) {
      EXPECT_EQ(chars[i]->GetGlyphLayer() != nullptr, !c.refusesPages) << i;
      EXPECT_EQ(chars[i]->GetHitArea() != nullptr, i < 4 && !c.refusesHitAreas) << i;
    }
    EXPECT_EQ(CharPlaces(*layer), places);
  }
}

TEST_F(CLinkableTextLayerTest, ACopyTakesTheLinksOverBoundToItsOwnCharacters) {
  auto layer = MakeLinkedPage();
  const std::vector<Char*> sourceChars = PageChars(*layer);
  Fire(*sourceChars[0], ILayer::EVENT_ROLLOVER);
  Frame(*layer, 1000);
  auto copy = std::dynamic_pointer_cast<CLinkableTextLayer>(layer->Clone(true));
  ASSERT_TRUE(copy);
  // The source keeps its text without links.
  EXPECT_TRUE(layer->GetLinks().empty());
  EXPECT_FALSE(sourceChars[0]->GetHitArea());
  ASSERT_EQ(copy->GetLinks().size(), 2u);
  const std::vector<Char*> chars = PageChars(*copy);
  EXPECT_EQ(copy->GetLinks()[0]->GetChars(), (std::vector<Char*>{chars[0], chars[1]}));
  EXPECT_TRUE(copy->GetLinks()[0]->IsHighlighted());
  EXPECT_NE(chars[0]->GetPulseTween(), 0);
  // The source goes; the copy's hit areas report to the copy.
  layer.reset();
  Fire(*chars[0], ILayer::EVENT_ROLLOUT);
  Fire(*chars[2], ILayer::EVENT_CLICK);
  Frame(*copy, 1100);
  EXPECT_EQ(clicks_[1], 1);
  EXPECT_FALSE(chars[0]->IsHovered());
  ExpectPage(*copy, {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kKa, 22, 4, 4}, {kE, 29, 9}}, 48, 24);
}

// The hit areas under a real pointer: the glow and the click follow where the
// characters stand.
class CLinkableTextLayerPointerTest : public PointerWindowTest, public TextPage {
 protected:
  void SetUp() override {
    ClearTweens();
    PointerWindowTest::SetUp();
  }
  void TearDown() override {
    ClearTweens();
    PointerWindowTest::TearDown();
  }
  void Frame(CTextLayer& layer, int32_t x, int32_t y, bool down) {
    Pointer(x, y, down);
    UpdateTweens(now_);
    layer.Update(CMatrix2D(), 255);
  }
};

TEST_F(CLinkableTextLayerPointerTest, ThePointerOverALinkMakesItGlowAndAClickCallsBack) {
  auto layer = MakeLayer(60, 48);
  int clicks = 0;
  layer->Print(kA.c_str());
  layer->BeginLink([&] { ++clicks; });
  layer->Print((kI + kU).c_str());
  layer->EndLink();
  const std::vector<Char*> chars = PageChars(*layer);
  // "i" stands at x 11 to 19; its hit area covers rows 8 to 18.
  Frame(*layer, 5, 12, false);
  EXPECT_FALSE(layer->GetLinks()[0]->IsHighlighted());
  Frame(*layer, 12, 8, false);
  EXPECT_TRUE(layer->GetLinks()[0]->IsHighlighted());
  Frame(*layer, 13, 9, false);
  Frame(*layer, 13, 10, false);
  EXPECT_GT(Glow(*chars[2]), 0);
  Frame(*layer, 13, 19, false);  // below the block
  Frame(*layer, 13, 20, false);
  EXPECT_FALSE(layer->GetLinks()[0]->IsHighlighted());
  Frame(*layer, 25, 15, false);
  Frame(*layer, 25, 15, true);
  Frame(*layer, 25, 15, false);
  EXPECT_EQ(clicks, 1);
  Frame(*layer, 25, 15, true);
  Frame(*layer, 25, 15, false);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace velmora::test
