/*
 * Opens a target with its associated program by spawning xdg-open from an argument vector, or
 * hands the target to the ShellOpener in g_opener when a test has set one. Returns true on failure
 * and false once the child has started, as ShellOpener::Open does. The child is reaped on a
 * detached thread, so the caller never waits for it.
 */
#include "platform/shell/shell_open.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace velmora::platform {
namespace {

ShellOpener* g_opener = nullptr;

void ReapWhenDone(pid_t child) {
  std::thread([child] {
    // waitpid is retried only while a signal interrupts it; any other failure ends the thread.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

bool OpenWithAssociatedProgram(const std::string& target) {
  if (g_opener) return g_opener->Open(target);
  // An empty target starts nothing and reports failure.
  if (target.empty()) return true;
  // A target "-x" becomes "./-x", which names the same file relative to the working folder.
  std::string argument = target[0] == '-' ? "./" + target : target;
  char program[] = "xdg-open";
  char* arguments[] = {program, argument.data(), nullptr};
  // The opened program may outlive the engine: it must not inherit the engine's files
  // and sockets (a listening debug port would stay taken), nor its signal settings.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int failed = posix_spawnp(&child, program, &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number, so any nonzero value means no child exists to reap.
  if (failed) return true;
  ReapWhenDone(child);
  return false;
}

void SetShellOpener(ShellOpener* opener) {
  g_opener = opener;
}

}  // namespace velmora::platform
