// The watch of opens and program starts (open_interposer.h) sees each way of opening
// a file and of starting a program, and starts nothing while armed.
#include "tests/fuzz/open_interposer.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

// Declared here so that the test can call the checked forms directly and reach the wrappers that
// replace them.
extern "C" int __open_2(const char* path, int flags);
extern "C" int __openat_2(int folder, const char* path, int flags);
// Handed to execve and posix_spawn as the child's environment.
extern char** environ;

namespace velmora::fuzz {
namespace {

// A folder whose files the judge refuses, with a file and a plug-in library in it.
class OpenInterposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made canonical because the judge is given real paths. Without it, a temporary folder reached
    // through a link would never match the prefix.
    refused_ = std::filesystem::canonical(folder_.path()).string();
    folder_.Write("secret.txt", "secret");
    const char* plugins = std::getenv("VELMORA_TEST_PLUGIN_DIR");
    // The plug-in's folder comes from the environment. An assertion failing in SetUp ends the test
    // here.
    ASSERT_NE(plugins, nullptr);
    // Copied into the refused folder so that the loaded library's real path falls under refused_.
    std::filesystem::copy_file(std::string(plugins) + "/test_plugin.so", folder_.path() / "plugin.so");
  }
  void TearDown() override {
    // Disarms the watch and empties both findings, so that what one test leaves behind never
    // reaches the next.
    DisarmOpenWatch();
    TakeRefusedOpen();
    TakeStartedProgram();
  }
  void Arm() {
    // Refuses every path that starts with refused_; rfind from position 0 is a prefix test. With
    // refused_ "/tmp/x", "/tmp/x/secret.txt" is refused and "/etc/hostname" passes.
    ArmOpenWatch([this](const std::string& path) { return path.rfind(refused_, 0) != 0; });
  }
  std::string In(const std::string& name) const { return refused_ + "/" + name; }

  test::TempDir folder_;
  std::string refused_;
};

struct Opener {
  const char* name;
  // Opens `path` (a file, or a folder for the folder readers) and closes it again.
  std::function<void(const std::string& path)> open;
  // An empty target means the folder itself, as opendir needs.
  const char* target;  // the file opened, in the folder
};

TEST_F(OpenInterposerTest, EachOpenerIsJudged) {
  const Opener openers[] = {
      {"open", [](const std::string& p) { close(open(p.c_str(), O_RDONLY)); }, "secret.txt"},
      {"open64", [](const std::string& p) { close(open64(p.c_str(), O_RDONLY)); }, "secret.txt"},
      {"openat", [](const std::string& p) { close(openat(AT_FDCWD, p.c_str(), O_RDONLY)); }, "secret.txt"},
      {"openat64", [](const std::string& p) { close(openat64(AT_FDCWD, p.c_str(), O_RDONLY)); },
       "secret.txt"},
      {"__open_2", [](const std::string& p) { close(__open_2(p.c_str(), O_RDONLY)); }, "secret.txt"},
      {"__openat_2", [](const std::string& p) { close(__openat_2(AT_FDCWD, p.c_str(), O_RDONLY)); },
       "secret.txt"},
      {"creat", [](const std::string& p) { close(creat(p.c_str(), 0600)); }, "made.txt"},
      {"fopen", [](const std::string& p) { std::fclose(std::fopen(p.c_str(), "rb")); }, "secret.txt"},
      {"opendir", [](const std::string& p) { closedir(opendir(p.c_str())); }, ""},
      {"dlopen", [](const std::string& p) { dlclose(dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL)); },
       "plugin.so"},
      {"stat",
       [](const std::string& p) {
         struct stat state;
         stat(p.c_str(), &state);
       },
       "secret.txt"},
      {"stat64",
       [](const std::string& p) {
         struct stat64 state;
         stat64(p.c_str(), &state);
       },
       "secret.txt"},
  };
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    // creat's "made.txt" does not exist yet; the call makes it.
    const std::string target = *opener.target ? In(opener.target) : refused_;
    Arm();
    opener.open(target);
    // Disarmed before taking the finding, so that the take itself runs unwatched.
    DisarmOpenWatch();
    EXPECT_EQ(TakeRefusedOpen(), target);
    // Unarmed, nothing is judged.
    opener.open(target);
    // The second run is unarmed, so the same open must leave no finding.
    EXPECT_EQ(TakeRefusedOpen(), "");
  }
}

TEST_F(OpenInterposerTest, AllowedOpensPass) {
  // A look at a link that an allowed folder holds reads nothing through it.
  const test::TempDir allowed;
  // The link lies in an allowed folder and leads into the refused one.
  std::filesystem::create_symlink(In("secret.txt"), allowed.path() / "link");
  Arm();
  close(open("/etc/hostname", O_RDONLY));
  struct stat state;
  // stat follows the link, but the name is judged by its folder's real path plus "link", so
  // nothing is refused.
  EXPECT_EQ(stat((allowed.path() / "link").c_str(), &state), 0);
  DisarmOpenWatch();
  EXPECT_EQ(TakeRefusedOpen(), "");
}

struct Starter {
  const char* name;
  // Asks to start a program that would write `marker`.
  std::function<void(const std::string& marker)> start;
  // An expected text that ends in a space is completed with the marker's path.
  std::string expected;  // what the watch tells, "" for the shell command
};

// In a forked child, as a program that forks and then execs would.
void InChild(const std::function<void()>& exec) {
  // A refused exec returns to the child, which then leaves by _exit so that the parent's exit
  // handlers do not run twice. The shared page carries its start back.
  const pid_t child = fork();
  if (child == 0) {
    exec();
    _exit(0);
  }
  int status = 0;
  // The child's start is recorded before waitpid returns, so the parent's take sees it.
  waitpid(child, &status, 0);
}

TEST_F(OpenInterposerTest, EachProgramStartIsRefusedAndTold) {
  const std::string touch = "/usr/bin/touch";
  const Starter starters[] = {
      {"system", [](const std::string& m) { std::system(("touch " + m).c_str()); }, "system: touch "},
      {"popen",
       [](const std::string& m) {
         if (FILE* pipe = popen(("touch " + m).c_str(), "r")) pclose(pipe);
       },
       "popen: touch "},
      {"posix_spawn",
       [&](const std::string& m) {
         pid_t child = 0;
         char* arguments[] = {const_cast<char*>("touch"), const_cast<char*>(m.c_str()), nullptr};
         if (posix_spawn(&child, touch.c_str(), nullptr, nullptr, arguments, environ) == 0)
           waitpid(child, nullptr, 0);
       },
       "posix_spawn: /usr/bin/touch"},
      {"posix_spawnp",
       [](const std::string& m) {
         pid_t child = 0;
         char* arguments[] = {const_cast<char*>("touch"), const_cast<char*>(m.c_str()), nullptr};
         if (posix_spawnp(&child, "touch", nullptr, nullptr, arguments, environ) == 0)
           waitpid(child, nullptr, 0);
       },
       "posix_spawnp: touch"},
      {"fork and execv",
       [&](const std::string& m) {
         InChild([&] {
           char* arguments[] = {const_cast<char*>("touch"), const_cast<char*>(m.c_str()), nullptr};
           execv(touch.c_str(), arguments);
         });
       },
       "execv: /usr/bin/touch"},
      {"fork and execve",
       [&](const std::string& m) {
         InChild([&] {
           char* arguments[] = {const_cast<char*>("touch"), const_cast<char*>(m.c_str()), nullptr};
           execve(touch.c_str(), arguments, environ);
         });
       },
       "execve: /usr/bin/touch"},
      {"fork and execvp",
       [](const std::string& m) {
         InChild([&] {
           char* arguments[] = {const_cast<char*>("touch"), const_cast<char*>(m.c_str()), nullptr};
           execvp("touch", arguments);
         });
       },
       "execvp: touch"},
      {"fork and execl",
       [&](const std::string& m) { InChild([&] { execl(touch.c_str(), "touch", m.c_str(), nullptr); }); },
       "execl: /usr/bin/touch"},
      {"fork and execlp",
       [](const std::string& m) { InChild([&] { execlp("touch", "touch", m.c_str(), nullptr); }); },
       "execlp: touch"},
  };
  for (const Starter& starter : starters) {
    SCOPED_TRACE(starter.name);
    // The marker lies in the refused folder, and the started touch would create it.
    const std::string marker = In(std::string("ran-") + starter.name);
    // The shell commands are told with their text.
    const std::string expected =
        starter.expected.back() == ' ' ? starter.expected + marker : starter.expected;
    Arm();
    starter.start(marker);
    DisarmOpenWatch();
    EXPECT_EQ(TakeStartedProgram(), expected);
    // A missing marker shows that the refused program never ran.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the program ran";
    // Unarmed, the program runs and nothing is told.
    starter.start(marker);
    EXPECT_EQ(TakeStartedProgram(), "");
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the program did not run";
    // Removed so that the folder holds only the test's own files for the next starter.
    std::filesystem::remove(marker);
  }
}

}  // namespace
}  // namespace velmora::fuzz
