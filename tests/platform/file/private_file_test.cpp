// Files of the user alone: read only while the file and its folder are the user's
// alone, made only in a folder that is, with the command that mends what is not.
#include "platform/file/private_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKeySize = 32;
const std::string kKey(kKeySize, 'k');

int ModeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class PrivateFileTest : public ::testing::Test {
 protected:
  // A folder of the user alone holding `bytes` as a private file.
  fs::path PrivateFolderWith(const std::string& name, const std::string& bytes) {
    const fs::path folder = dir_.path() / name;
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    dir_.Write(name + "/save.key", bytes);
    chmod((folder / "save.key").c_str(), 0600);
    return folder;
  }

  test::TempDir dir_;
};

TEST_F(PrivateFileTest, AFileOfAnotherSizeIsToldFromOneThatCannotBeRead) {
  struct Case {
    const char* description;
    std::string bytes;
    PrivateFileRead result;
  };
  const std::vector<Case> cases = {
      {"the size asked for", kKey, PrivateFileRead::kRead},
      {"empty", "", PrivateFileRead::kWrongSize},
      {"a byte short", kKey.substr(1), PrivateFileRead::kWrongSize},
      {"a byte more", kKey + "k", PrivateFileRead::kWrongSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const fs::path folder = PrivateFolderWith("data", c.bytes);
    std::string read;
    EXPECT_EQ(ReadPrivateFile((folder / "save.key").string(), kKeySize, read), c.result);
    EXPECT_EQ(read, c.result == PrivateFileRead::kRead ? kKey : "");
    fs::remove_all(folder);
  }
}

// A link in the folder's place could lead anywhere, another user's folder included:
// it is refused as no folder, and the fix removes it, whatever its target's rights and
// its own (a link's mode, 0777, would otherwise read as a folder others may write in).
TEST_F(PrivateFileTest, AFolderThatIsALinkIsRefusedAsNoFolderWithTheFixThatRemovesIt) {
  const fs::path real = PrivateFolderWith("real", kKey);
  const fs::path link = dir_.path() / "linked";
  fs::create_directory_symlink(real, link);
  const std::string fix = "rm '" + link.string() + "'";

  std::string read;
  PrivacyProblem problem;
  EXPECT_EQ(ReadPrivateFile((link / "save.key").string(), kKeySize, read, &problem),
            PrivateFileRead::kNotPrivate);
  EXPECT_EQ(problem.kind, PrivacyProblem::Kind::kFolderNotFolder);
  EXPECT_EQ(problem.fix, fix);

  problem = PrivacyProblem{};
  EXPECT_EQ(MakePrivateFile((link / "new.key").string(), kKey, &problem), PrivateFileMade::kNotPrivate);
  EXPECT_EQ(problem.kind, PrivacyProblem::Kind::kFolderNotFolder);
  EXPECT_EQ(problem.fix, fix);
  EXPECT_FALSE(fs::exists(real / "new.key"));

  // The folder itself serves.
  EXPECT_EQ(ReadPrivateFile((real / "save.key").string(), kKeySize, read, &problem), PrivateFileRead::kRead);
  EXPECT_EQ(read, kKey);
  EXPECT_EQ(MakePrivateFile((real / "new.key").string(), kKey, &problem), PrivateFileMade::kMade);
}

// The maker judges the folder itself, though a reader just did: between the two, the
// folder may have changed. Called alone on a folder that fails the judgement, it makes
// nothing there, not even its temporary file.
TEST_F(PrivateFileTest, TheMakerJudgesTheFolderItself) {
  struct Case {
    const char* description;
    int mode;
    PrivateFileMade result;
    PrivacyProblem::Kind kind;
  };
  const std::vector<Case> cases = {
      {"the user's alone", 0700, PrivateFileMade::kMade, PrivacyProblem::Kind::kNone},
      {"readable by others", 0755, PrivateFileMade::kMade, PrivacyProblem::Kind::kNone},
      {"writable by the group", 0770, PrivateFileMade::kNotPrivate,
       PrivacyProblem::Kind::kFolderWritableByOthers},
      {"writable by all", 0777, PrivateFileMade::kNotPrivate, PrivacyProblem::Kind::kFolderWritableByOthers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const fs::path folder = dir_.path() / "made";
    fs::create_directory(folder);
    chmod(folder.c_str(), static_cast<mode_t>(c.mode));
    PrivacyProblem problem;
    EXPECT_EQ(MakePrivateFile((folder / "save.key").string(), kKey, &problem), c.result);
    EXPECT_EQ(problem.kind, c.kind);
    if (c.result == PrivateFileMade::kMade) {
      EXPECT_EQ(dir_.Read("made/save.key"), kKey);
      EXPECT_EQ(ModeOf(folder / "save.key"), 0600);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    } else {
      EXPECT_EQ(problem.fix, "chmod 700 '" + folder.string() + "'");
      EXPECT_TRUE(fs::is_empty(folder));
    }
    fs::remove_all(folder);
  }
}

TEST(ShellQuotedTest, APathIsOneWordOfTheShell) {
  EXPECT_EQ(ShellQuoted("/home/you/.local/share/velmora/save.key"),
            "'/home/you/.local/share/velmora/save.key'");
  EXPECT_EQ(ShellQuoted("/home/o'brien/a b"), "'/home/o'\\''brien/a b'");
}

}  // namespace
}  // namespace velmora::platform
