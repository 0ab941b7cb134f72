// The real program, started as a process in a game folder of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace velmora {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("VELMORA_BINARY");
    if (!binary) GTEST_SKIP() << "VELMORA_BINARY names the program in the test environment";
    binary_ = binary;
  }

  // Starts the program in the game folder with stderr into a file; the process id.
  pid_t Start(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, game_.Native().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, game_.Native("stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(binary_.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, binary_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
  }

  // The exit code, or -1 when the process did not exit by itself.
  static int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string binary_;
  test::TempDir game_;
};

TEST_F(ProgramTest, AFailedStartExitsNonZeroAndSaysWhy) {
  pid_t pid = Start({});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid), 1);
  EXPECT_NE(game_.Read("stderr.txt").find("起動エラー"), std::string::npos);
}

TEST_F(ProgramTest, AScreenSaverPreviewExitsWithZero) {
  game_.Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\n");
  pid_t pid = Start({"/p", "1234"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid), 0);
}

TEST_F(ProgramTest, ATerminationRequestClosesTheWindowAndExitsWithZero) {
  game_.Write("main.iet", "; boot\n");
  game_.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nSAVEPATH=save\n");
  pid_t pid = Start({});
  ASSERT_GT(pid, 0);
  // The save folder is made after the window system (and its signal handling) is up.
  for (int i = 0; i < 500 && !std::filesystem::exists(game_.path() / "save"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(game_.path() / "save"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a few frames
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitFor(pid), 0);
}

}  // namespace
}  // namespace velmora
