// Scenario tests of the system tags and the var tag's engine queries: the real
// program runs small games and its log is compared line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Each run writes a system.ini with debug mode on, debug level 1 and a 640x480 screen. It then
// puts the script in main.iet, runs the real program to a normal end and returns its log lines.
class ModeTagsProgramTest : public ::testing::Test {
 protected:
  Lines Run(const std::string& script) {
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "640"}, {"HEIGHT", "480"}});
    game.Write("main.iet", script);
    return test::RunToNormalEnd(game).Lines();
  }

  test::GameFolder game;
};

TEST_F(ModeTagsProgramTest, QueriesOfTheClockAndTheScreen) {
  EXPECT_EQ(Run("[var name=d system=date]\n[var name=u system=unixtime]\n[var name=os system=os]\n"
                "[var name=w system=screen_width]\n[var name=h system=screen_height]\n"
                "[var name=f system=fullscreen]\n"
                "[debugprint data=$os+':'+w+'x'+h+':'+f]\n"
                "[debugprint data=\"$d.year>=2024&&d.month>=1&&d.month<=12&&d.day>=1&&d.day<=31&&"
                "d.hour<24&&d.minute<60&&d.second<60&&u>1700000000\"]\n"),
            (Lines{"main.iet(7): debugprint windows:640x480:0", "main.iet(8): debugprint 1"}));
}

TEST_F(ModeTagsProgramTest, FilesAreFoundLooseAndInsideTheArchive) {
  game.Write("data/loose.txt", "x");
  // The archive stores its entry under a backslash path, the same separator the script asks with.
  game.Write("root.pfs", test::BuildPack(test::PackFormat::kPf2, {{"packed\\inside.txt", "y"}}));
  // A backslash in a script escapes the next character, so paths double it.
  EXPECT_EQ(Run("[var name=a system=file_exist file=data\\\\loose.txt]\n"
                "[var name=b system=file_exist file=packed\\\\inside.txt]\n"
                "[var name=c system=file_exist file=packed\\\\missing.txt]\n"
                "[var name=d system=file_exist file=packed\\\\inside.txt save=1]\n"
                "[var name=t system=file_update_time file=none.dat noexist=none]\n"
                "[debugprint data=$a+':'+b+':'+c+':'+d+':'+t]\n"),
            (Lines{"main.iet(6): debugprint 1:1:0:1:none"}));
}

TEST_F(ModeTagsProgramTest, FontsWithoutVerticalFacesOnThisSystem) {
  // Sizes are compared rather than listed, so the test passes on any system where no vertical font
  // is found and the monospace list is no longer than the full one.
  EXPECT_EQ(Run("[var name=f system=get_font]\n[var name=v system=get_font vertical=1]\n"
                "[var name=m system=get_font monospace=1]\n"
                "[debugprint data=\"$f.size>=m.size&&v.size==0\"]\n"),
            (Lines{"main.iet(4): debugprint 1"}));
}

TEST_F(ModeTagsProgramTest, ResetStartsOverWithOnlyTheGlobalVariables) {
  EXPECT_EQ(
      Run("[var name=g.boots data=$g.boots+1]\n[var name=t.temp data=$t.temp+1]\n"
          "[debugprint data=$g.boots+':'+t.temp]\n"
          "[if estimate=$g.boots<2]\n[reset]\n[/if]\n[debugprint data=end]\n"),
      (Lines{"main.iet(3): debugprint 1:1", "main.iet(3): debugprint 2:1", "main.iet(7): debugprint end"}));
}

TEST_F(ModeTagsProgramTest, KeyConfigWithoutRoleNamesTheBlock) {
  // Without role the tag is rejected, and the log shows the block with its parameter value quoted.
  EXPECT_EQ(Run("[keyconfig keys=13]\n"),
            (Lines{"main.iet(1): [keyconfig keys=\"13\"] roleパラメータが必要です。"}));
}

}  // namespace
}  // namespace velmora
