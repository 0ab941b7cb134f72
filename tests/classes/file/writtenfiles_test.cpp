// The record of what the engine's writers made: what counts as written, across starts,
// under other names, after renames and deletions, and what no writer may touch.
#include "classes/file/writtenfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/filewrites.h"
#include "classes/system/replacefile.h"
#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class WrittenFilesTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the data folder exists before XDG_DATA_HOME points
  // at it and the game folder exists before it becomes the current directory. Only after all of
  // that does the body set GameDataPath and open the record on the game folder.
  WrittenFilesTest() : dataHome("XDG_DATA_HOME", data.Native().c_str()), inGame(game.path()) {
    settings->Set("GameDataPath", game.Game());
    record.Open(GameFolder());
  }
  ~WrittenFilesTest() override {
    // The record is closed before the settings singleton is released, so the next test opens the
    // record against fresh settings.
    record.Close();
    CDynamicVariables::ReleaseInstance();
  }

  // Gives the game folder in the path form the record stores and compares; At joins a relative
  // name onto it with '/'.
  std::string GameFolder() const { return platform::ResolveLinuxPath(game.Native()); }
  std::string At(const std::string& relative) const { return GameFolder() + "/" + relative; }
  // Reads the whole record file as raw bytes, so tests can look for the lines it writes.
  std::string RecordText() const {
    std::ifstream in(CWrittenFiles::RecordPath(GameFolder()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What a writer does: enters the file, writes it, and (unless a crash stops it)
  // ends it.
  void WriteAsAWriter(const std::string& relative, const std::string& bytes, bool ends = true) {
    // Every writer call in these tests returns false on success, so a true here fails the test
    // before any bytes are written.
    ASSERT_FALSE(record.BeginWrite(At(relative)));
    game.Write(relative, bytes);
    // With ends false the write is entered but never ended, as when a crash stops a download part
    // way.
    if (ends) record.EndWrite(At(relative));
  }
  // A file that no writer made, put at `relative` as a new file object (an update the
  // player installs, a file the game shipped).
  void PutAsShipped(const std::string& relative, const std::string& bytes) {
    // Writing under a side name and renaming over the target puts a new file object at the path
    // instead of overwriting the old one. Overwriting would keep the identity the record knows.
    game.Write(relative + ".installing", bytes);
    fs::rename(game.path() / (relative + ".installing"), game.path() / relative);
    // The rename changed the folder, so cached listings are dropped for the name lookups that
    // follow.
    platform::ForgetFolderListings();
  }
  // The next start of the engine.
  void StartAgain() {
    // Closing and reopening makes the record read back what it saved, as a new run would.
    record.Close();
    record.Open(GameFolder());
  }
  // Asks about an open FILE rather than a path, so the answer depends on the opened file object. A
  // file that cannot be opened fails the expectation and counts as not written.
  bool OpensAsWritten(const std::string& relative) {
    FILE* file = std::fopen(game.Native(relative).c_str(), "rb");
    EXPECT_NE(file, nullptr) << relative;
    if (!file) return false;
    const bool written = record.IsWrittenOpenFile(file);
    std::fclose(file);
    return written;
  }

  // data must come before dataHome, and game before inGame, because each scoped setting takes its
  // path from the folder declared before it.
  test::TempDir data;
  test::ScopedEnv dataHome;
  test::TempDir game;
  test::ScopedCurrentDir inGame;
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  // The record is a process-wide instance reused by every test, which is why the fixture opens and
  // closes it each time.
  CWrittenFiles& record = CWrittenFiles::Instance();
};

// An entered write that never ended is never cleared: a different file renamed into its place is
// still judged written, and its '+' line stays.
TEST_F(WrittenFilesTest, ADownloadThatACrashCutShortStaysWrittenAtEveryLaterStart) {
  WriteAsAWriter("news.dat", "half of a", false);
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
  EXPECT_TRUE(OpensAsWritten("news.dat"));
  // Whatever the file holds now: its writer never said what it left.
  PutAsShipped("news.dat", "something else");
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
  EXPECT_TRUE(OpensAsWritten("news.dat"));
  // A '+' line holds the full path the writer entered.
  EXPECT_NE(RecordText().find("+ " + At("news.dat") + "\n"), std::string::npos);
}

// Once a writer has ended a file, growing it or changing its time does not undo its entry.
TEST_F(WrittenFilesTest, TheFileItsWriterLeftStaysWrittenWhateverItsSizeAndTime) {
  WriteAsAWriter("news.dat", "news");
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
  {
    std::ofstream grow(game.Native("news.dat"), std::ios::binary | std::ios::app);
    grow << " and more";
  }
  // The modification time is set by hand to one unrelated to the write.
  game.SetModifiedTime("news.dat", 1000000000);
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
  EXPECT_TRUE(OpensAsWritten("news.dat"));
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
  EXPECT_TRUE(OpensAsWritten("news.dat"));
  EXPECT_TRUE(record.IsRecorded(At("news.dat")));
}

// A new file object at a written path loses the entry at once, and a restart removes the path from
// the record file.
TEST_F(WrittenFilesTest, AnotherFileInItsPlaceIsForgotten) {
  WriteAsAWriter("banner.png", "downloaded");
  PutAsShipped("banner.png", "the update's banner");
  EXPECT_FALSE(record.IsWrittenPath(At("banner.png")));
  EXPECT_FALSE(OpensAsWritten("banner.png"));
  EXPECT_FALSE(record.IsRecorded(At("banner.png")));
  StartAgain();
  EXPECT_FALSE(record.IsWrittenPath(At("banner.png")));
  EXPECT_EQ(RecordText().find("banner.png"), std::string::npos);
}

// A hard link is the same file object, so it is written and recorded. A symbolic link reaches the
// written file and is judged by it, yet is not recorded itself. A link to a shipped file stays
// unwritten.
TEST_F(WrittenFilesTest, OtherNamesOfAWrittenFileAreJudgedByTheFile) {
  WriteAsAWriter("down/news.dat", "downloaded");
  PutAsShipped("shipped.dat", "the game's");
  fs::create_symlink(game.path() / "down" / "news.dat", game.path() / "link.dat");
  fs::create_hard_link(game.path() / "down" / "news.dat", game.path() / "hard.dat");
  fs::create_symlink(game.path() / "shipped.dat", game.path() / "shippedlink.dat");
  // Without this, the case-insensitive lookup below could miss the names just made.
  platform::ForgetFolderListings();
  for (const char* name : {"link.dat", "hard.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(record.IsWrittenPath(At(name)));
    EXPECT_TRUE(OpensAsWritten(name));
  }
  // The engine's names, in any case, as the lookup reaches files.
  EXPECT_TRUE(IsWrittenFile("DOWN\\NEWS.DAT"));
  EXPECT_TRUE(IsWrittenFile("Link.Dat"));
  EXPECT_TRUE(IsWrittenFile("hard.dat"));
  EXPECT_FALSE(IsWrittenFile("shipped.dat"));
  EXPECT_FALSE(IsWrittenFile("shippedlink.dat"));
  EXPECT_FALSE(OpensAsWritten("shippedlink.dat"));
  // A link is itself no writer's work.
  EXPECT_FALSE(record.IsRecorded(At("link.dat")));
  EXPECT_TRUE(record.IsRecorded(At("hard.dat")));
  StartAgain();
  EXPECT_TRUE(OpensAsWritten("hard.dat"));
  EXPECT_TRUE(OpensAsWritten("link.dat"));
}

// The entry follows the file a writer renames, not the name. A writer's delete drops it and leaves
// a '-' line.
TEST_F(WrittenFilesTest, AWritersRenameMovesTheEntryAndItsDeleteDropsIt) {
  WriteAsAWriter("a.dat", "downloaded");
  ASSERT_FALSE(RenameGameFile("a.dat", "b.dat", FileNamer::kScript));
  EXPECT_TRUE(record.IsWrittenPath(At("b.dat")));
  // A shipped file now sits at the old name, and it does not inherit the entry that moved away.
  PutAsShipped("a.dat", "shipped");
  EXPECT_FALSE(record.IsWrittenPath(At("a.dat")));
  // The game's own file, renamed by a writer, is a writer's from then on.
  ASSERT_FALSE(RenameGameFile("a.dat", "c.dat", FileNamer::kScript));
  EXPECT_TRUE(record.IsWrittenPath(At("c.dat")));
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("b.dat")));
  EXPECT_TRUE(record.IsWrittenPath(At("c.dat")));
  // The renamed file is known by what it is: another in its place is not it.
  PutAsShipped("c.dat", "an update's file of that name");
  EXPECT_FALSE(record.IsWrittenPath(At("c.dat")));

  // After the delete, nothing at that name is recorded until a writer makes it again.
  ASSERT_FALSE(RemoveGameFile("b.dat", FileNamer::kScript));
  EXPECT_FALSE(record.IsRecorded(At("b.dat")));
  EXPECT_NE(RecordText().find("- " + At("b.dat") + "\n"), std::string::npos);
  PutAsShipped("b.dat", "an update's file of that name");
  EXPECT_FALSE(record.IsWrittenPath(At("b.dat")));
  StartAgain();
  EXPECT_FALSE(record.IsWrittenPath(At("b.dat")));
}

// Opening the record drops entries whose files are gone or were never made, and keeps those still
// present.
TEST_F(WrittenFilesTest, AStartForgetsWhatIsGoneAndKeepsTheRest) {
  WriteAsAWriter("kept.dat", "kept");
  WriteAsAWriter("gone.dat", "gone");
  // Entered under a folder that is never created, so no file ever appears for this entry.
  ASSERT_FALSE(record.BeginWrite(At("never/made.dat")));
  fs::remove(game.path() / "gone.dat");
  StartAgain();
  const std::string text = RecordText();
  EXPECT_NE(text.find(At("kept.dat")), std::string::npos) << text;
  EXPECT_EQ(text.find("gone.dat"), std::string::npos) << text;
  EXPECT_EQ(text.find("made.dat"), std::string::npos) << text;
  EXPECT_TRUE(record.IsWrittenPath(At("kept.dat")));
  EXPECT_FALSE(record.IsRecorded(At("gone.dat")));
}

// The name holds a percent sequence, a newline, a control byte and a high byte, yet it comes back
// after a restart exactly as written. The second check shows that a name the percent sequence
// could be read as is not taken for it.
TEST_F(WrittenFilesTest, PathsOfAnyBytesComeBack) {
  const std::string name = std::string("odd %41 name\n\x01\xff.dat");
  WriteAsAWriter(name, "x");
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At(name)));
  EXPECT_FALSE(record.IsWrittenPath(At("odd A name")));
}

// Each writer the engine offers enters and ends its target. A backslash name is recorded with '/'
// separators.
TEST_F(WrittenFilesTest, TheEnginesWritersFeedIt) {
  ASSERT_FALSE(WriteFileReplacing("copied.dat", "abc", 3, FileNamer::kScript));
  FILE* shot = nullptr;
  ASSERT_FALSE(CreateFileWithDirectories("shots\\one.png", &shot, FileNamer::kScript));
  std::fputs("png", shot);
  ASSERT_FALSE(CloseCreatedFile(shot));
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("copied.dat")));
  EXPECT_TRUE(record.IsWrittenPath(At("shots/one.png")));
  // Nothing is left of the temporary file.
  EXPECT_EQ(RecordText().find(".tmp"), std::string::npos) << RecordText();
  // A write that did not happen leaves what the record knew.
  PutAsShipped("shipped.dat", "the game's");
  {
    // Dropped without finishing: the target keeps its bytes and no entry is left for it.
    CReplacingFile abandoned;
    ASSERT_FALSE(abandoned.Open("shipped.dat", FileNamer::kScript));
    abandoned.Write("x", 1);
  }
  EXPECT_FALSE(record.IsRecorded(At("shipped.dat")));
  EXPECT_EQ(game.Read("shipped.dat"), "the game's");
}

// Every name that reaches the record file, its lock, its folders or a link to it is refused for
// every namer, and no writer acts on it.
TEST_F(WrittenFilesTest, NoWriterTouchesTheRecordWhereverTheSavesLie) {
  WriteAsAWriter("news.dat", "downloaded");
  const std::string path = CWrittenFiles::RecordPath(GameFolder());
  ASSERT_TRUE(fs::exists(path));
  // Saves kept in the user's data folder, beside the records.
  fs::create_directories(data.path() / "saves");
  settings->Set("SaveDataPath", data.Game("saves"));
  // From the saves folder, "..\velmora" reaches the data folder's velmora folder, where the record
  // sits in "written".
  test::ScopedCurrentDir inSaves(data.path() / "saves");
  fs::create_symlink(path, data.path() / "saves" / "link.dat");
  platform::ForgetFolderListings();
  // The engine form uses backslashes, so the text after the last one is the record's file name.
  const std::string recordName = platform::FromNativePath(path);
  const std::string names[] = {
      recordName,           "..\\velmora\\written\\" + recordName.substr(recordName.rfind('\\') + 1),
      recordName + ".lock", "..\\velmora\\written",
      "..\\velmora",        "link.dat"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    for (FileNamer namer : {FileNamer::kEngine, FileNamer::kScript, FileNamer::kExpression})
      EXPECT_EQ(JudgeFileWrite(name, namer), FileWriteRefusal::kRecord);
    EXPECT_TRUE(WriteFileReplacing(name, "x", 1, FileNamer::kEngine));
    EXPECT_TRUE(RemoveGameFile(name, FileNamer::kEngine));
    EXPECT_TRUE(RenameGameFile(name, "moved", FileNamer::kEngine));
    // Renaming another file onto the record's name is refused as well.
    EXPECT_TRUE(RenameGameFile("link.dat", name, FileNamer::kEngine));
    EXPECT_TRUE(CreateFileWithDirectories(name, nullptr, FileNamer::kEngine));
  }
  // The refused renames moved nothing out.
  EXPECT_FALSE(fs::exists(data.path() / "saves" / "moved"));
  StartAgain();
  EXPECT_TRUE(record.IsWrittenPath(At("news.dat")));
}

// If the record cannot be kept, GetTrouble says why. Script and expression writes are then refused
// as unrecorded, while saves marked kSave still go to disk.
TEST_F(WrittenFilesTest, WithoutARecordScriptsWriteNothingAndTheEnginesSavesAreWritten) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    CWrittenFiles::Trouble trouble;
  };
  // Used as XDG_DATA_HOME only in the case where the data folder lies inside the game folder.
  const std::string inGameData = game.Native("data");
  const Case cases[] = {
      {"a file where the data folder should be", [this] { data.Write("velmora", "not a folder"); },
       CWrittenFiles::Trouble::kCannotWrite},
      {"a folder that others may change",
       [this] {
         fs::create_directories(data.path() / "velmora" / "written");
         // A written folder that anyone may change makes the record refuse to trust it.
         chmod((data.path() / "velmora" / "written").c_str(), 0777);
       },
       CWrittenFiles::Trouble::kNotPrivate},
      {"the data folder inside the game", [] {}, CWrittenFiles::Trouble::kInsideGame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a data folder that holds no velmora folder, then spoils it its own
    // way.
    fs::remove_all(data.path() / "velmora");
    c.spoil();
    test::ScopedEnv where("XDG_DATA_HOME", c.trouble == CWrittenFiles::Trouble::kInsideGame
                                               ? inGameData.c_str()
                                               : data.Native().c_str());
    // The reopen reads XDG_DATA_HOME as this case set it; the scoped value is restored when the
    // iteration ends.
    StartAgain();
    EXPECT_EQ(record.GetTrouble(), c.trouble);
    CReplacingFile named;
    // Open returns true when refused, and Refusal tells why.
    EXPECT_TRUE(named.Open("copied.dat", FileNamer::kScript));
    EXPECT_EQ(named.Refusal(), FileWriteRefusal::kUnrecorded);
    EXPECT_TRUE(CreateFileWithDirectories("shot.png", nullptr, FileNamer::kExpression));
    EXPECT_FALSE(fs::exists(game.path() / "copied.dat"));
    EXPECT_FALSE(fs::exists(game.path() / "shot.png"));
    // The engine's own save files, and a slot save that a script names.
    EXPECT_FALSE(WriteFileReplacing("saveg.dat", "BOWG", 4, FileNamer::kEngine, WrittenContent::kSave));
    EXPECT_FALSE(WriteFileReplacing("slot1.dat", "BOWS", 4, FileNamer::kScript, WrittenContent::kSave));
    // The save bytes reached disk unchanged.
    EXPECT_EQ(game.Read("saveg.dat"), "BOWG");
    EXPECT_EQ(game.Read("slot1.dat"), "BOWS");
    // Known for this run all the same.
    EXPECT_TRUE(record.IsWrittenPath(At("saveg.dat")));
  }
}

}  // namespace
}  // namespace velmora
