/*
 * Tests how the save data writes and reads its game-wide files and slot files. Each test changes
 * engine variables, asks the save data to write, then checks the bytes on disk or what a later
 * read or a restarted engine gets back. GlobalFile builds the expected bytes of saveg.dat or
 * system.dat from the engine's current state, so whole files can be compared. Writes go to a
 * temporary file beside the target before taking its name. Background writes pass through
 * CSaveFileQueue, so WaitForAll must run before the disk is checked.
 */
#include "engine/savedata/csavedata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/globaldata.h"
#include "platform/file/native_file.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

// The four version bytes that follow the magic and kind byte in every header these tests expect.
const std::string kVersion1000("\xE8\x03\x00\x00", 4);

class CSaveDataTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    Set("ini.DebugLevel", 1);
    game.Write("main.iet", "[stop]\n");
    // Start returns false on success, so the test stops here if the engine could not start on its
    // one-tag script.
    ASSERT_FALSE(Start());
  }

  // The bytes of a saveg.dat or system.dat of the engine as it is now.
  std::string GlobalFile(char kind) {
    CSerializer serializer;
    // Kind 'G' takes the game-wide variables together with the read-block record; any other kind
    // takes only the variables that system.dat holds.
    if (kind == 'G') {
      WriteGameData(serializer, engine->readBlocks, *engine->variables);
    } else {
      WriteSystemData(serializer, *engine->variables);
    }
    // The expected file is the magic BOW, the kind byte and the version bytes, eight bytes in all,
    // then the archive exactly as the serializer holds it.
    const CBinaryStream::CMemoryInfo* data = serializer.GetData();
    return std::string("BOW") + kind + kVersion1000 +
           std::string(reinterpret_cast<const char*>(data->data), data->size);
  }

  bool Exists(const std::string& relative) { return std::filesystem::exists(game.path() / relative); }
};

TEST_F(CSaveDataTest, GlobalDataWrittenByOneGameComesBackInTheNext) {
  engine->variables->SetInt("g.count", 5);
  engine->variables->SetInt("s.bgmvol", 300);
  engine->variables->SetInt("game", 1);
  engine->variables->SetInt("t.temporary", 1);
  engine->readBlocks = {{"main.iet", {0, 4}}};
  engine->saveData->SaveGlobalData(true);

  const std::string saveg = game.Read("saveg.dat");
  const std::string system = game.Read("system.dat");
  EXPECT_EQ(saveg.substr(0, 8), "BOWG" + kVersion1000);
  EXPECT_EQ(system.substr(0, 8), "BOWX" + kVersion1000);
  // No temporary file is left behind, because each new file took the real name once it was
  // written.
  EXPECT_FALSE(Exists("saveg.dat.tmp"));
  EXPECT_FALSE(Exists("system.dat.tmp"));

  // Destroying the engine and starting again reads both files back from the game folder.
  engine.reset();
  ASSERT_FALSE(Start());
  EXPECT_EQ(engine->variables->GetInt("g.count"), 5);
  EXPECT_EQ(engine->variables->GetInt("s.bgmvol"), 300);
  EXPECT_EQ(engine->variables->Find("game"), nullptr);
  EXPECT_EQ(engine->variables->Find("t.temporary"), nullptr);
  EXPECT_EQ(engine->readBlocks, (ReadBlockRecord{{"main.iet", {0, 4}}}));
  EXPECT_FALSE(engine->variables->IsGlobalChanged());
}

TEST_F(CSaveDataTest, AnUnforcedWriteWaitsForAChangedGameWideVariable) {
  // The mark starts clear, so only the variables set below decide whether the unforced write
  // happens.
  engine->variables->SetGlobalChanged(false);
  engine->variables->SetInt("s.bgmvol", 300);
  // Changing only s.bgmvol leaves the mark clear, so the unforced save writes neither file.
  engine->saveData->SaveGlobalData(false);
  EXPECT_FALSE(Exists("saveg.dat"));
  EXPECT_FALSE(Exists("system.dat"));

  engine->variables->SetInt("g.seen", 1);
  engine->saveData->SaveGlobalData(false);
  EXPECT_TRUE(Exists("saveg.dat"));
  // Once a g. variable sets the mark, system.dat is written too, and it holds the earlier s.bgmvol
  // of 300.
  EXPECT_EQ(game.Read("system.dat"), GlobalFile('X'));
  EXPECT_FALSE(engine->variables->IsGlobalChanged());
}

TEST_F(CSaveDataTest, AFailedWriteKeepsTheOldFileAndTheChangeMark) {
  game.Write("saveg.dat", "old");
  // A folder where the temporary file would go: the new file cannot be written.
  std::filesystem::create_directory(game.path() / "saveg.dat.tmp");
  engine->variables->SetInt("g.count", 5);
  // The failed write leaves the change mark set, so that a later unforced save tries again.
  engine->saveData->SaveGlobalData(false);
  // The old bytes stay because the real file is replaced only after the temporary one is written.
  EXPECT_EQ(game.Read("saveg.dat"), "old");
  EXPECT_TRUE(engine->variables->IsGlobalChanged());
  // system.dat does not depend on it.
  EXPECT_EQ(game.Read("system.dat"), GlobalFile('X'));
}

TEST_F(CSaveDataTest, AWriteBesideTheGameIsReadBackAtOnceAndItsFailureToldAtTheNextSave) {
  Set("SaveDataPath", game.Game());
  engine->variables->SetInt("g.count", 5);
  engine->saveData->SaveGlobalData(true, CSaveData::Writing::kInBackground);
  // Changing the value after the save shows that the read restores 5 from the saved bytes, not
  // from the live variable.
  engine->variables->SetInt("g.count", 1);
  // Read while it may still be on its way to the disk: what was saved comes back.
  EXPECT_FALSE(engine->saveData->ReadSaveFile("saveg.dat"));
  EXPECT_EQ(engine->variables->GetInt("g.count"), 5);
  CSaveFileQueue::WaitForAll();
  EXPECT_EQ(game.Read("saveg.dat"), GlobalFile('G'));

  // A folder that is not empty where saveg.dat goes: the rename fails beside the game.
  Log();
  std::filesystem::remove(game.path() / "saveg.dat");
  std::filesystem::create_directories(game.path() / "saveg.dat/inside");
  engine->variables->SetInt("g.count", 6);
  engine->saveData->SaveGlobalData(false, CSaveData::Writing::kInBackground);
  CSaveFileQueue::WaitForAll();
  // A failure on the queue is not logged when it happens.
  EXPECT_TRUE(Log().empty());
  // The next save, here of a slot file, reports the earlier failure by file name and is still
  // written itself.
  engine->saveData->Save("slot.dat", true);
  EXPECT_EQ(Log(), (std::vector<std::string>{"saveg.dat: 書き込めません。"}));
  // The change stays marked, so that the next chance writes it again.
  EXPECT_TRUE(engine->variables->IsGlobalChanged());
  EXPECT_TRUE(Exists("slot.dat"));
}

TEST_F(CSaveDataTest, FilesGoToTheSaveFolderAndTheGameFolderStaysCurrent) {
  // Saves go to a subfolder while GameDataPath stays the game folder, and the current directory
  // must still be the game folder afterwards.
  const std::string saves = game.Game("saves");
  std::filesystem::create_directory(game.path() / "saves");
  Set("SaveDataPath", saves);
  Set("GameDataPath", game.Game());
  engine->saveData->SaveGlobalData(true);
  EXPECT_TRUE(Exists("saves/saveg.dat"));
  EXPECT_TRUE(Exists("saves/system.dat"));
  EXPECT_FALSE(Exists("saveg.dat"));
  EXPECT_EQ(std::filesystem::current_path(), game.path());

  // A name with folders is written below the save folder; the folders are made.
  CSerializer serializer;
  serializer.Write(int32_t{7}, 1);
  // Backslashes in the name split it into folders below the save folder, and the kind 'Q' goes
  // into the header.
  EXPECT_FALSE(engine->saveData->WriteSaveFile("slot\\one\\data.dat", &serializer, 'Q'));
  EXPECT_EQ(game.Read("saves/slot/one/data.dat").substr(0, 8), "BOWQ" + kVersion1000);
  EXPECT_EQ(std::filesystem::current_path(), game.path());
}

TEST_F(CSaveDataTest, FilesOfAnotherFormatOrCutShortAreNotReadAndChangeNothing) {
  engine->variables->SetInt("g.count", 5);
  // whole holds g.count of 5; erasing it afterwards lets each case show whether a read restored
  // it.
  const std::string whole = GlobalFile('G');
  engine->variables->Erase("g.count");
  engine->readBlocks.clear();
  struct Case {
    const char* description;
    std::string bytes;
  };
  const Case cases[] = {
      {"seven bytes", whole.substr(0, 7)},
      {"another magic", "XYZ" + whole.substr(3)},
      {"version 999", "BOWG" + test::LittleEndian32(999) + whole.substr(8)},
      {"version 1100", "BOWG" + test::LittleEndian32(1100) + whole.substr(8)},
      {"cut by one byte", whole.substr(0, whole.size() - 1)},
      {"cut in the id table", whole.substr(0, 14)},
      {"a slot save", "BOWS" + kVersion1000 + whole.substr(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    game.Write("saveg.dat", c.bytes);
    // Each damaged file is refused with true and leaves g.count absent.
    EXPECT_TRUE(engine->saveData->ReadSaveFile("saveg.dat"));
    EXPECT_EQ(engine->variables->Find("g.count"), nullptr);
  }
  // A missing file is refused the same way, and readBlocks stays empty across all the refused
  // reads.
  EXPECT_TRUE(engine->saveData->ReadSaveFile("missing.dat"));
  EXPECT_TRUE(engine->readBlocks.empty());

  // 1099 is the highest version accepted, so the same archive under it restores g.count.
  game.Write("saveg.dat", "BOWG" + test::LittleEndian32(1099) + whole.substr(8));
  EXPECT_FALSE(engine->saveData->ReadSaveFile("saveg.dat"));
  EXPECT_EQ(engine->variables->GetInt("g.count"), 5);
}

TEST_F(CSaveDataTest, AKindThisEngineDoesNotKnowIsReadAsNothing) {
  engine->variables->SetInt("s.bgmvol", 300);
  const std::string system = GlobalFile('X');
  engine->variables->SetInt("s.bgmvol", 1000);
  game.Write("other.dat", "BOWQ" + system.substr(4));
  // Kind Q is read without error, yet applies nothing, so s.bgmvol keeps 1000.
  EXPECT_FALSE(engine->saveData->ReadSaveFile("other.dat"));
  EXPECT_EQ(engine->variables->GetInt("s.bgmvol"), 1000);
}

// Hook names that match no Lua function are each logged once and then cleared. The save and the
// later read still do their work.
TEST_F(CSaveDataTest, AFailingHookIsLoggedOnceAndTheFileStillWritten) {
  engine->luaOnSave = "nohook";
  engine->luaOnLoad = "noload";
  Log();
  engine->saveData->SaveGlobalData(true);
  EXPECT_TRUE(Exists("saveg.dat"));
  EXPECT_TRUE(Exists("system.dat"));
  EXPECT_TRUE(engine->luaOnSave.empty());
  EXPECT_FALSE(engine->saveData->ReadSaveFile("system.dat"));
  EXPECT_TRUE(engine->luaOnLoad.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "[Lua] onSave nohook: 指定されたfunctionが見つかりません",
                       "[Lua] onLoad noload: 指定されたfunctionが見つかりません",
                   }));
}

TEST_F(CSaveDataTest, NoHookRunsForAFileThatIsNotRead) {
  engine->luaOnLoad = "noload";
  Log();
  // A refused read runs no load hook, so the hook keeps its name and nothing is logged.
  EXPECT_TRUE(engine->saveData->ReadSaveFile("missing.dat"));
  EXPECT_EQ(engine->luaOnLoad, "noload");
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace velmora
