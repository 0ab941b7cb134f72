/*
 * These tests cover the control tags: tag, which builds a block from comma-separated parts and
 * runs it, plus exit, callnative, macroadd and macrodel, and the copy, delete and clear_cache
 * commands of file. Each Run writes main.iet, clears the process-wide file caches, drops the old
 * engine, starts a new one and runs a single frame. The log it returns holds only messages at
 * debug level 1. Because Run rebuilds the engine, two Runs in one test share only the files in the
 * game folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes/file/cpackfile.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pack_writer.h"
#include "tests/support/test_plugins.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class ControlTagsTest : public test::EngineFixture {
 protected:
  // Runs the script as main.iet (one frame, logging errors) and returns the log.
  Lines Run(const std::string& script) {
    // Level 1 makes errors and level-1 prints appear in the log the test compares against.
    Set("ini.DebugLevel", 1);
    game.Write("main.iet", script);
    // Archives are kept by name for the process: another test's root.pfs is not ours.
    ClearFileCaches();
    // The engine is reset so a second Run in the same test starts from the default state, for
    // example macroFiles holding macro.iet again.
    engine.reset();
    // Start returning false is the successful case here. A true result fails the test, but the
    // frame is still run.
    EXPECT_FALSE(Start());
    RunFrames(1);
    return Log();
  }

  bool Exists(const std::string& relative) { return std::filesystem::exists(game.path() / relative); }
};

TEST_F(ControlTagsTest, TheTagTagRunsTheBlockItBuilds) {
  // Parts run name, value, name, value after the command. The script text a\\,b keeps the escaped
  // comma inside one value, giving "a,b". When a name repeats, the last value wins, so "x" is
  // replaced by "last".
  EXPECT_EQ(Run("[tag data=debugprint,data,built,level,0]\n"
                "[tag data=\"debugprint,data,a\\\\,b\"]\n"
                "[tag data=debugprint,data,x,data,last]\n"),
            (Lines{"main.iet(0): debugprint built", "main.iet(0): debugprint a,b",
                   "main.iet(0): debugprint last"}));
}

TEST_F(ControlTagsTest, TheBuiltBlockExpandsItsOwnParameters) {
  // The built block's own parameters are expanded when it runs: with n at 2, "$n+1" prints 3.
  EXPECT_EQ(Run("[var name=n data=2]\n[tag data=\"debugprint,data,$n+1\"]\n"),
            (Lines{"main.iet(0): debugprint 3"}));
}

TEST_F(ControlTagsTest, AnEvenNumberOfPartsOrNoNameIsRefused) {
  const std::string message = "パラメータが不正です。";
  // "debugprint,data" has two parts, leaving a name with no value. A bare [tag] has no data.
  // ",data,x" has an empty command name. Each is refused with the same message.
  EXPECT_EQ(Run("[tag data=debugprint,data]\n[tag]\n[tag data=\",data,x\"]\n"),
            (Lines{"main.iet(1): " + message, "main.iet(2): " + message, "main.iet(3): " + message}));
}

TEST_F(ControlTagsTest, ATagTagThatBuildsItselfEndsWithAMessage) {
  game.Write("main.iet", "[tag data=$v]\n[debugprint data=after]\n");
  Set("ini.DebugLevel", 1);
  ASSERT_FALSE(Start());
  // The variable is set after Start but before the first frame, so the first tag reads this value.
  engine->variables->SetString("v", "tag,data,$v");
  RunFrames(1);
  EXPECT_EQ(Log(), (Lines{"main.iet(0): tagタグの入れ子が深すぎます。", "main.iet(2): debugprint after"}));
}

TEST_F(ControlTagsTest, ExitEndsTheGameAndWritesTheGlobalData) {
  // exit stops the script at once, so the following debugprint never logs.
  EXPECT_EQ(Run("[exit]\n[debugprint data=never]\n"), Lines());
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
  EXPECT_TRUE(Exists("saveg.dat"));
  EXPECT_TRUE(Exists("system.dat"));
}

TEST_F(ControlTagsTest, CallNativeStoresWhatThePlugInReturnsOrNothing) {
  std::filesystem::copy_file(test::TestPluginPath("test_plugin.so"), game.path() / "plugin.so");
  std::filesystem::copy_file(test::TestPluginPath("test_plugin_without_delete.so"),
                             game.path() / "nodelete.so");
  // b, c and d start as "kept" so the test can tell an overwrite apart from an untouched variable.
  EXPECT_EQ(Run("[var name=b data=kept]\n[var name=c data=kept]\n[var name=d data=kept]\n"
                "[callnative module=plugin.so method=Echo param=hello result=a]\n"
                "[callnative module=nodelete.so method=Echo param=hello result=b]\n"
                "[callnative module=missing.so method=Echo param=hello result=c]\n"
                "[callnative module=plugin.so method=ReturnNull result=d]\n"),
            Lines());
  EXPECT_EQ(engine->variables->GetString("a"), "echo:hello");
  for (const char* name : {"b", "c", "d"}) {
    ASSERT_NE(engine->variables->Find(name), nullptr) << name;
    // A plug-in without the delete entry, a missing module and a null return each leave the result
    // variable existing but empty.
    EXPECT_EQ(engine->variables->GetString(name), "") << name;
  }
}

TEST_F(ControlTagsTest, MacroFilesAreAddedOnceAndRemovedByName) {
  game.Write("more.iet", "*hello\n[debugprint data=more]\n[return]\n");
  // The second macroadd of more.iet adds nothing. Removing macro.iet drops the default entry, and
  // removing an unknown name is silent.
  EXPECT_EQ(Run("[macroadd file=more.iet]\n[macroadd file=more.iet]\n[hello]\n"
                "[macrodel file=macro.iet]\n[macrodel file=nothing.iet]\n"),
            (Lines{"  more.iet(2): debugprint more"}));
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"more.iet"}));

  // On a fresh engine, removing more.iet again makes the hello macro unknown.
  EXPECT_EQ(Run("[macroadd file=more.iet]\n[macrodel file=more.iet]\n[hello]\n"),
            (Lines{"main.iet(3): [hello] 未知のタグ、または未定義のマクロです。"}));
  EXPECT_EQ(engine->macroFiles, (std::vector<std::string>{"macro.iet"}));
}

TEST_F(ControlTagsTest, CopyMakesTheFoldersAndCopiesEveryPiece) {
  // Three full pieces of 1 MiB and a short one.
  std::string big(3 * 1048576 + 1000, '\0');
  // Adding the piece index i / 1048576 makes each piece's bytes differ. A piece written at the
  // wrong offset would then fail the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1048576);
  game.Write("big.bin", big);
  game.Write("root.pfs",
             test::BuildPack(test::PackFormat::kPf2, {{"packed\\entry.txt", "from the archive"}}));
  // The destination uses backslash separators and folders that do not exist yet. The second copy
  // reads its source from the root.pfs archive.
  EXPECT_EQ(Run("[file command=copy src=big.bin dst=out\\\\deep\\\\big.bin]\n"
                "[file command=copy src=packed\\\\entry.txt dst=out/entry.txt]\n"),
            Lines());
  EXPECT_TRUE(game.Read("out/deep/big.bin") == big);
  EXPECT_EQ(game.Read("out/entry.txt"), "from the archive");
  // No .tmp file may be left beside the copied file.
  EXPECT_FALSE(Exists("out/deep/big.bin.tmp"));
}

TEST_F(ControlTagsTest, CopyOntoItselfKeepsTheFile) {
  game.Write("same.txt", "contents");
  // Copying a file onto itself leaves its contents intact and logs nothing.
  EXPECT_EQ(Run("[file command=copy src=same.txt dst=same.txt]\n"), Lines());
  EXPECT_EQ(game.Read("same.txt"), "contents");
}

TEST_F(ControlTagsTest, CopyTellsAMissingSourceAndADestinationItCannotWrite) {
  game.Write("a.txt", "a");
  game.Write("blocker", "a file where a folder would have to be");
  // Both ..\\outside.txt and sub/../../outside.txt resolve outside the game folder and are refused
  // like an unwritable destination. sub\\..\\inside.txt stays inside and is written as inside.txt.
  EXPECT_EQ(
      Run("[file command=copy src=none.txt dst=b.txt]\n"
          "[file command=copy src=a.txt dst=blocker/b.txt]\n"
          "[file command=copy src=a.txt dst=..\\\\outside.txt]\n"
          "[file command=copy src=a.txt dst=sub/../../outside.txt]\n"
          "[file command=copy src=a.txt dst=sub\\\\..\\\\inside.txt]\n"),
      (Lines{"main.iet(1): ファイルが見つかりません。", "main.iet(2): 書き込み先ファイルが作成できません。",
             "main.iet(3): 書き込み先ファイルが作成できません。",
             "main.iet(4): 書き込み先ファイルが作成できません。"}));
  EXPECT_FALSE(Exists("b.txt"));
  EXPECT_FALSE(std::filesystem::exists(game.path().parent_path() / "outside.txt"));
  EXPECT_EQ(game.Read("inside.txt"), "a");
}

TEST_F(ControlTagsTest, DeleteRemovesPlainFilesInsideTheGameFolderOnly) {
  game.Write("gone.txt", "x");
  game.Write("sub/kept.txt", "x");
  game.Write("root.pfs", test::BuildPack(test::PackFormat::kPf2, {{"packed.txt", "x"}}));
  // This is a sibling folder next to the game folder, used as a target outside it.
  const std::filesystem::path outside =
      game.path().parent_path() / (game.path().filename().string() + "-outside");
  std::filesystem::create_directory(outside);
  std::filesystem::path outsideFile = outside / "victim.txt";
  { std::ofstream(outsideFile) << "x"; }
  // Only gone.txt is removed. The archived file, the path outside the folder, the missing file and
  // the unknown command all pass without a message.
  EXPECT_EQ(Run("[file command=delete target=gone.txt]\n"
                "[file command=delete target=packed.txt]\n"
                "[file command=delete target=../" +
                outside.filename().string() +
                "/victim.txt]\n[file command=delete target=missing.txt]\n"
                "[file command=unknown target=sub/kept.txt]\n"),
            Lines());
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_TRUE(Exists("sub/kept.txt"));
  EXPECT_TRUE(std::filesystem::exists(outsideFile));
  std::filesystem::remove_all(outside);
}

TEST_F(ControlTagsTest, ClearCacheForgetsTheArchivesLoadedSoFar) {
  game.Write("root.pfs", test::BuildPack(test::PackFormat::kPf2, {{"packed.txt", "x"}}));
  EXPECT_EQ(Run("[file command=copy src=packed.txt dst=copy.txt]\n"), Lines());
  // The first run's copy from root.pfs left an archive in CPackFile::s_packs.
  EXPECT_FALSE(CPackFile::s_packs.empty());
  EXPECT_EQ(Run("[file command=clear_cache]\n"), Lines());
  // After the run whose only tag is clear_cache, no archive remains.
  EXPECT_TRUE(CPackFile::s_packs.empty());
}

}  // namespace
}  // namespace velmora
