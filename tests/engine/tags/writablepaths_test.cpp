/*
 * Tests IsInsideGameOrSaveFolder against the GameDataPath and SaveDataPath values held in the
 * CDynamicVariables singleton. The fixture sets both paths when it is built. It releases the
 * singleton and resets the game charset kind when it is destroyed, so each test starts from fresh
 * settings.
 */
#include "engine/tags/writablepaths.h"

#include <gtest/gtest.h>

#include "classes/config/cdynamicvariables.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

class WritablePathsTest : public ::testing::Test {
 protected:
  WritablePathsTest() {
    settings->Set("GameDataPath", "\\games\\demo");
    settings->Set("SaveDataPath", "\\home\\player\\saves");
  }
  ~WritablePathsTest() override {
    CDynamicVariables::ReleaseInstance();
    platform::SetGameCharsetKind(0);
  }

  // The pointer is taken before the constructor body sets the paths. It must not be used after the
  // destructor releases the instance.
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
};

TEST_F(WritablePathsTest, OnlyPathsBelowTheGameOrSaveFolderAreWritable) {
  struct Case {
    const char* path;
    bool inside;
  };
  // The cases show the rules. "." and ".." are resolved before comparing. Forward slashes count as
  // separators. The match is case-sensitive. A sibling folder whose name merely starts the same is
  // outside. The folder itself is not inside itself.
  const Case cases[] = {
      {"\\games\\demo\\a.txt", true},
      {"\\games\\demo\\sub\\.\\a.txt", true},
      {"\\games\\demo\\sub\\..\\a.txt", true},
      {"/games/demo/sub/a.txt", true},
      {"\\home\\player\\saves\\slot1.dat", true},
      {"\\games\\demo", false},
      {"\\games\\demo\\", false},
      {"\\games\\demo\\..\\other\\a.txt", false},
      {"\\games\\demo2\\a.txt", false},
      {"\\games\\Demo\\a.txt", false},
      {"\\etc\\passwd", false},
      {"C:\\games\\demo\\a.txt", false},
      {"\\..\\games\\demo\\a.txt", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsInsideGameOrSaveFolder(c.path), c.inside);
  }
}

TEST_F(WritablePathsTest, ATrailingByteThatLooksLikeABackslashSeparatesNothing) {
  // "ソ" in Shift_JIS is 83 5C: "ソ..\x" is one folder name, not a way up.
  settings->Set("GameDataPath", "\\games\\demo");
  EXPECT_TRUE(IsInsideGameOrSaveFolder("\\games\\demo\\\x83\x5C..\\a.txt"));
  // Going up out of the game folder first leaves it, whatever follows.
  EXPECT_FALSE(IsInsideGameOrSaveFolder("\\games\\demo\\..\\\x83\x5C\\a.txt"));
}

}  // namespace
}  // namespace velmora
