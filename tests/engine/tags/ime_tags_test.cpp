// The ime tag on the engine in its main window: the player types into the current
// message layer through the input method, or into a text field over the game picture,
// and the variable follows every change. Keys, typed text and compositions arrive as
// events through the window system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/gui/win32/ctextfield.h"
#include "classes/gui/win32/itextfield.h"
#include "engine/cvelmora.h"
#include "platform/window/injected_input.h"
#include "platform/window/text_input.h"
#include "platform/window/window_system.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/cells_font.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

using namespace test;

const std::string kKaUtf8 = "\xe3\x81\x8b";   // hiragana ka
const std::string kKanUtf8 = "\xe6\xbc\xa2";  // the kanji kan

class ImeTagTest : public MainWindowScenario, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MainWindowScenario::SetUp();
    Settings().Set("ini.Width", 320);
    Settings().Set("ini.Height", 240);
    Settings().Set("ini.ForceSoftwareRender", Software());
    WriteCellsFont(game_);
  }
  static bool Software() { return GetParam(); }
  std::string Text(const std::string& name) { return Engine().variables->GetString(name); }

  // The top-left 32 x 24 pixels of the window show the glyphs on black: exactly under
  // software rendering, within a step of the hardware renderer's blend.
  void ExpectLayer(const std::vector<ScreenGlyph>& glyphs) {
    std::shared_ptr<CSurface> screen = Screen();
    CSurface expected, actual;
    ASSERT_FALSE(expected.Init(32, 24, ISurface::PIXEL_X8R8G8B8, 0));
    ASSERT_FALSE(actual.Init(32, 24, ISurface::PIXEL_X8R8G8B8, 0));
    expected.Fill(0xFF000000);
    for (const ScreenGlyph& glyph : glyphs) DrawCell(expected, glyph.character, glyph.x, glyph.y, glyph.size);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x)
        reinterpret_cast<uint32_t*>(actual.GetRow(y))[x] =
            static_cast<uint32_t>(screen->GetPixel(CPoint(x, y)));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const PictureComparison result = ComparePictures(
        std::string(test->test_suite_name()) + "." + test->name(), expected, actual, Software() ? 0 : 1);
    EXPECT_EQ(result.pixelsOverTolerance, 0) << result.writtenTo;
  }
};

INSTANTIATE_TEST_SUITE_P(Renderers, ImeTagTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Software" : "Hardware");
                         });

TEST_P(ImeTagTest, TypedLettersAndBackspaceShowInTheLayerAndEnterEndsTheWait) {
  Start(kPageSetup + kBlackScreen + "[ime varname=name][var name=done data=1][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::WAIT);
  EXPECT_TRUE(platform::IsTextInputOn());
  // A half-width character advances 5 (4 and the kerning); the text row is at y 9.
  ExpectLayer({{"_", 2, 9}});

  TypeText("a");
  EXPECT_EQ(Text("name"), "a");
  TypeText("b");
  EXPECT_EQ(Text("name"), "ab");
  ExpectLayer({{"a", 2, 9}, {"b", 7, 9}, {"_", 12, 9}});
  Press(platform::VK_BACK);
  EXPECT_EQ(Text("name"), "a");
  ExpectLayer({{"a", 2, 9}, {"_", 7, 9}});
  EXPECT_EQ(Engine().GetStatus(), CVelmora::WAIT);

  Press(platform::VK_RETURN);
  Frame();
  EXPECT_EQ(Text("name"), "a");
  EXPECT_EQ(Int("done"), 1);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
  // The input went with the update after Enter; the layer keeps its last picture.
  EXPECT_EQ(Engine().ime, nullptr);
  EXPECT_FALSE(platform::IsTextInputOn());
  ExpectLayer({{"a", 2, 9}, {"_", 7, 9}});
}

TEST_P(ImeTagTest, ACompositionIsCommittedAndBackspaceTakesAWholeDoubleByteCharacter) {
  Start(kPageSetup + kBlackScreen + "[ime varname=name default=x][stop]\n");
  ComposeText("k");
  ComposeText(kKaUtf8);
  // The composition shows underlined after the text; the variable holds what is
  // committed.
  EXPECT_EQ(Text("name"), "x");
  TypeText(kKaUtf8);
  EXPECT_EQ(Text("name"), "x" + kKa);
  ExpectLayer({{"x", 2, 9}, {kKa, 7, 9}, {"_", 16, 9}});
  ComposeText(kKanUtf8);
  ComposeText("");  // given up
  EXPECT_EQ(Text("name"), "x" + kKa);
  Press(platform::VK_BACK);
  EXPECT_EQ(Text("name"), "x");
  ExpectLayer({{"x", 2, 9}, {"_", 7, 9}});
}

TEST_P(ImeTagTest, AfterEnterTheCharactersOfTheSameFrameAreNotTyped) {
  Start(kPageSetup + "[ime varname=name][stop]\n");
  TypeText("a");
  platform::PushKeyEvent(Handle(), platform::VK_RETURN, true);
  platform::PushTextInput(Handle(), "bc");
  Frame();
  EXPECT_EQ(Text("name"), "a");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
}

TEST_P(ImeTagTest, TheFieldOpensWhereTheScreenFitPutsItsRectangle) {
  // The game of 320 x 240 in a window of 640 x 360: scale 1.5, offsets (80, 0).
  game_.Write("main.iet",
              "[ime type=field left=10 top=20 width=100 height=30 varname=name default=abc][stop]\n");
  Open(640, 360);
  ASSERT_NE(Engine().textField, nullptr);
  EXPECT_EQ(Engine().textField->GetX(), 95);
  EXPECT_EQ(Engine().textField->GetY(), 30);
  EXPECT_EQ(Engine().textField->GetWidth(), 150);
  EXPECT_EQ(Engine().textField->GetHeight(), 45);
}

TEST_P(ImeTagTest, TheFieldReportsTheTextBeforeEachCharacterAndTakesEnterOnlyAfterASecond) {
  Start(kBlackScreen +
        "[ime type=field left=10 top=20 width=100 height=20 varname=name default=abc]"
        "[var name=done data=1][stop]\n");
  ASSERT_NE(Engine().textField, nullptr);
  EXPECT_EQ(Engine().textField->GetText(), "abc");
  TypeText("d");
  EXPECT_EQ(Text("name"), "abc");
  TypeText("e");
  EXPECT_EQ(Text("name"), "abcd");
  Press(platform::VK_BACK);
  EXPECT_EQ(Text("name"), "abcde");
  EXPECT_EQ(Engine().textField->GetText(), "abcd");
  // Enter within the first second: reported, but the input goes on.
  Press(platform::VK_RETURN);
  EXPECT_EQ(Text("name"), "abcd");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::WAIT);

  // Shown over the game picture: white where no text is.
  std::shared_ptr<CSurface> screen = Screen();
  EXPECT_EQ(screen->GetPixel(CPoint(105, 35)) & 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(screen->GetPixel(CPoint(9, 35)) & 0xFFFFFF, 0);
  EXPECT_EQ(screen->GetPixel(CPoint(111, 35)) & 0xFFFFFF, 0);

  clock_.Advance(1000);
  Press(platform::VK_RETURN);
  Frame();
  EXPECT_EQ(Int("done"), 1);
  EXPECT_EQ(Text("name"), "abcd");
  EXPECT_EQ(Engine().textField, nullptr);
  EXPECT_EQ(platform::GetFocus(), nullptr);
}

TEST_P(ImeTagTest, AFieldThatCannotBeMadeEndsAtOnceWithTheTextOfAnUntouchedField) {
  struct Case {
    std::string rectangle;
    std::string text;
    std::string stored;
  };
  // Larger than any screen, or negative; the last text is longer than a field reports.
  const std::string longText(CTextField::kMaxTextBytes + 40, 'x');
  const std::vector<Case> cases = {
      {"left=0 top=0 width=5000 height=40", "abc", "abc"},
      {"left=0 top=0 width=100 height=5000", "", ""},
      {"left=10 top=20 width=-100 height=20", "abc", "abc"},
      {"left=10 top=20 width=100 height=-20", longText, longText.substr(0, CTextField::kMaxTextBytes)},
  };
  std::string script;
  std::vector<std::string> expectedLog;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string variable = "t.field" + std::to_string(i);
    script += "[var name=" + variable + " data=before][ime type=field " + cases[i].rectangle +
              " varname=" + variable + " default=\"" + cases[i].text + "\"]\n";
    expectedLog.push_back("main.iet(" + std::to_string(i + 1) +
                          "): [ime] テキストフィールドが作成できません。\n");
  }
  Start(script + "[var name=done data=1][stop]\n");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
  EXPECT_EQ(Int("done"), 1);
  EXPECT_EQ(Engine().textField, nullptr);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Text("t.field" + std::to_string(i)), cases[i].stored) << cases[i].rectangle;
  EXPECT_EQ(console_.lines, expectedLog);
}

TEST_P(ImeTagTest, AFieldMovedWithAnEmptyTextKeepsItsText) {
  if (Software()) GTEST_SKIP() << "the software renderer's window is not resized";
  Start("[ime type=field left=10 top=20 width=100 height=20 varname=name default=abc][stop]\n");
  const int32_t before = Engine().textField->GetWidth();
  platform::PushWindowEvent(Handle(), platform::WindowEventKind::kSizeChanged, 640, 480);
  Frames(2);
  const CRect moved = Engine().TextFieldWindowRect();
  EXPECT_NE(moved.GetWidth(), before);
  EXPECT_EQ(Engine().textField->GetX(), moved.GetX());
  EXPECT_EQ(Engine().textField->GetWidth(), moved.GetWidth());
  EXPECT_EQ(Engine().textField->GetText(), "abc");
}

TEST_P(ImeTagTest, AltF4InTheFieldEndsTheProgramThroughTheClosePath) {
  Start("[ime type=field left=10 top=20 width=100 height=20 varname=name][stop]\n");
  platform::PushKeyEvent(Handle(), platform::VK_LMENU, true);
  platform::PushKeyEvent(Handle(), platform::VK_RETURN, true);  // swallowed: no full screen
  platform::PushKeyEvent(Handle(), platform::VK_F4, true);
  bool quit = false;
  for (int i = 0; i < 3 && !quit; ++i) quit = FindMessage(DispatchPending(), platform::WM_QUIT) != nullptr;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(platform::IsWindowAlive(Handle()));
}

}  // namespace
}  // namespace velmora
