// Characters arriving and leaving through tweens, stepped frame by frame with a fixed
// clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "classes/text/ctextline.h"
#include "classes/tween/tweenregistry.h"
#include "tests/classes/text/text_page.h"
#include "tests/support/tween_ids.h"

namespace velmora::test {
namespace {

using Info = CTextLayer::CTweenInfo;

Info Record(int32_t property, int32_t offset, int32_t duration, int32_t delaystep = 0) {
  Info info;
  info.property = property;
  info.offset = offset;
  info.duration = duration;
  info.delaystep = delaystep;
  return info;
}

class CTextLayerTweensTest : public TextPageTest {
 protected:
  void SetUp() override { ClearTweens(); }
  void TearDown() override { ClearTweens(); }

  // The page's text characters in order.
  static std::vector<CTextChar*> Chars(const CTextLayer& layer) {
    std::vector<CTextChar*> chars;
    for (const auto& line : layer.GetLines()) {
      for (const auto& block : line->GetBlocks()) {
        for (const auto& c : block->GetChars()) chars.push_back(c.get());
      }
    }
    return chars;
  }
  static std::vector<int32_t> Alphas(const CTextLayer& layer) {
    std::vector<int32_t> alphas;
    for (const CTextChar* c : Chars(layer)) alphas.push_back(c->GetAlpha());
    return alphas;
  }
};

TEST_F(CTextLayerTweensTest, EachPropertyComesInFromItsOffsetAndGoesOutToIt) {
  struct Case {
    int32_t property;
    int32_t offset;
    int32_t (*read)(const CTextChar&);
  };
  const Case cases[] = {
      {Info::PROPERTY_X, 20, [](const CTextChar& c) { return c.GetX(); }},
      {Info::PROPERTY_Y, -12, [](const CTextChar& c) { return c.GetY(); }},
      {Info::PROPERTY_ALPHA, -255, [](const CTextChar& c) { return c.GetAlpha(); }},
      {Info::PROPERTY_XSCALE, -0x8000, [](const CTextChar& c) { return c.GetXScale(); }},
      {Info::PROPERTY_YSCALE, 0x10000, [](const CTextChar& c) { return c.GetYScale(); }},
      {Info::PROPERTY_ROTATE, 90, [](const CTextChar& c) { return c.GetRotate(); }},
  };
  for (const Case& c : cases) {
    for (const bool out : {false, true}) {
      SCOPED_TRACE(std::to_string(c.property) + (out ? " out" : " in"));
      auto layer = MakeLayer(36, 48);
      layer->Print((kA + kI).c_str());
      layer->Arrange();
      const CTextChar& second = *Chars(*layer)[1];
      const int32_t place = c.read(second);
      Info info = Record(c.property, c.offset, 100);
      info.out = out;
      layer->StartCharTweens({info}, false);
      const int32_t start = out ? place : place + c.offset;
      const int32_t end = out ? place + c.offset : place;
      EXPECT_EQ(c.read(second), start);
      EXPECT_FALSE(layer->IsCharTweensFinished());
      UpdateTweens(1000);
      UpdateTweens(1050);
      // Halfway, truncated toward zero.
      EXPECT_EQ(c.read(second), static_cast<int32_t>(start + (end - start) * 0.5));
      UpdateTweens(1100);
      EXPECT_EQ(c.read(second), end);
      UpdateTweens(1116);
      EXPECT_TRUE(layer->IsCharTweensFinished());
    }
  }
}

TEST_F(CTextLayerTweensTest, CharactersFollowEachOtherByTheDelayStep) {
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + kI + kU + kE).c_str());
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 30)}, false);
  // Invisible at once; character i fades in from 30 i ms on.
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{0, 0, 0, 0}));
  UpdateTweens(1000);
  UpdateTweens(1060);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{153, 76, 0, 0}));
  UpdateTweens(1190);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{255, 255, 255, 255}));
  // Out: the same record fades the page away in the same order.
  Info out = Record(Info::PROPERTY_ALPHA, -255, 100, 30);
  out.out = true;
  layer->StartCharTweens({out}, false);
  UpdateTweens(2000);
  UpdateTweens(2060);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{102, 178, 255, 255}));
}

TEST_F(CTextLayerTweensTest, ADelayStepTooLongForThePageWaitsRatherThanWrappingAround) {
  // Records from a damaged save: the third character's or block's delay is past the
  // int32 range.
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + kI + kU + kE).c_str());
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 1 << 30)}, false);
  UpdateTweens(1000);
  UpdateTweens(1200);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{255, 0, 0, 0}));

  auto blocks = MakeLayer(60, 48);
  blocks->Print("ab,cd");  // blocks "ab", ",", "cd": orders 0, 2, 3
  Info entire = Record(Info::PROPERTY_Y, 10, 100, 1 << 30);
  entire.entire = true;
  blocks->StartCharTweens({entire}, false);
  UpdateTweens(2000);
  UpdateTweens(2200);
  const CTextLine::Blocks& moved = blocks->GetLines()[0]->GetBlocks();
  EXPECT_EQ(moved[0]->GetY(), 0);
  EXPECT_EQ(moved[1]->GetY(), 10);
  EXPECT_EQ(moved[2]->GetY(), 10);
}

TEST_F(CTextLayerTweensTest, WithKeepOnlyNewCharactersMoveNumberedFromZero) {
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + kI).c_str());
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 30)}, true);
  UpdateTweens(1000);
  UpdateTweens(1200);
  layer->Print((kU + kE).c_str());
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 30)}, true);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{255, 255, 0, 0}));
  UpdateTweens(1300);
  UpdateTweens(1330);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{255, 255, 76, 0}));
  // Without keep the whole page moves again.
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 30)}, false);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{0, 0, 0, 0}));
}

// A block of ruby alone has no first character: it counts as character 0, so keeping
// the characters shown before leaves it alone.
TEST_F(CTextLayerTweensTest, WithKeepABlockOfRubyAloneStaysAsItIs) {
  auto layer = MakeLayer(36, 48);
  layer->Print(kA.c_str());
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100)}, true);
  UpdateTweens(1000);
  UpdateTweens(1200);
  layer->AddText("", kKa);
  const CTextBlock& rubyAlone = *layer->GetLines()[0]->GetBlocks()[1];
  ASSERT_TRUE(rubyAlone.GetChars().empty());
  ASSERT_EQ(rubyAlone.GetRubyChars().size(), 1u);
  EXPECT_EQ(rubyAlone.GetFirstCharIndex(), 0);
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100)}, true);
  EXPECT_EQ(rubyAlone.GetRubyChars()[0]->GetAlpha(), 255);
}

TEST_F(CTextLayerTweensTest, EntireBlocksMoveAsOneDelayedByTheCharactersBeforeThem) {
  auto layer = MakeLayer(60, 48);
  layer->Print("ab,cd");  // blocks "ab", ",", "cd": orders 0, 2, 3
  Info info = Record(Info::PROPERTY_Y, 10, 100, 10);
  info.entire = true;
  layer->StartCharTweens({info}, false);
  const CTextLine::Blocks& blocks = layer->GetLines()[0]->GetBlocks();
  UpdateTweens(1000);
  UpdateTweens(1020);
  EXPECT_EQ(blocks[0]->GetY(), 8);         // 20 ms into its move
  EXPECT_EQ(blocks[1]->GetY(), 10);        // starts at 20
  EXPECT_EQ(blocks[2]->GetY(), 10);        // starts at 30
  EXPECT_EQ(Chars(*layer)[0]->GetY(), 6);  // the characters stay in their blocks
  // With keep, the new blocks take their orders from the start of the page.
  UpdateTweens(1500);
  layer->Print("e");
  layer->StartCharTweens({info}, true);
  UpdateTweens(1600);
  UpdateTweens(1620);
  EXPECT_EQ(layer->GetLines()[0]->GetBlocks()[3]->GetY(), 8);
}

TEST_F(CTextLayerTweensTest, RubySharesItsBasesSpan) {
  auto layer = MakeLayer(60, 48);
  layer->Print("x");
  layer->AddText(kA + kI + kU + kE, kKa + kNa);
  std::deque<int32_t> chars;
  std::deque<float> ruby;
  std::deque<int32_t> blocks;
  layer->CollectCharTweens(0, chars, ruby, blocks);
  EXPECT_EQ(chars, (std::deque<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ruby, (std::deque<float>{1.0f, 3.0f}));
  EXPECT_EQ(blocks, (std::deque<int32_t>{0, 1}));
  // The second ruby character starts its move 2 steps after the first.
  layer->StartCharTweens({Record(Info::PROPERTY_ALPHA, -255, 100, 10)}, false);
  const CTextBlock::Chars& rubyChars = layer->GetLines()[0]->GetBlocks()[1]->GetRubyChars();
  UpdateTweens(1000);
  UpdateTweens(1030);
  EXPECT_EQ(rubyChars[0]->GetAlpha(), 51);
  EXPECT_EQ(rubyChars[1]->GetAlpha(), 0);
}

TEST_F(CTextLayerTweensTest, RandomOrderIsAPermutationReproducibleFromTheGenerator) {
  const std::string text = kA + kI + kU + kE + kO + kKa + kKi + kKu;
  std::vector<std::vector<int32_t>> runs;
  for (int run = 0; run < 2; ++run) {
    ClearTweens();
    auto layer = MakeLayer(80, 48);
    CTextLayer::RandomEngine engine(20240601);
    layer->SetRandomEngine(&engine);
    layer->Print(text.c_str());
    // Two records of one run shuffle the same way.
    Info alpha = Record(Info::PROPERTY_ALPHA, -255, 10, 100);
    alpha.random = true;
    Info y = Record(Info::PROPERTY_Y, 50, 10, 100);
    y.random = true;
    layer->StartCharTweens({alpha, y}, false);
    UpdateTweens(1000);
    // Step through the delays and note when each character has arrived.
    std::vector<int32_t> arrival(8, -1);
    for (int32_t t = 0; t <= 800; t += 50) {
      UpdateTweens(1000 + t);
      const std::vector<CTextChar*> chars = Chars(*layer);
      for (size_t i = 0; i < chars.size(); ++i) {
        const bool alphaDone = chars[i]->GetAlpha() == 255;
        EXPECT_EQ(alphaDone, chars[i]->GetY() == 6) << "records apart at " << t;
        if (arrival[i] < 0 && alphaDone) arrival[i] = t / 100;
      }
    }
    std::vector<int32_t> sorted = arrival;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NE(arrival, sorted);
    runs.push_back(arrival);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(CTextLayerTweensTest, ALeavingPageStaysUntilTheNextClear) {
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + kI).c_str());
  // Clearing an empty page changes nothing.
  auto empty = MakeLayer(36, 48);
  empty->Clear({Record(Info::PROPERTY_ALPHA, -255, 100)});
  EXPECT_TRUE(empty->GetOutgoingLines().empty());

  Info out = Record(Info::PROPERTY_ALPHA, -255, 100, 50);
  out.out = true;
  layer->Clear({out});
  ASSERT_EQ(layer->GetOutgoingLines().size(), 1u);
  EXPECT_EQ(layer->GetCharacterCount(), 0);
  EXPECT_FALSE(layer->IsExtraTweensFinished());
  layer->Print(kU.c_str());
  UpdateTweens(1000);
  // Both pages are drawn, the new one over the leaving one.
  ExpectPage(*layer, {{kA, 2, 9}, {kI, 11, 9}, {kU, 2, 9}}, 48, 24);
  // The leaving page fades character by character.
  UpdateTweens(1050);
  EXPECT_EQ(layer->GetOutgoingLines()[0]->GetBlocks()[0]->GetChars()[0]->GetAlpha(), 127);
  EXPECT_EQ(layer->GetOutgoingLines()[0]->GetBlocks()[1]->GetChars()[0]->GetAlpha(), 255);
  UpdateTweens(1200);
  UpdateTweens(1216);
  EXPECT_TRUE(layer->IsExtraTweensFinished());
  // The next clear drops the leaving page.
  layer->Clear();
  EXPECT_TRUE(layer->GetOutgoingLines().empty());
}

TEST_F(CTextLayerTweensTest, AbortingJumpsEveryCharacterToItsEnd) {
  auto layer = MakeLayer(36, 48);
  EXPECT_TRUE(layer->IsCharTweensFinished());
  layer->Print((kA + kI).c_str());
  // A record without a property moves nothing; a character without a glyph gets no
  // tween but keeps its place in the timing.
  layer->Print(" ");
  layer->StartCharTweens({Record(Info::PROPERTY_NONE, 5, 100), Record(Info::PROPERTY_ALPHA, -255, 1000, 100)},
                         false);
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{0, 0, 0}));
  layer->AbortTweens();
  EXPECT_TRUE(layer->IsCharTweensFinished());
  EXPECT_EQ(Alphas(*layer), (std::vector<int32_t>{255, 255, 255}));
  // An empty list shows the text complete at once.
  layer->StartCharTweens({}, false);
  EXPECT_TRUE(layer->IsCharTweensFinished());
}

// However many records run over a page, in one run or in runs that keep, the page
// starts no more tweens than its bound: a record that would pass it, and those after
// it, start none.
TEST_F(CTextLayerTweensTest, APageStartsNoMoreTweensThanItsBound) {
  constexpr int32_t kCharacters = 1024;  // 64 to a line, 16 lines
  constexpr size_t kFit = CTextLayer::kMaxCharTweensPerPage / kCharacters;
  const CTextLayer::TweenInfos records(kFit + 10, Record(Info::PROPERTY_ALPHA, -255, 100));
  std::string half;
  for (int32_t n = 0; n < kCharacters / 2; ++n) half += kA;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "runs that keep" : "one run");
    auto layer = MakeLayer(9 * 64, 16 * 16);
    const int32_t before = NextTweenId();
    layer->Print(half.c_str());
    if (keep) layer->StartCharTweens(records, true);
    layer->Print(half.c_str());
    ASSERT_EQ(layer->GetCharacterCount(), kCharacters);
    layer->StartCharTweens(records, keep);
    EXPECT_EQ(static_cast<size_t>(NextTweenId() - before - 1), CTextLayer::kMaxCharTweensPerPage);
    ClearTweens();
  }
}

}  // namespace
}  // namespace velmora::test
