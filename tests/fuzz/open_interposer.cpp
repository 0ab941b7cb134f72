#include "tests/fuzz/open_interposer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/file/native_file.h"

namespace velmora::fuzz {
namespace {

std::atomic<bool> armed{false};
std::mutex watchMutex;
OpenJudge currentJudge;
std::string firstRefused;
// The judge's own work opens nothing, but a library it calls might: no judging then.
thread_local bool judging = false;

// The opened descriptor, judged.
int Judged(int descriptor) {
  if (descriptor < 0 || !armed.load(std::memory_order_acquire) || judging) return descriptor;
  judging = true;
  const std::string path = platform::GetOpenDescriptorPath(descriptor);
  {
    std::lock_guard<std::mutex> lock(watchMutex);
    if (currentJudge && !currentJudge(path) && firstRefused.empty()) firstRefused = path.empty() ? "?" : path;
  }
  judging = false;
  return descriptor;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument is there only when the flags create a file.
mode_t ModeOf(int flags, va_list arguments) {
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
  refused.swap(firstRefused);
  return refused;
}

}  // namespace velmora::fuzz

using velmora::fuzz::Judged;
using velmora::fuzz::ModeOf;
using velmora::fuzz::Real;

// On this platform the 64-bit forms are the plain ones under another name: they come
// through the plain ones here.
extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Judged(real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return open(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Judged(real(folder, path, flags, mode));
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return openat(folder, path, flags, mode);
}

// The checked forms that libraries built with fortified sources call.
int __open_2(const char* path, int flags) {
  static const auto real = Real<int (*)(const char*, int)>("__open_2");
  return Judged(real(path, flags));
}

int __open64_2(const char* path, int flags) {
  return __open_2(path, flags);
}

FILE* fopen(const char* path, const char* mode) {
  static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real(path, mode);
  if (file) Judged(fileno(file));
  return file;
}

FILE* fopen64(const char* path, const char* mode) {
  return fopen(path, mode);
}

}  // extern "C"
