/*
 * Starts the engine under different saved and configured conditions and checks the s.* variables
 * it registers. These include engine facts overwriting values loaded from system.dat, a flag read
 * from the configuration store, the screen-direction snapshot, master volumes copied each frame,
 * and the pruning of finished sound-effect handles. SetUp turns logging off and writes a one-block
 * script but leaves Start to each test, so a test can place files and settings first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

class CVelmoraSystemVariablesTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    Set("ini.DebugLevel", 0);
    game.Write("main.iet", "[stop]\n");
  }
};

TEST_F(CVelmoraSystemVariablesTest, TheFactsAboutTheEngineReplaceSavedValues) {
  Set("GameDataPath", game.Game());
  Set("SaveDataPath", game.Game("save"));
  // A system.dat of an older engine: field 1 maps s.engineversion to "1000".
  const std::string entry = test::LittleEndian32(15) + "s.engineversion" + test::LittleEndian32(4) + "1000";
  // The file is laid out as the magic text, a version of 1000, a field table of one entry (field 1
  // at offset 12), a count of one, and then the length-prefixed key (15 bytes) and value (4
  // bytes).
  game.Write("system.dat", "BOWX" + test::LittleEndian32(1000) + test::LittleEndian32(1) +
                               test::LittleEndian32(1) + test::LittleEndian32(12) + test::LittleEndian32(1) +
                               entry);
  ASSERT_FALSE(Start());
  CVelmoraVariables& variables = *engine->variables;
  // The saved "1000" is overwritten by the engine's own number, while s.savedataversion matches
  // the 1000 written in the file header.
  EXPECT_EQ(variables.GetInt("s.engineversion"), 1619);
  EXPECT_EQ(variables.GetInt("s.minimumsupportversion"), 1103);
  EXPECT_EQ(variables.GetInt("s.savedataversion"), 1000);
  EXPECT_EQ(variables.GetInt("s.opengles2capable"), 0);
  EXPECT_EQ(variables.GetString("s.datapath"), game.Game());
  EXPECT_EQ(variables.GetString("s.savepath"), game.Game("save"));
  EXPECT_NE(variables.GetString("s.copyright").find("Velmora"), std::string::npos);
  for (const char* status :
       {"s.status.automode", "s.status.commandskip", "s.status.controlskip", "s.status.alreadyread"}) {
    ASSERT_NE(variables.Find(status), nullptr) << status;
    EXPECT_EQ(variables.GetString(status), "0") << status;
  }
  // The build date must read as weekday, month, space-padded day, time, and a four-digit year
  // starting with 20.
  EXPECT_TRUE(std::regex_match(variables.GetString("s.builddate"),
                               std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3][0-9] "
                                          "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] 20[0-9]{2}")))
      << variables.GetString("s.builddate");
}

TEST_F(CVelmoraSystemVariablesTest, OpenGlEs2CapableFollowsTheConfigurationStore) {
  CDynamicVariables::GetInstance()->Set("OpenGLES2Capable", true);
  ASSERT_FALSE(Start());
  EXPECT_EQ(engine->variables->GetInt("s.opengles2capable"), 1);
}

TEST_F(CVelmoraSystemVariablesTest, ADirectionChangeBeforeTheRegistrationIsNotReported) {
  ASSERT_FALSE(Start());
  engine->screenDirection = 1;
  // Registering takes the current direction as the previous one too, so later frames see no change
  // to report.
  engine->RegisterSystemVariables();
  EXPECT_EQ(engine->screenDirectionPrevious, 1);
}

TEST_F(CVelmoraSystemVariablesTest, TheMasterVolumesFollowTheirVariablesEveryFrame) {
  ASSERT_FALSE(Start());
  EXPECT_EQ(engine->bgm->GetMasterVolume(), 1000);
  EXPECT_EQ(engine->se->GetMasterVolume(), 1000);
  // The managers keep their old volume until a frame runs and copies the variables into them.
  engine->variables->SetInt("s.bgmvol", 500);
  engine->variables->SetInt("s.sevol", 250);
  RunFrames(1);
  EXPECT_EQ(engine->bgm->GetMasterVolume(), 500);
  EXPECT_EQ(engine->se->GetMasterVolume(), 250);
  // An erased variable reads as 0.
  engine->variables->Erase("s.bgmvol");
  RunFrames(1);
  EXPECT_EQ(engine->bgm->GetMasterVolume(), 0);
}

TEST_F(CVelmoraSystemVariablesTest, StoppedEffectsLeaveTheMapUnlessTheirFadeStillRuns) {
  ASSERT_FALSE(Start());
  const int32_t fade = RegisterTween(new TTween<int>([](int) {}, 0, 1, 1000000, 0));
  const int32_t ended = RegisterTween(new TTween<int>([](int) {}, 0, 1, 1000000, 0));
  AbortTween(ended);
  UpdateTweens(clock.Milliseconds());
  // "stopped" has no tween and "fade ended" has one that already finished, so both leave the map.
  // Only "fading", whose tween still runs, stays.
  engine->seHandles = {{"fading", 3}, {"stopped", 4}, {"fade ended", 5}};
  engine->seTweens = {{"fading", fade}, {"fade ended", ended}};
  RunFrames(1);
  // This build's sound manager plays nothing: every handle reads as stopped.
  EXPECT_EQ(engine->seHandles, (std::map<std::string, uint32_t>{{"fading", 3}}));
  // The still-running tween is aborted and the map emptied, so no running fade is left behind
  // after the test.
  AbortTween(fade);
  engine->seTweens.clear();
}

}  // namespace
}  // namespace velmora
