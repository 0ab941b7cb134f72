// The system tags on a real engine object: key roles, the browser, automatic saving,
// the right-click script, saving, transferring, resetting and the sliders.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "platform/charset/charset.h"
#include "platform/shell/shell_open.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Each test starts the engine on a two-line script whose frames, if any run, set t.x to 1 and
// count n up by one.
class SystemTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    // Runs only when a test runs frames.
    game.Write("main.iet", "[var name=t.x data=1]\n[var name=n data=$n+1]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    // Reading the log empties it, so each test sees only the lines its own tags add.
    Log();
  }
  // Runs a block written at line 7 of the running script.
  void Tag(const std::string& command, const CScriptBlock::Params& params = {}) {
    CScriptBlock block(command, 7);
    block.params = params;
    engine->ProcessTag(block, false);
  }
  const std::set<int32_t>& Keys(int32_t role) { return engine->keyConfig->GetKeys().at(role); }
  // An opaque white picture file of the size.
  void WritePicture(const std::string& name, int width, int height) {
    test::PngPicture png;
    png.width = width;
    png.height = height;
    // PNG colour type 2 is RGB without alpha, three bytes a pixel: a 200 x 10 picture takes 6000
    // bytes of 0xFF.
    png.colourType = 2;
    png.rows.assign(static_cast<size_t>(width * height * 3), 0xFF);
    const test::Bytes bytes = test::WritePng(png);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(SystemTagsTest, KeyConfigReplacesTheKeysOfARole) {
  struct Case {
    const char* keys;  // null: no keys parameter
    std::set<int32_t> expected;
  } cases[] = {
      {"13,32", {13, 32}}, {"13,32,", {0, 13, 32}},  // an empty piece is the code 0
      {"", {0}},           {"27", {27}},
      {nullptr, {}},  // the role is left without keys
  };
  // The cases run in turn on role 3; each tag replaces the whole set, so no case sees keys of the
  // one before.
  for (const Case& c : cases) {
    CScriptBlock::Params params{{"role", "3"}};
    if (c.keys) params["keys"] = c.keys;
    Tag("keyconfig", params);
    EXPECT_EQ(Keys(3), c.expected) << (c.keys ? c.keys : "(none)");
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(SystemTagsTest, KeyConfigWithoutRoleLogsTheBlockAndChangesNothing) {
  const std::set<int32_t> before = Keys(0);
  Tag("keyconfig", {{"keys", "65"}});
  EXPECT_EQ(Keys(0), before);
  // The message names the file, the line and the block as tag text, with its parameters quoted.
  EXPECT_EQ(Log(), Lines{"main.iet(7): [keyconfig keys=\"65\"] roleパラメータが必要です。"});
}

// The keys hold printf directives; the logged line must carry them literally.
TEST_F(SystemTagsTest, KeyConfigMessageIsNeverAFormat) {
  Tag("keyconfig", {{"keys", "%s%n%d"}});
  EXPECT_EQ(Log(), Lines{"main.iet(7): [keyconfig keys=\"%s%n%d\"] roleパラメータが必要です。"});
}

TEST_F(SystemTagsTest, AutoSaveTakesOnlyTheThreeModes) {
  const struct {
    const char* allow;  // null: absent
    int32_t expected;
  } cases[] = {{"2", 2}, {"3", 2}, {nullptr, 2}, {"", 2}, {"1", 1}, {"01", 1}, {"0", 0}};
  for (const auto& c : cases) {
    CScriptBlock::Params params;
    if (c.allow) params["allow"] = c.allow;
    Tag("autosave", params);
    EXPECT_EQ(engine->autoSaveMode, c.expected) << (c.allow ? c.allow : "(none)");
  }
}

TEST_F(SystemTagsTest, RClickSwitchIsOnUnlessZeroAndTheFileStaysWhenAbsent) {
  Tag("rclick", {{"allow", "0"}, {"file", "menu.iet"}});
  EXPECT_FALSE(engine->rclickEnabled);
  EXPECT_EQ(engine->rclickFile, "menu.iet");
  // With no allow the switch turns on, and with no file the last file stays.
  Tag("rclick");
  EXPECT_TRUE(engine->rclickEnabled);
  EXPECT_EQ(engine->rclickFile, "menu.iet");
  // An empty allow is not zero, so the switch stays on.
  Tag("rclick", {{"allow", ""}});
  EXPECT_TRUE(engine->rclickEnabled);
}

TEST_F(SystemTagsTest, OpenBrowserHandsTheAddressToTheShellAsItIs) {
  platform::ScopedRecordingShellOpener opener;
  // The address holds characters a shell would interpret; the opener must record it byte for byte.
  Tag("openbrowser", {{"url", "http://example.com/?a=1&b=$(rm -rf x);"}});
  EXPECT_EQ(opener.targets, Lines{"http://example.com/?a=1&b=$(rm -rf x);"});
}

TEST_F(SystemTagsTest, StatusBarAndDirectionDoNothing) {
  Tag("statusbar", {{"data", "x"}});
  Tag("direction", {{"mode", "1"}});
  // The direction tag leaves the screen direction at 0 and logs nothing.
  EXPECT_EQ(engine->screenDirection, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(SystemTagsTest, UnisonLogsAndStoresTheTransferError) {
  Set("SaveDataPath", game.Game());
  engine->variables->SetString("s.result", "before");
  // Nothing listens on port 1 of the loopback, so the connection fails.
  Tag("unison", {{"file", "save1.dat"}, {"server", "http://127.0.0.1:1/"}});
  const std::string error = "サーバへの接続に失敗しました";
  // The variable holds the message converted to the game's text encoding, while the log holds it
  // in UTF-8.
  EXPECT_EQ(engine->variables->GetString("s.result"), platform::Utf8ToGameText(error));
  EXPECT_EQ(Log(), Lines{"main.iet(7): [unison] " + error});
}

TEST_F(SystemTagsTest, MouseNeedsBothCoordinates) {
  // Without a window nothing can move; the tag must simply not fail.
  Tag("mouse", {{"left", "10"}});
  Tag("mouse", {{"left", "10"}, {"top", "20"}});
  EXPECT_TRUE(Log().empty());
}

TEST_F(SystemTagsTest, SliderWithoutDirectionLogsAndKeepsTheMap) {
  // Neither width nor height is given, so the slider has no direction and is not made.
  Tag("slider",
      {{"id", "vol"}, {"x", "1"}, {"y", "2"}, {"var_min", "0"}, {"var_max", "100"}, {"var_name", "v"}});
  EXPECT_TRUE(engine->stage->sliders.empty());
  EXPECT_EQ(Log(), Lines{"main.iet(7): [slider] パラメータが不足しているか、間違っています。"});
}

TEST_F(SystemTagsTest, SliderReplacesTheOneOfItsIdAndStartsAtItsVariable) {
  WritePicture("bar.png", 200, 10);
  WritePicture("knob.png", 20, 10);
  engine->variables->SetInt("g.volume", 40);
  const CScriptBlock::Params horizontal = {{"id", "vol"},
                                           {"x", "1"},
                                           {"y", "2"},
                                           {"width", "200"},
                                           {"var_min", "0"},
                                           {"var_max", "100"},
                                           {"var_name", "g.volume"},
                                           {"background_path", "bar.png"},
                                           {"controller_path", "knob.png"}};
  Tag("slider", horizontal);
  ASSERT_EQ(engine->stage->sliders.count("vol"), 1u);
  const CUISlider& first = *engine->stage->sliders.at("vol");
  EXPECT_FALSE(first.IsVertical());
  // The knob travels the bar's 200 less its own 20, so 40 of the range 0 to 100 puts it at 1 + 40
  // * 180 / 100 = 73.
  EXPECT_EQ(first.GetKnob()->GetX(), 1 + 40 * 180 / 100);
  EXPECT_EQ(first.GetKnob()->GetY(), 2);

  CScriptBlock::Params vertical = horizontal;
  vertical.erase("width");
  vertical["height"] = "10";
  vertical["background_path"] = "knob.png";
  vertical["controller_path"] = "knob.png";
  vertical["var_min"] = "30";
  vertical["var_max"] = "30";  // no range: the knob stays at the start
  Tag("slider", vertical);
  ASSERT_EQ(engine->stage->sliders.size(), 1u);
  const CUISlider& second = *engine->stage->sliders.at("vol");
  EXPECT_TRUE(second.IsVertical());
  // Bar and knob are both knob.png, 10 tall, so the knob has no room to move.
  EXPECT_EQ(second.GetTravel(), 0);
  EXPECT_EQ(second.GetKnob()->GetY(), 2);

  CScriptBlock::Params missing = horizontal;
  missing["controller_path"] = "nosuch.png";
  Tag("slider", missing);
  // A slider tag that fails to load its pictures leaves the existing slider of that id, the same
  // object, in place.
  EXPECT_EQ(engine->stage->sliders.at("vol").get(), &second);
  EXPECT_EQ(Log(), Lines{"main.iet(7): [slider] パラメータが不足しているか、間違っています。"});

  // Deleting an id that is not there removes nothing and logs nothing, as the final check shows.
  Tag("uidel", {{"id", "other"}});
  EXPECT_EQ(engine->stage->sliders.size(), 1u);
  Tag("uidel", {{"id", "vol"}});
  EXPECT_TRUE(engine->stage->sliders.empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(SystemTagsTest, LoadOfAMissingFileWritesTheGlobalDataAndChangesNothingElse) {
  Set("SaveDataPath", game.Game());
  engine->variables->SetInt("t.kept", 5);
  // The saved file does not exist, yet the global and system data are written beside it.
  Tag("load", {{"file", "nosuch.dat"}, {"type", "1"}});
  EXPECT_TRUE(std::filesystem::exists(game.path() / "saveg.dat"));
  EXPECT_TRUE(std::filesystem::exists(game.path() / "system.dat"));
  EXPECT_EQ(engine->variables->GetInt("t.kept"), 5);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  EXPECT_TRUE(Log().empty());  // the transition is not even tried
}

TEST_F(SystemTagsTest, ResetRestartsTheBootScriptBehindAOneSecondFade) {
  engine->caret.index = 5;
  engine->variables->SetInt("t.old", 1);
  engine->autoSaveMode = 2;
  engine->pushHandlers[13] = CScriptBlock("jump");
  WritePicture("bar.png", 100, 10);
  // The slider has no var_min or var_max, yet it is made; the reset must take it away.
  Tag("slider", {{"id", "vol"},
                 {"x", "0"},
                 {"y", "0"},
                 {"width", "100"},
                 {"var_name", "v"},
                 {"background_path", "bar.png"},
                 {"controller_path", "bar.png"}});
  ASSERT_EQ(engine->stage->sliders.size(), 1u);
  Tag("reset");
  EXPECT_EQ(engine->GetStatus(), CVelmora::TRANSITION);
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 0);
  EXPECT_EQ(engine->variables->Find("t.old"), nullptr);
  EXPECT_EQ(engine->autoSaveMode, 0);
  EXPECT_TRUE(engine->pushHandlers.empty());
  EXPECT_TRUE(engine->stage->sliders.empty());  // the old game's widgets go with it
  EXPECT_EQ(engine->stage->transitionMode, 1);
  EXPECT_EQ(engine->stage->transitionLayer->GetAlpha(), 0);

  // At 60 frames a second, 30 frames are half of the one-second fade, so the alpha lies near the
  // middle.
  RunFrames(30);  // half a second: still fading
  EXPECT_EQ(engine->GetStatus(), CVelmora::TRANSITION);
  EXPECT_GT(engine->stage->transitionLayer->GetAlpha(), 64);
  EXPECT_LT(engine->stage->transitionLayer->GetAlpha(), 192);
  // 65 frames in all pass the second; the fade ends fully opaque and the stage flips.
  RunFrames(35);
  EXPECT_EQ(engine->stage->transitionLayer->GetAlpha(), 255);
  EXPECT_EQ(engine->stage->transitionMode, 0);  // flipped
  // The boot script ran again on cleared variables, so n counted from nothing to 1 once.
  EXPECT_EQ(engine->variables->GetInt("t.x"), 1);
  EXPECT_EQ(engine->variables->GetInt("n"), 1);
}

TEST_F(SystemTagsTest, AFadeStillRunningDiesWithTheEngine) {
  Tag("reset");
  const std::shared_ptr<ILayer> layer = engine->stage->transitionLayer;
  // The engine is destroyed while the fade of the reset is still running.
  engine.reset();
  // Its end would flip the stage of an engine that is gone: it is dropped unfinished.
  for (int i = 0; i < 3; ++i) {
    // Three seconds of clock pass, well past the fade's one second; the layer's alpha must stay
    // where it was.
    clock.Advance(1000);
    UpdateTweens(clock.Milliseconds());
  }
  EXPECT_EQ(layer->GetAlpha(), 0);
}

}  // namespace
}  // namespace velmora
