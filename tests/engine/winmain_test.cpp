/*
 * Runs WinMain start to finish against a temporary game folder, then checks the exit code, the
 * recorded message boxes, the folders made and the singletons left behind. Each test writes
 * main.iet, system.ini or an archive, may push input first, and then calls Run. Release builds
 * skip every test.
 */
#include "engine/winmain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "platform/charset/charset.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using namespace platform;

// The whole start and end in this process, in a game folder of the test's own. Input
// for the run is pushed before it starts and waits in SDL's queue.
class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VELMORA_DEBUG_BUILD
    GTEST_SKIP() << "the release build makes the program's folder the game folder";
#endif
    // A fresh settings store and empty file caches keep one test's system.ini or archive from
    // reaching the next.
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
  }
  void TearDown() override {
    ShutdownWindowSystem();
    CDynamicVariables::ReleaseInstance();
    // The default archive name and the charset kind are process-wide statics that a run may
    // change, so they are restored for the next test.
    CPackFile::s_defaultPackName = "root.pfs";
    SetGameCharsetKind(0);
  }

  int32_t Run(const std::string& commandLine) {
    // The game folder is current only for this call, so relative names such as main.iet and
    // save\slots resolve inside game_.
    test::ScopedCurrentDir inGame(game_.path());
    return WinMain(commandLine, SW_SHOWNORMAL);
  }

  test::TempDir game_;
  ScopedMessageBoxRecorder boxes_;
};

TEST_F(WinMainTest, AMissingBootScriptIsAFailedStart) {
  // With no boot script, WinMain returns 1 after one ownerless error box.
  EXPECT_EQ(Run(""), 1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(
      boxes_.boxes[0].text,
      "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。");
  EXPECT_EQ(boxes_.boxes[0].caption, "起動エラー");
  EXPECT_EQ(boxes_.boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes_.boxes[0].owner, nullptr);
  EXPECT_EQ(CInput::GetInstance(), nullptr);
}

TEST_F(WinMainTest, ARunEndsWhenTheWindowIsAskedToCloseAndReleasesEverything) {
  game_.Write("main.iet", "; boot\n");
  game_.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nSAVEPATH=save\\slots\n");
  // The quit request already waits in the queue, so the loop ends on its first pass and WinMain
  // returns 0.
  PushQuitRequest();
  EXPECT_EQ(Run("/x 1"), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
  // The backslash in SAVEPATH becomes nested folders: save/slots.
  EXPECT_TRUE(std::filesystem::is_directory(game_.path() / "save" / "slots"));
  EXPECT_FALSE(std::filesystem::exists(game_.path() / "save" / "slots" / "dummy"));
  EXPECT_EQ(CInput::GetInstance(), nullptr);
  EXPECT_EQ(CWindow::GetCurrent(), nullptr);
  // GetInstance makes a new store here, so an empty ini.Boot shows that the run released its own.
  EXPECT_EQ(CDynamicVariables::GetInstance()->GetString("ini.Boot"), "");  // a fresh store
}

TEST_F(WinMainTest, ABootScriptInTheDefaultArchiveIsFound) {
  game_.Write("root.pfs", test::BuildPack(test::PackFormat::kPf0, {{"start.iet", "; boot\n"}}));
  game_.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nBOOT=start.iet\n");
  PushQuitRequest();
  EXPECT_EQ(Run(""), 0);
}

TEST_F(WinMainTest, AScreenSaverPreviewEndsBeforeAnyWindow) {
  game_.Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSAVEPATH=save\n");
  // "/p" ends with 0 before any window is made, and the SAVEPATH folder is never created.
  EXPECT_EQ(Run("/p 1234"), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(game_.path() / "save"));
}

TEST_F(WinMainTest, AScreenSaverWithoutARunRequestShowsItsTitle) {
  game_.Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=My saver\n");
  EXPECT_EQ(Run("/c"), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "My saver");
}

TEST_F(WinMainTest, AScreenSaverRunEndsOnTheFirstKey) {
  game_.Write("main.iet", "; boot\n");
  game_.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nSCREEN_SAVER=1\n");
  PushKeyEvent(nullptr, 'K', true);  // reaches the window in front once it exists
  EXPECT_EQ(Run("/S"), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(WinMainTest, SoftwareRenderingOnATooSmallScreenTellsWhyAndFails) {
  game_.Write("main.iet", "; boot\n");
  game_.Write("system.ini", "[WINDOWS]\nWIDTH=4000\nHEIGHT=3000\n");
  // A 4000 x 3000 window under "/fsr" fails with two boxes: first the reason, then the general
  // start error.
  EXPECT_EQ(Run("/fsr"), 1);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "デスクトップ解像度が不足しているため起動できません。");
  EXPECT_EQ(boxes_.boxes[1].caption, "起動エラー");
}

}  // namespace
}  // namespace velmora
