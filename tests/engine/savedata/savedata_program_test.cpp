// Scenario tests of the global save data: two runs of the real program share what the
// first wrote into saveg.dat and system.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_runner.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// The four version bytes that follow each global file's four-letter tag; the header checks below
// compare the first eight bytes, tag and version together.
const std::string kVersion1000("\xE8\x03\x00\x00", 4);

// Each test gets a fresh game folder whose system.ini turns on debug output and puts saves under
// "saves", so both global files land at saves/saveg.dat and saves/system.dat.
class SaveDataProgramTest : public ::testing::Test {
 protected:
  SaveDataProgramTest() {
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"SAVEPATH", "saves"}});
  }

  // Replaces main.iet and runs the program to its normal end, returning the logged lines; calling
  // it twice in one test gives two runs over the same folder.
  Lines Run(const std::string& script) {
    game.Write("main.iet", script);
    return test::RunToNormalEnd(game).Lines();
  }

  test::GameFolder game;
};

// g. names go to saveg.dat and s. names to system.dat; t. and plain names are not carried over, so
// the second run reads them as 0.
TEST_F(SaveDataProgramTest, GameWideAndSystemVariablesSurviveARestart) {
  EXPECT_EQ(Run("[var name=g.count data=5]\n[var name=s.bgmvol data=300]\n[var name=t.temp data=7]\n"
                "[var name=plain data=8]\n"),
            Lines());
  const std::string saveg = game.Read("saves/saveg.dat");
  const std::string system = game.Read("saves/system.dat");
  EXPECT_EQ(saveg.substr(0, 8), "BOWG" + kVersion1000);
  EXPECT_EQ(system.substr(0, 8), "BOWX" + kVersion1000);

  EXPECT_EQ(Run("[debugprint data=$g.count]\n[debugprint data=$s.bgmvol]\n[debugprint data=$t.temp]\n"
                "[debugprint data=$plain]\n[debugprint data=$s.engineversion]\n"),
            // Variables that are not there read as 0.
            (Lines{"main.iet(1): debugprint 5", "main.iet(2): debugprint 300", "main.iet(3): debugprint 0",
                   "main.iet(4): debugprint 0", "main.iet(5): debugprint 1619"}));
}

// With no system.dat written yet, all three s. settings read 1000 on the first run.
TEST_F(SaveDataProgramTest, TheVolumesDefaultTo1000) {
  EXPECT_EQ(
      Run("[debugprint data=$s.bgmvol]\n[debugprint data=$s.sevol]\n[debugprint data=$s.automodewait]\n"),
      (Lines{"main.iet(1): debugprint 1000", "main.iet(2): debugprint 1000",
             "main.iet(3): debugprint 1000"}));
}

TEST_F(SaveDataProgramTest, ADamagedGlobalFileIsIgnoredButKeptAsBad) {
  EXPECT_EQ(Run("[var name=s.bgmvol data=300]\n[var name=g.count data=5]\n"), Lines());
  const std::string system = game.Read("saves/system.dat");
  const std::string saveg = game.Read("saves/saveg.dat");
  const std::string damagedSystem = system.substr(0, system.size() - 3);
  const std::string otherVersion = "BOWG" + std::string("\x4C\x04\x00\x00", 4) + saveg.substr(8);
  game.Write("saves/system.dat", damagedSystem);
  game.Write("saves/saveg.dat", otherVersion);
  EXPECT_EQ(Run("[debugprint data=$s.bgmvol]\n[debugprint data=$g.count]\n"),
            (Lines{"saveg.dat: 読み込めないため、saveg.dat.bad として残しました。",
                   "system.dat: 読み込めないため、system.dat.bad として残しました。",
                   "main.iet(1): debugprint 1000", "main.iet(2): debugprint 0"}));
  // The player's data is still there for a later look; the new files are whole.
  EXPECT_EQ(game.Read("saves/system.dat.bad"), damagedSystem);
  EXPECT_EQ(game.Read("saves/saveg.dat.bad"), otherVersion);
  EXPECT_EQ(game.Read("saves/saveg.dat").substr(0, 8), "BOWG" + kVersion1000);
}

// A folder at saveg.dat's path is logged once when reading and once when g.count is written; the
// folder and its contents stay in place.
TEST_F(SaveDataProgramTest, AFolderInThePlaceOfASaveFileIsLogged) {
  std::filesystem::create_directories(game.path() / "saves/saveg.dat/inside");
  EXPECT_EQ(Run("[var name=g.count data=5]\n"),
            (Lines{"saveg.dat: フォルダのため、読み書きできません。", "saveg.dat: 書き込めません。"}));
  EXPECT_TRUE(std::filesystem::is_directory(game.path() / "saves/saveg.dat/inside"));
}

}  // namespace
}  // namespace velmora
