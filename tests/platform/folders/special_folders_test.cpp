/*
 * These tests check how GetSpecialFolder turns CSIDL numbers into paths under a home folder. The
 * fixture points HOME at a temporary folder and unsets XDG_DATA_HOME, XDG_CONFIG_HOME and
 * XDG_CACHE_HOME, so each default falls under that home. Absolute XDG base variables move the data
 * and cache folders. user-dirs.dirs, found under the config home, supplies the user folders.
 * Numbers outside the table give the empty path. Without HOME, the account's entry in the password
 * database gives the home.
 */
#include "platform/folders/special_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

// A home folder of our own, with the XDG variables unset so that the defaults apply.
class SpecialFoldersTest : public ::testing::Test {
 protected:
  // An empty relative gives the home itself. Results are compared with it directly, so both must
  // agree on having no trailing slash.
  std::string Home(const std::string& relative = "") const { return dir_.Native(relative); }

  test::TempDir dir_;
  // dir_ is declared first, so it is built before HOME is set to its path.
  test::ScopedEnv home_{"HOME", dir_.Native().c_str()};
  test::ScopedEnv dataHome_{"XDG_DATA_HOME", nullptr};
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", nullptr};
  test::ScopedEnv cacheHome_{"XDG_CACHE_HOME", nullptr};
};

TEST_F(SpecialFoldersTest, DefaultsUnderTheHomeFolder) {
  const struct {
    int csidl;
    std::string expected;
  } cases[] = {
      {0x00, Home("Desktop")},            // desktop
      {0x10, Home("Desktop")},            // desktop folder
      {0x19, Home("Desktop")},            // all users' desktop: the user's own
      {0x05, Home()},                     // documents without user-dirs.dirs
      {0x1A, Home(".local/share")},       // application data
      {0x1C, Home(".local/share")},       // local application data
      {0x23, Home(".local/share")},       // all users' application data
      {0x20, Home(".cache")},             // internet cache
      {0x07, Home(".config/autostart")},  // start-up programs
      {0x02, Home(".local/share/applications")},
      {0x14, Home(".local/share/fonts")},
      {0x28, Home()},  // profile
  };
  // Each failure names the number it came from.
  for (const auto& c : cases) EXPECT_EQ(GetSpecialFolder(c.csidl), c.expected) << "CSIDL " << c.csidl;
}

TEST_F(SpecialFoldersTest, UnknownValuesGiveTheEmptyPath) {
  // Negative values, gaps and large values alike give the empty string.
  for (int csidl : {-1, 0x24 /* Windows */, 0x25 /* system */, 0x26 /* program files */, 0x3B, 0x8000, 999})
    EXPECT_EQ(GetSpecialFolder(csidl), "") << "CSIDL " << csidl;
}

TEST_F(SpecialFoldersTest, BaseVariablesCountOnlyWhenAbsolute) {
  {
    // The trailing slash is dropped, so "/srv/data/" gives "/srv/data", and fonts is joined
    // beneath it as "/srv/data/fonts".
    test::ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
    test::ScopedEnv cache("XDG_CACHE_HOME", "/srv/cache");
    EXPECT_EQ(GetSpecialFolder(0x1A), "/srv/data");
    EXPECT_EQ(GetSpecialFolder(0x14), "/srv/data/fonts");
    EXPECT_EQ(GetSpecialFolder(0x20), "/srv/cache");
  }
  // A relative XDG_DATA_HOME is ignored, so the default under the home applies.
  test::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(GetSpecialFolder(0x1A), Home(".local/share"));
}

TEST_F(SpecialFoldersTest, UserDirectoriesComeFromUserDirsDirs) {
  // $HOME expands to the fixture's home, and non-ASCII bytes pass through unchanged.
  dir_.Write(
      ".config/user-dirs.dirs",
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/\xE3\x83\x87\xE3\x82\xB9\xE3\x82\xAF\xE3\x83\x88\xE3\x83\x83\xE3\x83\x97\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Old Docs\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"/\"\n"
      "XDG_MUSIC_DIR=\"/srv/music\"\n"
      "XDG_PICTURES_DIR=\"pictures\"\n"      // relative: not allowed
      "  XDG_VIDEOS_DIR=$HOME/unquoted\n");  // unquoted: not allowed
  EXPECT_EQ(GetSpecialFolder(0x00),
            Home("\xE3\x83\x87\xE3\x82\xB9\xE3\x82\xAF\xE3\x83\x88\xE3\x83\x83\xE3\x83\x97"));
  // The second documents line replaces the first. Escaped quotes become plain quotes, and the
  // trailing slash is dropped.
  EXPECT_EQ(GetSpecialFolder(0x05), Home("My \"Docs\""));  // the last assignment wins
  EXPECT_EQ(GetSpecialFolder(0x2E), Home("My \"Docs\""));
  // Absolute paths are taken as written.
  EXPECT_EQ(GetSpecialFolder(0x0D), "/srv/music");
  // The relative pictures line and the unquoted videos line are both rejected, so each falls back
  // to the home.
  EXPECT_EQ(GetSpecialFolder(0x27), Home());
  EXPECT_EQ(GetSpecialFolder(0x0E), Home());

  // The file is looked for in $XDG_CONFIG_HOME.
  test::TempDir config;
  // With XDG_CONFIG_HOME set, the file there is read instead of the one under .config, and
  // autostart moves with it.
  config.Write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  test::ScopedEnv configHome("XDG_CONFIG_HOME", config.Native().c_str());
  EXPECT_EQ(GetSpecialFolder(0x05), Home("Elsewhere"));
  EXPECT_EQ(GetSpecialFolder(0x07), config.Native("autostart"));
}

// Trailing slashes are trimmed from the account's folder, but a lone "/" is kept because the loop
// stops at one character.
TEST_F(SpecialFoldersTest, WithoutHomeTheAccountsFolderIsUsed) {
  test::ScopedEnv noHome("HOME", nullptr);
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string home = entry->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  EXPECT_EQ(GetSpecialFolder(0x28), home);
}

}  // namespace
}  // namespace velmora::platform
