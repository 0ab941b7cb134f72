// The engine's file kind opens only what lies in the game folder and the save folder:
// names that scripts build and that saves bring cannot reach files of elsewhere, by
// their names or through links, while every file and archive entry of the game stays
// reachable.
#include "classes/file/cvelmorapackfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::BuildPack;
using test::PackFormat;

// A game folder, a save folder beside it and a folder elsewhere, each with a file of
// its own; the game folder is the current folder.
class ConfinedPackFileTest : public ::testing::Test {
 protected:
  ConfinedPackFileTest() {
    root_.Write("game/in.txt", "game");
    root_.Write("game/sub/deep.txt", "deep");
    root_.Write("saves/slot.txt", "save");
    root_.Write("outside/secret.txt", "secret");
    root_.Write("outside/arc.pfs", BuildPack(PackFormat::kPf2, {{"x.txt", "archived secret"}}));
    root_.Write("game/root.pfs", BuildPack(PackFormat::kPf2, {{"image\\bg.txt", "packed"}}));
    root_.Write("game/chara.pfs", BuildPack(PackFormat::kPf2, {{"face.txt", "folder archive"}}));
    fs::create_directory_symlink(root_.path() / "outside", root_.path() / "game" / "linkdir");
    fs::create_symlink(root_.path() / "outside" / "secret.txt", root_.path() / "game" / "leak.txt");
    fs::create_symlink(root_.path() / "outside" / "arc.pfs", root_.path() / "game" / "data.pfs");
    fs::create_symlink(root_.path() / "game" / "in.txt", root_.path() / "game" / "alias.txt");
    inGame_ = std::make_unique<test::ScopedCurrentDir>(root_.path() / "game");
    settings_->Set("GameDataPath", root_.Game("game"));
    settings_->Set("SaveDataPath", root_.Game("saves"));
    ResetTables();
  }
  ~ConfinedPackFileTest() override {
    ResetTables();
    CDynamicVariables::ReleaseInstance();
  }
  static void ResetTables() {
    ClearFileCaches();
    CPackFile::s_defaultPackName = "root.pfs";
  }

  // The bytes the engine reads under `name`; "<refused>" when nothing opens.
  static std::string Contents(const std::string& name) {
    CVelmoraPackFile file;
    if (file.Open(name.c_str())) return "<refused>";
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }

  test::TempDir root_;
  CDynamicVariables* settings_ = CDynamicVariables::GetInstance();
  std::unique_ptr<test::ScopedCurrentDir> inGame_;
};

TEST_F(ConfinedPackFileTest, NamesThatLeadOutsideOpenNothing) {
  const std::vector<std::string> names = {
      root_.Game("outside\\secret.txt"),
      root_.Native("outside/secret.txt"),
      "..\\outside\\secret.txt",
      "../outside/secret.txt",
      "sub\\..\\..\\outside\\secret.txt",
      "linkdir\\secret.txt",  // a folder link that leads out
      "leak.txt",             // a file link that leads out
      "LEAK.TXT",             // the same, matched ignoring case
      "linkdir\\arc\\x.txt",  // an archive reached through a folder link
      "data\\x.txt",          // an archive that is itself a link leading out
      root_.Game("game") + "\\..\\outside\\secret.txt",
      "C:\\outside\\secret.txt",
      "",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Contents(name), "<refused>");
    // Asked for again, once the archives are loaded, it stays refused.
    EXPECT_EQ(Contents(name), "<refused>");
  }
}

TEST_F(ConfinedPackFileTest, EveryFileAndEntryOfTheGameAndTheSavesStillOpens) {
  const struct {
    std::string name;
    const char* contents;
  } cases[] = {
      {"in.txt", "game"},
      {"IN.TXT", "game"},
      {"sub\\deep.txt", "deep"},
      {"sub/./deep.txt", "deep"},
      {"sub\\..\\in.txt", "game"},
      {"alias.txt", "game"},  // a link that stays inside
      {root_.Game("game\\in.txt"), "game"},
      {root_.Game("saves\\slot.txt"), "save"},
      {"..\\saves\\slot.txt", "save"},
      {"..\\game\\sub\\deep.txt", "deep"},
      {"image\\bg.txt", "packed"},
      {"image/bg.txt", "packed"},
      {"chara\\face.txt", "folder archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Contents(c.name), c.contents);
  }
}

TEST_F(ConfinedPackFileTest, RelativeNamesInTheSaveFolderOpenWhileTheEngineWorksThere) {
  test::ScopedCurrentDir inSaves(root_.path() / "saves");
  EXPECT_EQ(Contents("slot.txt"), "save");
  EXPECT_EQ(Contents("..\\game\\in.txt"), "game");
  EXPECT_EQ(Contents("..\\outside\\secret.txt"), "<refused>");
}

TEST_F(ConfinedPackFileTest, TheDefaultArchiveTheEngineChoseOpensWhereverItLies) {
  // As beside the program of a build that runs in another folder than its own.
  CPackFile::s_defaultPackName = root_.Game("outside\\arc.pfs");
  EXPECT_EQ(Contents("x.txt"), "archived secret");
}

TEST_F(ConfinedPackFileTest, ARefusedFileIsLeftClosed) {
  CVelmoraPackFile file;
  ASSERT_TRUE(file.Open("leak.txt"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPath(), "");
}

}  // namespace
}  // namespace velmora
