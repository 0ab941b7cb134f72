/*
 * Supplies the helpers of the text tests on the real engine. SetUp puts the test font in the game
 * folder, Run starts a script behind the page setup, and Click ends a click wait. PageTags,
 * BacklogTags and LogWith turn what the engine recorded into strings. ExpectScreen draws a frame,
 * copies its top-left corner and compares it with a picture painted from the expected glyphs; on a
 * difference it reports the first pixel off and both pictures as text.
 */
#include "tests/engine/tags/text_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "classes/graphics/csurface.h"
#include "engine/cvelmora.h"
#include "tests/support/picture_compare.h"

namespace velmora::test {

void TextEngineTest::SetUp() {
  WriteCellsFont(game);
}

void TextEngineTest::Run(const std::string& script) {
  // The page setup comes first, so its font defaults are in force before the test's own tags run.
  game.Write("main.iet", kPageSetup + script);
  // A failed assertion here returns from Run alone; the calling test goes on unless it checks for
  // a fatal failure.
  ASSERT_FALSE(Start());
  RunFrames(1);
}

void TextEngineTest::Click() {
  // Setting RUNNING stands in for the click, so the assertion first makes sure the engine really
  // was waiting.
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
}

std::vector<std::string> TextEngineTest::PageTags(const std::string& layer) {
  std::vector<std::string> texts;
  for (const CScriptBlock& block : engine->saveData->pageBlocks[layer]) texts.push_back(block.ToTagText());
  return texts;
}

std::vector<std::string> TextEngineTest::BacklogTags(size_t page) {
  std::vector<std::string> texts;
  for (const CScriptBlock& block : engine->backlog->GetPageBlocks().at(page))
    texts.push_back(block.ToTagText());
  return texts;
}

std::vector<std::string> TextEngineTest::LogWith(const std::string& part) {
  std::vector<std::string> lines;
  // Log forgets every line it returns, so lines without `part` are lost as well.
  for (const std::string& line : Log())
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

void TextEngineTest::ExpectScreen(const std::vector<ScreenGlyph>& glyphs, int32_t width, int32_t height) {
  engine->Draw();
  CSurface screen;
  CaptureScreen(screen);
  CSurface actual;
  ASSERT_FALSE(actual.Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The screen is read one pixel at a time into a surface of exactly width x height, 4 bytes a
      // pixel, whatever size the captured screen has.
      const uint32_t pixel = static_cast<uint32_t>(screen.GetPixel(CPoint(x, y)));
      std::memcpy(actual.GetRow(y) + x * 4, &pixel, 4);
    }
  }
  CSurface expected;
  ASSERT_FALSE(expected.Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
  // Opaque black, with the unused top byte set.
  expected.Fill(0xFF000000);
  for (const ScreenGlyph& glyph : glyphs)
    DrawCell(expected, glyph.character, glyph.x, glyph.y, glyph.size, glyph.value);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const int32_t tolerance = PictureTolerance(GetRenderer());
  // Parameterized test names hold '/', which would make the picture names into folders.
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/') c = '.';
  const PictureComparison result = ComparePictures(name, expected, actual, tolerance);
  if (result.pixelsOverTolerance == 0) return;
  // Where the first difference lies, since the pictures go with the test's folder.
  std::string first;
  for (int32_t y = 0; y < height && first.empty(); ++y) {
    for (int32_t x = 0; x < width && first.empty(); ++x) {
      // The mask drops the unused top byte, so only the three colour channels are compared.
      const int32_t a = actual.GetPixel(CPoint(x, y)) & 0xFFFFFF;
      const int32_t e = expected.GetPixel(CPoint(x, y)) & 0xFFFFFF;
      // Each channel must lie within the tolerance; the message gives only the low byte of each
      // picture.
      if (std::abs((a & 0xFF) - (e & 0xFF)) > tolerance ||
          std::abs((a >> 8 & 0xFF) - (e >> 8 & 0xFF)) > tolerance ||
          std::abs((a >> 16) - (e >> 16)) > tolerance)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a & 0xFF) +
                " instead of " + std::to_string(e & 0xFF);
    }
  }
  // The two pictures side by side in the log: '#' lit, '.' dark.
  std::string art;
  for (int32_t y = 0; y < height; ++y) {
    for (CSurface* picture : {&actual, &expected}) {
      // Any non-black pixel shows as '#'; at width 64 a row of art is 64 + 3 + 64 + 3 characters.
      for (int32_t x = 0; x < width; ++x) art += (picture->GetPixel(CPoint(x, y)) & 0xFFFFFF) ? '#' : '.';
      art += "   ";
    }
    art += "\n";
  }
  ADD_FAILURE() << result.pixelsOverTolerance << " pixels differ, the first at " << first
                << "; actual and expected:\n"
                << art;
}

}  // namespace velmora::test
