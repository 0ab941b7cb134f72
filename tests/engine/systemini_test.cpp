/*
 * Checks LoadSystemIni and ApplyIniKeys, which copy the [WINDOWS] keys of system.ini into the
 * "ini." settings of the CDynamicVariables singleton. Every key has a default, with a type that
 * holds even when no file is found. Numbers and switches are read the way atoi reads, empty values
 * keep number defaults, and section and key names must match exactly. The file can come from the
 * default archive. The fixture clears the singleton and file caches around each test and points
 * the default archive at a file that is never written, so only a loose system.ini is found unless
 * a test names an archive.
 */
#include "engine/systemini.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classes/file/cpackfile.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class SystemIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
    // No none.pfs is written, so loading falls back to the loose file in the current folder.
    CPackFile::s_defaultPackName = game_.Game("none.pfs");
  }
  void TearDown() override {
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
    CPackFile::s_defaultPackName = "root.pfs";
  }

  // Loads the settings with `ini` as the game's system.ini.
  CDynamicVariables& Load(const std::string& ini) {
    // LoadSystemIni reads from the current folder, so the folder is made current only for this
    // call.
    game_.Write("system.ini", ini);
    test::ScopedCurrentDir inGame(game_.path());
    LoadSystemIni();
    return *CDynamicVariables::GetInstance();
  }

  test::TempDir game_;
};

TEST_F(SystemIniTest, WithoutAFileEveryDefaultHolds) {
  test::ScopedCurrentDir inGame(game_.path());
  LoadSystemIni();
  CDynamicVariables& v = *CDynamicVariables::GetInstance();
  EXPECT_EQ(v.GetInt("ini.Width"), 800);
  EXPECT_EQ(v.GetInt("ini.Height"), 600);
  EXPECT_EQ(v.GetString("ini.Boot"), "main.iet");
  EXPECT_EQ(v.GetString("ini.Charset"), "Shift_JIS");
  EXPECT_EQ(v.GetInt("ini.SavePathCSIDL"), -1);
  EXPECT_EQ(v.GetInt("ini.FontCacheSize"), 0);
  for (const char* name : {"ini.SideCut", "ini.ScreenSaver", "ini.Frameless", "ini.Resizable",
                           "ini.FixedAspectRatio", "ini.ForceSoftwareRender"}) {
    bool value = true;
    // Get returns false on success and overwrites the seeded true. This shows that the default
    // exists and is a switch, not only that reading gives false.
    EXPECT_FALSE(v.Get(name, value)) << name << " is stored as a switch";
    EXPECT_FALSE(value) << name;
  }
  for (const char* name : {"ini.SidePicture", "ini.ScreenSaverTitle", "ini.SavePath"}) {
    std::string value = "x";
    EXPECT_FALSE(v.Get(name, value)) << name << " is stored as a text";
    EXPECT_EQ(value, "") << name;
  }
  for (const char* name : {"ini.SurfaceCacheSize", "ini.DebugMode", "ini.DebugLevel", "ini.DebugServer"})
    EXPECT_EQ(v.GetInt(name), 0) << name;
}

TEST_F(SystemIniTest, KeysOfSectionWindowsReplaceTheDefaults) {
  // Only [WINDOWS] counts, so the later [OTHER] WIDTH=1 leaves the width at 1024. CRLF line ends
  // are read like LF.
  CDynamicVariables& v = Load(
      "[WINDOWS]\r\nWIDTH=1024\r\nHEIGHT=768\r\nSIDECUT=1\r\nSIDE_PICTURE=side.png\r\nSURFACE_CACHE_SIZE="
      "65536\r\n"
      "FONT_CACHE_SIZE=12\r\nBOOT=start.iet\r\nCHARSET=utf-8\r\nDEBUG_MODE=2\r\nDEBUG_LEVEL=3\r\n"
      "DEBUG_SERVER=8080\r\nSCREEN_SAVER=1\r\nSCREEN_SAVER_TITLE=Saver\r\nSAVEPATH=save\r\nSAVEPATH_CSIDL="
      "26\r\n"
      "FRAMELESS=1\r\nRESIZABLE=1\r\nFIXED_ASPECT_RATIO=1\r\nFORCE_SOFTWARE_RENDER=1\r\n"
      "[OTHER]\r\nWIDTH=1\r\n");
  EXPECT_EQ(v.GetInt("ini.Width"), 1024);
  EXPECT_EQ(v.GetInt("ini.Height"), 768);
  EXPECT_TRUE(v.GetBool("ini.SideCut"));
  EXPECT_EQ(v.GetString("ini.SidePicture"), "side.png");
  EXPECT_EQ(v.GetInt("ini.SurfaceCacheSize"), 65536);
  EXPECT_EQ(v.GetInt("ini.FontCacheSize"), 12);
  EXPECT_EQ(v.GetString("ini.Boot"), "start.iet");
  EXPECT_EQ(v.GetString("ini.Charset"), "utf-8");
  EXPECT_EQ(v.GetInt("ini.DebugMode"), 2);
  EXPECT_EQ(v.GetInt("ini.DebugLevel"), 3);
  EXPECT_EQ(v.GetInt("ini.DebugServer"), 8080);
  EXPECT_TRUE(v.GetBool("ini.ScreenSaver"));
  EXPECT_EQ(v.GetString("ini.ScreenSaverTitle"), "Saver");
  EXPECT_EQ(v.GetString("ini.SavePath"), "save");
  EXPECT_EQ(v.GetInt("ini.SavePathCSIDL"), 26);
  EXPECT_TRUE(v.GetBool("ini.Frameless"));
  EXPECT_TRUE(v.GetBool("ini.Resizable"));
  EXPECT_TRUE(v.GetBool("ini.FixedAspectRatio"));
  EXPECT_TRUE(v.GetBool("ini.ForceSoftwareRender"));
}

TEST_F(SystemIniTest, EmptyValuesKeepNumbersButEmptyTexts) {
  // Width and the special folder keep 800 and -1, BOOT becomes empty, and an empty switch reads
  // off.
  CDynamicVariables& v = Load("[WINDOWS]\nWIDTH=\nBOOT=\nSAVEPATH_CSIDL=\nSCREEN_SAVER=\n");
  EXPECT_EQ(v.GetInt("ini.Width"), 800);
  EXPECT_EQ(v.GetString("ini.Boot"), "");
  EXPECT_EQ(v.GetInt("ini.SavePathCSIDL"), -1);
  EXPECT_FALSE(v.GetBool("ini.ScreenSaver"));
}

TEST_F(SystemIniTest, NumbersAndSwitchesReadLikeAtoi) {
  struct Case {
    const char* line;
    const char* name;
    int32_t number;  // for ini.Width
    bool on;         // for ini.Resizable
  };
  // Like atoi, leading spaces are skipped and reading stops at the first non-digit, so " 640px" is
  // 640. Any non-zero number turns a switch on, and a word reads as 0.
  const Case cases[] = {
      {"WIDTH=abc", "ini.Width", 0, false},  // a letter first reads 0, not the default
      {"WIDTH= 640px", "ini.Width", 640, false},
      {"WIDTH=-20", "ini.Width", -20, false},
      {"RESIZABLE=true", "ini.Resizable", 800, false},  // a word is off
      {"RESIZABLE=1", "ini.Resizable", 800, true},
      {"RESIZABLE=-1", "ini.Resizable", 800, true},
      {"RESIZABLE=0", "ini.Resizable", 800, false},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh defaults, so one case's value cannot carry into the next.
    CDynamicVariables::ReleaseInstance();
    CDynamicVariables& v = Load(std::string("[WINDOWS]\n") + c.line + "\n");
    EXPECT_EQ(v.GetInt("ini.Width"), c.number) << c.line;
    EXPECT_EQ(v.GetBool("ini.Resizable"), c.on) << c.line;
  }
}

TEST_F(SystemIniTest, KeysAndSectionsCompareExactly) {
  // The lower-case section and key are skipped, so only HEIGHT=3 is applied and the width stays at
  // its default.
  CDynamicVariables& v = Load("[windows]\nWIDTH=1\n[WINDOWS]\nwidth=2\nHEIGHT=3\n");
  EXPECT_EQ(v.GetInt("ini.Width"), 800);
  EXPECT_EQ(v.GetInt("ini.Height"), 3);
}

TEST_F(SystemIniTest, TheSettingsMayComeFromTheDefaultArchive) {
  game_.Write("data.pfs",
              test::BuildPack(test::PackFormat::kPf0, {{"system.ini", "[WINDOWS]\nWIDTH=1280\n"}}));
  CPackFile::s_defaultPackName = game_.Game("data.pfs");
  test::ScopedCurrentDir inGame(game_.path());
  // No loose system.ini exists here, so the width can only come from the archive's copy.
  LoadSystemIni();
  EXPECT_EQ(CDynamicVariables::GetInstance()->GetInt("ini.Width"), 1280);
}

TEST_F(SystemIniTest, ApplyingKeysKeepsValuesTheFileLacks) {
  CDynamicVariables& v = *CDynamicVariables::GetInstance();
  v.Set("ini.Width", int32_t{321});
  v.Set("ini.Boot", std::string("kept.iet"));
  v.Set("ini.SideCut", true);
  auto ini = std::make_shared<CIni>();
  ini->Parse("[S]\nHEIGHT=99\n");
  // Only keys present in section S change settings: HEIGHT is set, and the width, boot file and
  // side cut keep their earlier values.
  ApplyIniKeys(v, ini, "S");
  EXPECT_EQ(v.GetInt("ini.Width"), 321);
  EXPECT_EQ(v.GetInt("ini.Height"), 99);
  EXPECT_EQ(v.GetString("ini.Boot"), "kept.iet");
  EXPECT_TRUE(v.GetBool("ini.SideCut"));
  ApplyIniKeys(v, nullptr, "S");  // no file object: nothing happens
  EXPECT_EQ(v.GetInt("ini.Height"), 99);
}

}  // namespace
}  // namespace velmora
