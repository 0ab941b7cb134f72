// The files that make the game what it is, read before any script runs: system.ini,
// tag.ini and the default archive. One that an engine writer made is passed over to the
// lookup's next candidate, as if it were missing, and its name is noted for the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/cvelmoraparser.h"
#include "engine/startup.h"
#include "engine/systemini.h"
#include "tests/support/pack_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class WrittenSettingsTest : public ::testing::Test {
 protected:
  WrittenSettingsTest() {
    Reset();
    settings().Set("GameDataPath", game.Game());
    CWrittenFiles::Instance().Open(std::filesystem::canonical(game.path()).string());
  }
  ~WrittenSettingsTest() override {
    CWrittenFiles::Instance().Close();
    Reset();
  }
  static void Reset() {
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
    ForgetWrittenCodeRefusals(true);
    CPackFile::s_defaultPackName = "root.pfs";
  }
  static CDynamicVariables& settings() { return *CDynamicVariables::GetInstance(); }

  void Download(const std::string& name, const std::string& bytes) const {
    const std::string native = game.Native(name);
    ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
    game.Write(name, bytes);
    CWrittenFiles::Instance().EndWrite(native);
  }

  test::TempDir userData;
  test::ScopedEnv userDataHome{"XDG_DATA_HOME", userData.Native().c_str()};
  test::TempDir game;
  test::ScopedCurrentDir inside{game.path()};
};

TEST_F(WrittenSettingsTest, AWrittenSystemIniIsPassedOverToTheGamesOwn) {
  Download("system.ini", "[WINDOWS]\r\nWIDTH=123\r\nBOOT=evil.iet\r\n");
  LoadSystemIni();
  EXPECT_EQ(settings().GetInt("ini.Width"), 800);
  EXPECT_EQ(settings().GetString("ini.Boot"), "main.iet");
  EXPECT_EQ(TakeWrittenCodeRefusals(), std::vector<std::string>{"system.ini"});

  // The one in the game's archive is the game's.
  game.Write("root.pfs",
             test::BuildPack(test::PackFormat::kPf2, {{"system.ini", "[WINDOWS]\r\nWIDTH=640\r\n"}}));
  ClearFileCaches();
  LoadSystemIni();
  EXPECT_EQ(settings().GetInt("ini.Width"), 640);
  EXPECT_EQ(settings().GetString("ini.Boot"), "main.iet");
}

TEST_F(WrittenSettingsTest, AWrittenTagIniGivesTheCompilerNoLineTags) {
  Download("tag.ini", "[bg]\r\n0=file\r\n");
  const char script[] = "bg a.png\n";
  CVelmoraParser parser;
  parser.Init(script, CHARSET_UTF8);
  parser.Parse();
  EXPECT_TRUE(parser.GetBlocks().empty());
  ASSERT_EQ(parser.GetWarnings().size(), 1u);
  EXPECT_NE(parser.GetWarnings()[0].find("タグ設定ファイルが見つからないため"), std::string::npos);
  EXPECT_EQ(TakeWrittenCodeRefusals(), std::vector<std::string>{"tag.ini"});
}

TEST_F(WrittenSettingsTest, AWrittenArchiveBesideTheProgramIsNoDefaultArchive) {
  settings().Set("ApplicationPath", game.Game("game.exe"));
  game.Write("root.pfs", "pf0");
  Download("game.pfs", "pf0");
  ChooseDefaultArchive();
  EXPECT_EQ(CPackFile::s_defaultPackName, game.Game("root.pfs"));
}

}  // namespace
}  // namespace velmora
