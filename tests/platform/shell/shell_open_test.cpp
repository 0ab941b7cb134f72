/*
 * Checks that OpenWithAssociatedProgram starts the xdg-open found on PATH with the target as one
 * argument, turns targets that look like options into paths, leaves no unreaped child, and reports
 * failure (true) when no opener exists. It also checks that ScopedRecordingShellOpener takes the
 * place of the opener. Each test runs with a script named xdg-open first on PATH, which writes its
 * argument count and arguments to the file named by VELMORA_SHELL_OPEN_LOG. The working directory
 * is a temporary folder for the whole test.
 */
#include "platform/shell/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

// The number of our child processes that have ended but were not reaped.
int ZombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name sits in parentheses and may itself hold spaces or ')', so the fields are
    // read after the last ')'. Entries without a readable stat line are skipped.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    std::string parent;
    std::istringstream rest(line.substr(close + 1));
    // After ')' come the one-letter state and the parent pid, which is compared as text with our
    // own pid.
    rest >> state >> parent;
    if (parent == self && state == 'Z') ++zombies;
  }
  return zombies;
}

bool WaitFor(const std::function<bool()>& condition) {
  // Polls for about 5 s (500 tries of 10 ms), then checks once more, so a condition met during the
  // last sleep still counts.
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// A stand-in xdg-open, found first along PATH, that writes its arguments to a file.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script writes to a .part file and then renames it, so the log never exists half written
    // when WaitForLog sees it.
    bin_.Write("xdg-open",
               "#!/bin/sh\n"
               "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$VELMORA_SHELL_OPEN_LOG.part\"\n"
               "mv \"$VELMORA_SHELL_OPEN_LOG.part\" \"$VELMORA_SHELL_OPEN_LOG\"\n");
    // The script must be executable for the PATH lookup to use it.
    chmod(bin_.Native("xdg-open").c_str(), 0755);
  }

  std::string WaitForLog() {
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(log_); }));
    return work_.Read("open.log");
  }

  test::TempDir bin_;
  test::TempDir work_;
  // Members are built in declaration order: log_ needs work_, and the environment and working
  // directory are set after both folders exist and restored before they go.
  std::string log_ = work_.Native("open.log");
  // The script folder comes first, so its xdg-open wins; /usr/bin and /bin stay on PATH so that sh
  // and mv resolve.
  test::ScopedEnv path_{"PATH", (bin_.Native() + ":/usr/bin:/bin").c_str()};
  test::ScopedEnv logVariable_{"VELMORA_SHELL_OPEN_LOG", log_.c_str()};
  // Relative names, such as the files the target's shell syntax would create or ./--help, resolve
  // inside work_.
  test::ScopedCurrentDir current_{work_.path()};
};

TEST_F(ShellOpenTest, PassesTheTargetAsOneArgumentWithoutAShell) {
  // Holds &, ;, $() and quotes; a shell reading this text would run touch and create pwned or
  // pwned2 in the working folder.
  const std::string target = "http://example.invalid/?a=1&b=2;touch pwned $(touch pwned2) \"q\"";
  EXPECT_FALSE(OpenWithAssociatedProgram(target));
  EXPECT_EQ(WaitForLog(), "1\n" + target + "\n");
  EXPECT_FALSE(std::filesystem::exists(work_.Native("pwned")));
  EXPECT_FALSE(std::filesystem::exists(work_.Native("pwned2")));
}

TEST_F(ShellOpenTest, ATargetThatLooksLikeAnOptionBecomesAPath) {
  EXPECT_FALSE(OpenWithAssociatedProgram("--help"));
  // The ./ prefix keeps xdg-open from reading the target as one of its own options.
  EXPECT_EQ(WaitForLog(), "1\n./--help\n");
}

TEST_F(ShellOpenTest, LeavesNoZombieBehind) {
  EXPECT_FALSE(OpenWithAssociatedProgram("readme.txt"));
  WaitForLog();
  // Once the script has run, no ended child of this process may stay unreaped.
  EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

TEST_F(ShellOpenTest, FailsWhenThereIsNoOpener) {
  // PATH names only work_, where no xdg-open exists, so opening fails (true) for a real name and
  // for the empty target, and no child is left unreaped.
  test::ScopedEnv emptyPath("PATH", work_.Native().c_str());
  EXPECT_TRUE(OpenWithAssociatedProgram("readme.txt"));
  EXPECT_TRUE(OpenWithAssociatedProgram(""));
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(ShellOpenTest, ARecorderTakesThePlaceOfTheRealOpener) {
  {
    // While the recorder lives, each open is added to targets and reports success without starting
    // a program, so the log never appears.
    ScopedRecordingShellOpener recorder;
    EXPECT_FALSE(OpenWithAssociatedProgram("a.txt"));
    EXPECT_EQ(recorder.targets, std::vector<std::string>{"a.txt"});
  }
  EXPECT_FALSE(std::filesystem::exists(log_));
}

}  // namespace
}  // namespace velmora::platform
