/*
 * Watches the files the process opens while armed. It defines open, open64, openat, openat64, the
 * fortified __open_2 and __open64_2, fopen and fopen64, so calls that resolve to these names land
 * here first. Each wrapper forwards to the next definition of the same name, then reads back the
 * real path of the descriptor it got and hands it to the armed judge. ArmOpenWatch installs the
 * judge and clears the record, DisarmOpenWatch stops judging, and TakeRefusedOpen hands over the
 * first refused path. The judge, the record and the lock are shared by all threads; the nesting
 * guard is per thread.
 */
#include "tests/fuzz/open_watch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace velmora::fuzz {
namespace {

// Set with release only after the judge is stored, and read with acquire in Judge. Disarming
// leaves the judge in place, just unused.
std::atomic<bool> armed{false};
std::mutex watchMutex;
OpenJudge currentJudge;
// Holds the first refused path since arming; empty means none, which is why Judge stores "?" for a
// path it could not read.
std::string firstRefused;
// The judge's own work opens nothing, but a library it calls might: no judging then.
thread_local bool judging = false;

// Reads the link the kernel keeps for the descriptor under /proc/self/fd. readlink adds no
// terminator, so only the returned length is used; a failure (-1) or an empty link gives "".
std::string RealPathOf(int descriptor) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[4096];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

void Judge(int descriptor) {
  // Failed opens (negative descriptors), opens while disarmed and opens made inside a judgement
  // all pass unjudged.
  if (descriptor < 0 || !armed.load(std::memory_order_acquire) || judging) return;
  judging = true;
  const std::string path = RealPathOf(descriptor);
  {
    std::lock_guard<std::mutex> lock(watchMutex);
    // Only the first refusal is kept; later ones are dropped until TakeRefusedOpen empties the
    // record.
    if (currentJudge && !currentJudge(path) && firstRefused.empty()) firstRefused = path.empty() ? "?" : path;
  }
  judging = false;
}

template <typename Function>
Function Real(const char* name) {
  // RTLD_NEXT finds the next definition of the name after this object in lookup order, so the
  // wrappers forward instead of calling themselves.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument is there only when the flags create a file.
mode_t ModeOf(int flags, va_list arguments) {
  // O_TMPFILE shares bits with O_DIRECTORY, so all of its bits must be present, not just any one
  // of them.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                               : 0;
}

}  // namespace

void ArmOpenWatch(OpenJudge judge) {
  {
    std::lock_guard<std::mutex> lock(watchMutex);
    currentJudge = std::move(judge);
    firstRefused.clear();
  }
  armed.store(true, std::memory_order_release);
}

void DisarmOpenWatch() {
  armed.store(false, std::memory_order_release);
}

std::string TakeRefusedOpen() {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::string refused;
  // Swapping leaves the record empty, so each refusal is handed over once.
  refused.swap(firstRefused);
  return refused;
}

}  // namespace velmora::fuzz

using velmora::fuzz::Judge;
using velmora::fuzz::ModeOf;
using velmora::fuzz::Real;

extern "C" {

int open(const char* path, int flags, ...) {
  // Resolved once, on the first call, into a function-local static that every later call reuses.
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  // Flags that create no file pass no mode, so 0 is forwarded then.
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  const int descriptor = real(path, flags, mode);
  Judge(descriptor);
  return descriptor;
}

int open64(const char* path, int flags, ...) {
  static const auto real = Real<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  const int descriptor = real(path, flags, mode);
  Judge(descriptor);
  return descriptor;
}

int openat(int folder, const char* path, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  const int descriptor = real(folder, path, flags, mode);
  Judge(descriptor);
  return descriptor;
}

int openat64(int folder, const char* path, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  const int descriptor = real(folder, path, flags, mode);
  Judge(descriptor);
  return descriptor;
}

// The checked forms that libraries built with fortified sources call.
int __open_2(const char* path, int flags) {
  static const auto real = Real<int (*)(const char*, int)>("__open_2");
  // These checked forms take no mode, so only the path and flags are forwarded.
  const int descriptor = real(path, flags);
  Judge(descriptor);
  return descriptor;
}

int __open64_2(const char* path, int flags) {
  static const auto real = Real<int (*)(const char*, int)>("__open64_2");
  const int descriptor = real(path, flags);
  Judge(descriptor);
  return descriptor;
}

FILE* fopen(const char* path, const char* mode) {
  static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real(path, mode);
  // A failed fopen gives null, which has no descriptor to judge.
  if (file) Judge(fileno(file));
  return file;
}

FILE* fopen64(const char* path, const char* mode) {
  static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
  FILE* file = real(path, mode);
  if (file) Judge(fileno(file));
  return file;
}

}  // extern "C"
