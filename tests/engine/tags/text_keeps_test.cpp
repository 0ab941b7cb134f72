// What the pixel budget weighs for printed text (textkeeps.h) covers what the text really
// keeps on the real engine, drawn by the software renderer (which prepares a copy of
// each glyph it draws), and is not far above it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/graphics/ipixelbudget.h"
#include "classes/text/textkeeps.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/allocation_meter.h"

namespace velmora {
namespace {

using namespace test;

// Sums what it is asked for beside the glyph pages, refusing nothing.
class SummingBudget : public IPixelBudget {
 public:
  bool Take(int64_t bytes, const Surfaces& surfaces) override {
    if (surfaces.empty()) taken += bytes;
    return false;
  }
  bool Refuses(int64_t) override { return false; }
  int64_t taken = 0;
};

class PageKeepsTest : public TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    Run("[font width=780 height=580][stop]\n");
    // The glyphs of the page are rendered once, before anything is measured.
    Tag("print", {{"data", kA + kI + "abc"}});
    Tag("rp");
    RunFrames(1);
    engine->Draw();
    Log();
  }
};

TEST_F(PageKeepsTest, WhatAPageKeepsIsWithinWhatItIsWeighed) {
  if (!AllocationMeter::Available()) GTEST_SKIP() << "no allocation hooks in this build";
  std::string characters;
  for (int i = 0; i < 40; ++i) characters += kA + kI;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "abc ";
  const struct {
    const char* name;
    std::string line;
    int lines;
  } cases[] = {
      {"characters, each a block", characters, 12},
      {"words and spaces", words, 12},
      {"long words", std::string(150, 'a'), 12},
      {"empty lines", "", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int line = 0; line < c.lines; ++line) text += c.line + "\n";
    SummingBudget budget;
    AllocationMeter meter;
    {
      CTextLayer& layer = *engine->stage->currentMessageLayer;
      layer.SetPixelBudget(&budget, 800, 600);
      Tag("print", {{"data", text}});
      layer.SetPixelBudget(nullptr);
    }
    RunFrames(1);
    engine->Draw();
    const int64_t kept = meter.PeakBytes();
    EXPECT_GE(budget.taken, kept);
    EXPECT_LE(budget.taken, 2 * kept);
    Tag("rp");
    RunFrames(1);
  }
}

}  // namespace
}  // namespace velmora
