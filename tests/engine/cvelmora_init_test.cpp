/*
 * Tests of starting and resetting the engine: what a newly built engine holds, a picture decode
 * stopped by a pending close request, how the character-set and debug-server settings are read at
 * start, what Init drops and keeps on a reset, and how the boot script setting is resolved. Each
 * test changes settings with Set before calling Start, which returns false on success and true
 * when part of the start failed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_pictures.h"

namespace velmora {
namespace {

// The fixture only writes a one-block main.iet and does not start the engine, so each test can
// change settings before its own Start.
class CVelmoraInitTest : public test::EngineFixture {
 protected:
  void SetUp() override { game.Write("main.iet", "[a]\n"); }
};

// The engine is built directly, without Start, so only what its constructor sets is checked here.
TEST_F(CVelmoraInitTest, AFreshEngineRunsSkipsAndHasNoAutomaticMode) {
  engine = std::make_unique<CVelmora>(nullptr);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  EXPECT_TRUE(engine->skipAllowed);
  EXPECT_FALSE(engine->autoModeAllowed);
  EXPECT_EQ(engine->rclickFile, "rclick.iet");
}

// With a close request waiting, LoadFile returns true and the decode gives way. Once the message
// is discarded, the same 4096 by 4096 file loads and reports its full height.
TEST_F(CVelmoraInitTest, APictureDecodeGivesWayToARequestToClose) {
  const test::Bytes png = test::ZeroRowsPng(4096, 4096);
  game.Write("large.png", std::string(png.begin(), png.end()));
  ASSERT_FALSE(Start());
  CSurface surface;
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  EXPECT_TRUE(engine->stage->loaders->LoadFile(&surface, "large.png"));
  // Without this, the close request would stay queued and stop the second load as well.
  platform::DiscardPendingMessages();
  EXPECT_FALSE(engine->stage->loaders->LoadFile(&surface, "large.png"));
  EXPECT_EQ(surface.GetHeight(), 4096);
}

// Only "utf-8" in any mix of cases gives kind 2; "utf8" without the hyphen, other names and the
// empty text all give 0. The same kind reaches the engine, the stage and the platform.
TEST_F(CVelmoraInitTest, TheCharacterSetIsUtf8OnlyForUtf8InAnyCase) {
  struct Case {
    const char* charset;
    int32_t kind;
  };
  for (const Case& c : {Case{"utf-8", 2}, Case{"UTF-8", 2}, Case{"Utf-8", 2}, Case{"utf8", 0},
                        Case{"Shift_JIS", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.charset);
    Set("ini.Charset", c.charset);
    // Start runs once per case, so the setting is read anew each time.
    ASSERT_FALSE(Start());
    EXPECT_EQ(engine->charsetKind, c.kind);
    EXPECT_EQ(engine->stage->encoding, c.kind);
    EXPECT_EQ(platform::GetGameCharsetKind(), c.kind);
  }
}

// 66560 is 65536 + 1024 and gives port 1024, so the expected port follows the setting's low 16
// bits. -1 and 49152 fall outside 1024 to 49151 and give no server.
TEST_F(CVelmoraInitTest, TheDebugServerRunsOnlyOnPortsFrom1024To49151) {
  struct Case {
    int32_t setting;
    int32_t port;  // 0: no server
  };
  for (const Case& c : {Case{0, 0}, Case{1023, 0}, Case{1024, 1024}, Case{49151, 49151}, Case{49152, 0},
                        Case{66560, 1024}, Case{-1, 0}}) {
    SCOPED_TRACE(c.setting);
    Set("ini.DebugServer", c.setting);
    ASSERT_FALSE(Start());
    if (c.port == 0) {
      // When there is no server, there is no actor factory either.
      EXPECT_EQ(engine->debugServer, nullptr);
      EXPECT_EQ(engine->debugActorFactory, nullptr);
    } else {
      ASSERT_NE(engine->debugServer, nullptr);
      EXPECT_EQ(engine->debugServer->GetPort(), c.port);
    }
  }
}

TEST_F(CVelmoraInitTest, AResetStartsTheGameOverButKeepsWhatOutlivesAGame) {
  ASSERT_FALSE(Start());
  engine->variables->SetInt("game", 1);
  engine->macroFiles.push_back("more.iet");
  engine->stage->AddMessageLayer("extra", 0);
  engine->callStack.push_back(CCaret("x.iet", 3));
  engine->caret = CCaret("x.iet", 4);
  engine->readBlocks["main.iet"].insert(0);
  engine->debugLevel = 0;
  engine->eventBlocks[CVelmora::EVENT_DIRCHG] = CScriptBlock("setondirchg", "label", "a");
  // A reset from inside a macro: its local scope goes with the call stack.
  engine->variables->PushScope()->SetString("local", "macro parameter");
  // A slider is added only to show that the reset removes it.
  engine->stage->sliders["volume"] = std::make_unique<CUISlider>(
      engine->stage->layerFactory, engine->stage->surfaceFactory, engine->stage->loaders.get());
  // This copies the generator state, to show that Init does not reseed it.
  const boost::random::mt19937 randomState = engine->randomEngine;

  ASSERT_FALSE(engine->Init());
  EXPECT_EQ(engine->variables->Find("game"), nullptr);
  // The volume and wait variables come back at 1000 once the game variables are dropped.
  EXPECT_EQ(engine->variables->GetInt("s.bgmvol"), 1000);
  EXPECT_EQ(engine->variables->GetInt("s.sevol"), 1000);
  EXPECT_EQ(engine->variables->GetInt("s.automodewait"), 1000);
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet"}));
  // Only two layers remain, the default "" layer and "backlog"; the "extra" layer is gone, and the
  // current layer is the default one.
  ASSERT_EQ(engine->stage->messageLayers.size(), 2u);
  EXPECT_EQ(engine->stage->messageLayers.count("backlog"), 1u);
  EXPECT_EQ(engine->stage->currentMessageLayer, engine->stage->messageLayers.at("").layer);
  EXPECT_EQ(engine->fonts.size(), 2u);
  EXPECT_TRUE(engine->callStack.empty());
  EXPECT_EQ(engine->variables->CurrentScope(), nullptr);
  EXPECT_EQ(engine->variables->Find("local"), nullptr);
  EXPECT_TRUE(engine->stage->sliders.empty());
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 0);
  EXPECT_EQ(engine->debugLevel, 3);
  EXPECT_TRUE(engine->eventBlocks[CVelmora::EVENT_DIRCHG].command.empty());
  // Kept: the already-read records, the compiled scripts, the random sequence.
  EXPECT_EQ(engine->readBlocks["main.iet"].count(0), 1u);
  EXPECT_EQ(engine->scripts.count("main.iet"), 1u);
  EXPECT_TRUE(engine->randomEngine == randomState);
}

// A missing boot script makes Start return true. The engine still starts running, and its first
// frame finds no blocks and ends with EXIT.
TEST_F(CVelmoraInitTest, AMissingBootScriptFails) {
  Set("ini.Boot", "nothing.iet");
  EXPECT_TRUE(Start());
  // The rest of the start happened: the engine is running a script that does not exist.
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
}

// The name "main" is looked up with ".iet" added. With debug level 3, the frame logs the block as
// written and then the line for the unknown tag "a".
TEST_F(CVelmoraInitTest, ABootNameWithoutItsExtensionRunsTheScriptFoundWithIt) {
  Set("ini.Boot", "main");
  Set("ini.DebugLevel", 3);
  ASSERT_FALSE(Start());
  EXPECT_EQ(engine->caret.file, "main.iet");
  RunFrames(1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(1): a",
                                             "main.iet(1): [a] 未知のタグ、または未定義のマクロです。"}));
}

}  // namespace
}  // namespace velmora
