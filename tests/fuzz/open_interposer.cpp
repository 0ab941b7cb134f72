/*
 * Replaces the C library's openers, stat, dlopen, the rename and unlink calls and every way of
 * starting a program with wrappers that forward to the next definition, found by dlsym with
 * RTLD_NEXT. While the armed flag is set, each successful open is turned into a real path: from
 * the descriptor, from the name's resolved folder, or from the library's link map. That path goes
 * to the judge under watchMutex, and the first refused path waits in firstRefused until
 * TakeRefusedOpen swaps it out. Writes, reads, renames and removals are also told to the observer.
 * Program starts fail with EACCES, and the first one is written into a shared page so that a
 * forked child's exec reaches the parent's TakeStartedProgram.
 */
#include "tests/fuzz/open_interposer.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/file/native_file.h"

namespace velmora::fuzz {
namespace {

// Read without the lock at the top of every wrapper, so that unarmed calls go straight to the real
// function. ArmOpenWatch stores it last, after the judge and the shared page are in place.
std::atomic<bool> armed{false};
// Guards currentJudge, firstRefused and currentObserver. The judge and the observer run while it
// is held, so across threads they are called one at a time.
std::mutex watchMutex;
OpenJudge currentJudge;
// Only the first refusal is kept. Later ones are dropped until TakeRefusedOpen empties it.
std::string firstRefused;
// The judge's own work opens nothing, but a library it calls might: no judging then.
thread_local bool judging = false;

// The first program start asked for, in memory shared with the children forked after
// the watch was first armed: a child that execs after a fork asks in its own copy of
// the process, which only such memory carries back.
struct StartRecord {
  // 0 until a start is recorded. The exchange lets exactly one caller claim the right to write
  // `what`, even among processes that share the page.
  std::atomic<int> taken;
  // Holds "call: program", cut to 511 characters so the last byte is always left for the
  // terminator.
  char what[512];
};
// Mapped once and kept for the life of the process. If mmap failed it stays null: starts are still
// refused, but none is reported.
StartRecord* startRecord = nullptr;

// A second or later arm reuses the same page, so children forked after the first arm keep sharing
// it with the parent.
void MakeStartRecord() {
  if (startRecord) return;
  // A MAP_SHARED anonymous page stays shared across fork rather than being copied. The placement
  // new zeroes `taken` and `what`.
  void* page = mmap(nullptr, sizeof(StartRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) startRecord = new (page) StartRecord{};
}

// Copies without allocating: a forked child of a threaded process may not.
void Append(char*& at, const char* end, const char* text) {
  while (text && *text && at < end) *at++ = *text++;
}

// True (the start refused, errno set) while armed.
bool RefusedStart(const char* call, const char* program) {
  // Unarmed, the wrapper goes on to the real call.
  if (!armed.load(std::memory_order_acquire)) return false;
  // Only the first asker writes. A later start, while `taken` is 1, is still refused but leaves
  // the first text, so system("true") followed by popen("ls") keeps "system: true".
  if (startRecord && startRecord->taken.exchange(1) == 0) {
    char* at = startRecord->what;
    // `end` points at the last byte, which stays free for the terminator written after the copies.
    const char* end = startRecord->what + sizeof startRecord->what - 1;
    Append(at, end, call);
    Append(at, end, ": ");
    Append(at, end, program ? program : "?");
    *at = '\0';
  }
  // The exec-style wrappers return -1 with this errno. The posix_spawn wrappers return EACCES
  // itself, as those calls report errors by their result.
  errno = EACCES;
  return true;
}

// Told of file events only while armed. It is set apart from the judge, through ObserveFileEvents.
FileEventObserver currentObserver;

// Records a refusal only when none is held. An empty judge refuses nothing, and a path that could
// not be found is kept as "?" so it still counts.
void Judge(const std::string& path) {
  std::lock_guard<std::mutex> lock(watchMutex);
  if (currentJudge && !currentJudge(path) && firstRefused.empty()) firstRefused = path.empty() ? "?" : path;
}

// An empty path, meaning one that could not be resolved, is not told.
void Tell(FileEvent event, const std::string& path) {
  std::lock_guard<std::mutex> lock(watchMutex);
  if (currentObserver && !path.empty()) currentObserver(event, path);
}

// What an open asks of its file: a folder's listing tells nothing of a file.
enum class Access { kList, kRead, kWrite };

// Any access mode other than read-only, and any O_CREAT or O_TRUNC, counts as writing. So O_RDONLY
// gives kRead, while O_RDONLY|O_TRUNC and O_RDWR give kWrite.
Access AccessOfFlags(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0 ? Access::kWrite
                                                                               : Access::kRead;
}

// "r" and "rb" give kRead. "w", "a" or any '+' such as "rb+" give kWrite, and a null mode gives
// kRead.
Access AccessOfMode(const char* mode) {
  return mode && std::strpbrk(mode, "wa+") ? Access::kWrite : Access::kRead;
}

// The opened descriptor, judged and told.
int Judged(int descriptor, Access access = Access::kList) {
  // Failed opens, unarmed calls and opens made inside the watch's own work pass through unjudged.
  // The descriptor is returned unchanged in every case.
  if (descriptor < 0 || !armed.load(std::memory_order_acquire) || judging) return descriptor;
  judging = true;
  // Taken from the descriptor, so the name the system reports already has relative parts and links
  // resolved.
  const std::string path = platform::GetOpenDescriptorPath(descriptor);
  Judge(path);
  // Folder listings (kList, from opendir) are judged but not told.
  if (access != Access::kList) Tell(access == Access::kWrite ? FileEvent::kWritten : FileEvent::kRead, path);
  judging = false;
  return descriptor;
}

// The real path of a name in `folder` (AT_FDCWD for the current one): its folder's
// real path and its last part, so that a link is named as the folder holds it and a
// file about to go is named as well as one that stays. "" when the folder cannot be
// resolved.
std::string RealPathOfName(int folder, const char* path) {
  // A null or empty name has no real path.
  if (!path || !*path) return "";
  const std::string name = path;
  std::string base;
  // A relative name is joined to the working folder, or to the folder open on `folder`, so `whole`
  // always holds a '/'.
  if (name[0] != '/') {
    if (folder == AT_FDCWD) {
      char here[PATH_MAX];
      if (!getcwd(here, sizeof here)) return "";
      base = here;
    } else {
      base = platform::GetOpenDescriptorPath(folder);
      if (base.empty()) return "";
    }
    base += "/";
  }
  const std::string whole = base + name;
  // Only the parent is resolved, so the last part keeps its own name even when it is a link or
  // already gone. For example, "/tmp/a/../b/link" has its parent resolved to "/tmp/b", giving
  // "/tmp/b/link".
  const size_t slash = whole.rfind('/');
  const std::string last = whole.substr(slash + 1);
  // The slash is at 0 for a name directly under the root: "/etc" has parent "/" and last part
  // "etc".
  const std::string parent = slash == 0 ? "/" : whole.substr(0, slash);
  char real[PATH_MAX];
  if (!realpath(parent.c_str(), real)) return "";
  const std::string resolved = real;
  // A trailing slash, "." or ".." has no name of its own, so the whole path is resolved instead. A
  // name that cannot be resolved then gives "".
  if (last.empty() || last == "." || last == "..") return realpath(whole.c_str(), real) ? real : "";
  // Keeps a root parent from producing "//etc".
  return (resolved == "/" ? "" : resolved) + "/" + last;
}

// A change by name, told once it succeeded (`result` 0): `names` are resolved before
// the call, while the old name still leads somewhere.
struct NamedChange {
  // Stays false when unarmed or nested in the watch's own work, and then Told tells nothing.
  bool watched = false;
  std::string first, second;
  // Resolves the names before the real call, because after a rename or an unlink the old name no
  // longer leads anywhere.
  NamedChange(int folder, const char* path, int secondFolder = AT_FDCWD, const char* secondPath = nullptr) {
    if (!armed.load(std::memory_order_acquire) || judging) return;
    judging = true;
    watched = true;
    first = RealPathOfName(folder, path);
    if (secondPath) second = RealPathOfName(secondFolder, secondPath);
    judging = false;
  }
  // Returns `result` unchanged. Events are told only on success, which these calls report as 0.
  int Told(int result, FileEvent event) const {
    if (result != 0 || !watched) return result;
    // A rename tells both names. `second` is empty when no second name was given, and Tell drops
    // empty paths.
    if (event == FileEvent::kRenamedAway) {
      Tell(FileEvent::kRenamedAway, first);
      Tell(FileEvent::kRenamedOnto, second);
    } else {
      Tell(event, first);
    }
    return result;
  }
};

// A loaded library, judged by the file it was loaded from.
void* JudgedLibrary(void* handle) {
  // A failed load (null handle) passes through unjudged, as do unarmed and nested calls.
  if (!handle || !armed.load(std::memory_order_acquire) || judging) return handle;
  judging = true;
  link_map* map = nullptr;
  char real[PATH_MAX];
  // The program itself has no name of its own here.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
    Judge(realpath(map->l_name, real) ? real : map->l_name);
  judging = false;
  return handle;
}

// A file looked at by its name, judged by the real path of its folder and its own
// name: a program that looks at a link its folder holds (to tell that it is one, or
// whether it leads anywhere) reads nothing through it.
void JudgedName(const char* path) {
  // A name that cannot be resolved is judged as it was given, rather than skipped.
  if (!path || !armed.load(std::memory_order_acquire) || judging) return;
  judging = true;
  const std::string real = RealPathOfName(AT_FDCWD, path);
  Judge(real.empty() ? std::string(path) : real);
  judging = false;
}

// RTLD_NEXT finds the definition that comes after this one in lookup order, normally the C
// library's own. Each wrapper keeps the result in a function-local static, so the lookup runs
// once.
template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The mode argument is there only when the flags create a file.
mode_t ModeOf(int flags, va_list arguments) {
  // O_TMPFILE is compared whole because its bits include O_DIRECTORY's. When no file is created
  // nothing is read from `arguments`, so O_RDONLY alone gives 0.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                               : 0;
}

// The arguments of the exec calls that list them, up to the null one.
std::vector<char*> ListedArguments(const char* first, va_list& rest) {
  // The vector ends with the null, so data() is a null-terminated argument list. For example,
  // execl(p, "touch", "x", nullptr) gives {"touch", "x", nullptr}. `rest` is taken by reference so
  // that execle can read the environment that follows the null.
  std::vector<char*> arguments{const_cast<char*>(first)};
  while (arguments.back()) arguments.push_back(va_arg(rest, char*));
  return arguments;
}

}  // namespace

// Replaces the judge and clears the held refusal. A recorded start is not cleared here; it stays
// until TakeStartedProgram.
void ArmOpenWatch(OpenJudge judge) {
  {
    std::lock_guard<std::mutex> lock(watchMutex);
    currentJudge = std::move(judge);
    firstRefused.clear();
  }
  // The shared page must exist before any fork whose child's start should be seen.
  MakeStartRecord();
  armed.store(true, std::memory_order_release);
}

// May be set or replaced whether or not the watch is armed. It hears events only while armed.
void ObserveFileEvents(FileEventObserver observer) {
  std::lock_guard<std::mutex> lock(watchMutex);
  currentObserver = std::move(observer);
}

void DisarmOpenWatch() {
  // Keeps the judge, the observer and the held findings. Calls made from now on go straight to the
  // real functions.
  armed.store(false, std::memory_order_release);
}

// The swap empties firstRefused under the lock and hands back what it held.
std::string TakeRefusedOpen() {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::string refused;
  refused.swap(firstRefused);
  return refused;
}

std::string TakeStartedProgram() {
  // Reads the shared page without the mutex. `what` is emptied before `taken` is reset, so the
  // next recorded start writes into an empty buffer.
  if (!startRecord || startRecord->taken.load() == 0) return "";
  const std::string started = startRecord->what;
  startRecord->what[0] = '\0';
  startRecord->taken.store(0);
  return started;
}

}  // namespace velmora::fuzz

using velmora::fuzz::AccessOfFlags;
using velmora::fuzz::AccessOfMode;
using velmora::fuzz::FileEvent;
using velmora::fuzz::Judged;
using velmora::fuzz::JudgedLibrary;
using velmora::fuzz::JudgedName;
using velmora::fuzz::ListedArguments;
using velmora::fuzz::ModeOf;
using velmora::fuzz::NamedChange;
using velmora::fuzz::Real;
using velmora::fuzz::RefusedStart;

extern "C" {

// On this platform the 64-bit forms are the plain ones under another name: they come
// through the plain ones here.
int open(const char* path, int flags, ...) {
  // The mode is always passed on. The real open ignores it unless the flags create a file.
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  // Judged after the real call, so only opens that succeeded are judged.
  return Judged(real(path, flags, mode), AccessOfFlags(flags));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  // Goes through this file's own open, so the call is judged once.
  return open(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  // Judged by the opened descriptor's path, so the name's folder and any links are already
  // resolved.
  return Judged(real(folder, path, flags, mode), AccessOfFlags(flags));
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  // Goes through this file's own openat, so the call is judged once.
  return openat(folder, path, flags, mode);
}

// The checked forms that libraries built with fortified sources call.
int __open_2(const char* path, int flags) {
  static const auto real = Real<int (*)(const char*, int)>("__open_2");
  // The checked forms take no mode argument.
  return Judged(real(path, flags), AccessOfFlags(flags));
}

int __open64_2(const char* path, int flags) {
  return __open_2(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
  static const auto real = Real<int (*)(int, const char*, int)>("__openat_2");
  return Judged(real(folder, path, flags), AccessOfFlags(flags));
}

int __openat64_2(int folder, const char* path, int flags) {
  return __openat_2(folder, path, flags);
}

int creat(const char* path, mode_t mode) {
  static const auto real = Real<int (*)(const char*, mode_t)>("creat");
  // creat always makes or empties a file, so it is always told as written.
  return Judged(real(path, mode), velmora::fuzz::Access::kWrite);
}

int creat64(const char* path, mode_t mode) {
  return creat(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real(path, mode);
  // Judged through the stream's descriptor. A failed fopen returns null and is not judged.
  if (file) Judged(fileno(file), AccessOfMode(mode));
  return file;
}

FILE* fopen64(const char* path, const char* mode) {
  return fopen(path, mode);
}

DIR* opendir(const char* path) {
  static const auto real = Real<DIR* (*)(const char*)>("opendir");
  DIR* folder = real(path);
  // opendir falls back on kList: the folder is judged but no file event is told.
  if (folder) Judged(dirfd(folder));
  return folder;
}

int stat(const char* path, struct stat* state) noexcept {
  static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
  const int result = real(path, state);
  // Only a look that succeeded is judged, so a stat of a missing name refuses nothing.
  if (result == 0) JudgedName(path);
  return result;
}

int stat64(const char* path, struct stat64* state) noexcept {
  static const auto real = Real<int (*)(const char*, struct stat64*)>("stat64");
  const int result = real(path, state);
  // Judged the same way as stat, by the name's folder and last part.
  if (result == 0) JudgedName(path);
  return result;
}

void* dlopen(const char* file, int mode) noexcept {
  static const auto real = Real<void* (*)(const char*, int)>("dlopen");
  // The handle is judged by its link map, so a library found through the search path is judged by
  // the file that was actually loaded.
  return JudgedLibrary(real(file, mode));
}

// Changes by name.
int rename(const char* from, const char* to) noexcept {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  // Both names are resolved before the real rename moves the file.
  const NamedChange change(AT_FDCWD, from, AT_FDCWD, to);
  return change.Told(real(from, to), FileEvent::kRenamedAway);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const NamedChange change(fromFolder, from, toFolder, to);
  return change.Told(real(fromFolder, from, toFolder, to), FileEvent::kRenamedAway);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const NamedChange change(fromFolder, from, toFolder, to);
  // The flags go to the real call, but every successful renameat2 is told as a rename of both
  // names.
  return change.Told(real(fromFolder, from, toFolder, to, flags), FileEvent::kRenamedAway);
}

int unlink(const char* path) noexcept {
  static const auto real = Real<int (*)(const char*)>("unlink");
  const NamedChange change(AT_FDCWD, path);
  // Told as removed by the real path of the name's folder plus its last part, since the file
  // itself is gone.
  return change.Told(real(path), FileEvent::kRemoved);
}

int unlinkat(int folder, const char* path, int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  const NamedChange change(folder, path);
  // The name is resolved against `folder`, as the real unlinkat resolves it.
  return change.Told(real(folder, path, flags), FileEvent::kRemoved);
}

int remove(const char* path) noexcept {
  static const auto real = Real<int (*)(const char*)>("remove");
  const NamedChange change(AT_FDCWD, path);
  // The name is resolved before the real call removes it.
  return change.Told(real(path), FileEvent::kRemoved);
}

// Starting programs.
int execve(const char* path, char* const arguments[], char* const environment[]) noexcept {
  static const auto real = Real<int (*)(const char*, char* const[], char* const[])>("execve");
  // When refused, execve returns -1 with errno EACCES and the process image is kept.
  return RefusedStart("execve", path) ? -1 : real(path, arguments, environment);
}

int execv(const char* path, char* const arguments[]) noexcept {
  static const auto real = Real<int (*)(const char*, char* const[])>("execv");
  return RefusedStart("execv", path) ? -1 : real(path, arguments);
}

int execvp(const char* file, char* const arguments[]) noexcept {
  static const auto real = Real<int (*)(const char*, char* const[])>("execvp");
  return RefusedStart("execvp", file) ? -1 : real(file, arguments);
}

int execvpe(const char* file, char* const arguments[], char* const environment[]) noexcept {
  static const auto real = Real<int (*)(const char*, char* const[], char* const[])>("execvpe");
  return RefusedStart("execvpe", file) ? -1 : real(file, arguments, environment);
}

int fexecve(int descriptor, char* const arguments[], char* const environment[]) noexcept {
  static const auto real = Real<int (*)(int, char* const[], char* const[])>("fexecve");
  // fexecve has no path, so the first argument names the program.
  return RefusedStart("fexecve", arguments[0]) ? -1 : real(descriptor, arguments, environment);
}

int execveat(int folder, const char* path, char* const arguments[], char* const environment[],
             int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, char* const[], char* const[], int)>("execveat");
  return RefusedStart("execveat", path) ? -1 : real(folder, path, arguments, environment, flags);
}

int execl(const char* path, const char* argument, ...) noexcept {
  // Refused before the variadic list is read. Otherwise the call goes through this file's execv,
  // which checks again.
  if (RefusedStart("execl", path)) return -1;
  va_list rest;
  va_start(rest, argument);
  const std::vector<char*> arguments = ListedArguments(argument, rest);
  va_end(rest);
  return execv(path, arguments.data());
}

int execlp(const char* file, const char* argument, ...) noexcept {
  if (RefusedStart("execlp", file)) return -1;
  va_list rest;
  va_start(rest, argument);
  const std::vector<char*> arguments = ListedArguments(argument, rest);
  va_end(rest);
  // Goes through this file's execvp, so that a late arm is still seen.
  return execvp(file, arguments.data());
}

int execle(const char* path, const char* argument, ...) noexcept {
  if (RefusedStart("execle", path)) return -1;
  va_list rest;
  va_start(rest, argument);
  const std::vector<char*> arguments = ListedArguments(argument, rest);
  // The environment comes after the null that ends the argument list. It can be read here because
  // ListedArguments advanced `rest`.
  char* const* environment = va_arg(rest, char* const*);
  va_end(rest);
  return execve(path, arguments.data(), environment);
}

int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]) {
  static const auto real =
      Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                   char* const[], char* const[])>("posix_spawn");
  // Returns the error number, as posix_spawn does, and leaves `child` untouched.
  return RefusedStart("posix_spawn", path) ? EACCES
                                           : real(child, path, actions, attributes, arguments, environment);
}

int posix_spawnp(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]) {
  static const auto real =
      Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                   char* const[], char* const[])>("posix_spawnp");
  // `file` is recorded as given, before any search of PATH.
  return RefusedStart("posix_spawnp", file) ? EACCES
                                            : real(child, file, actions, attributes, arguments, environment);
}

int system(const char* command) {
  static const auto real = Real<int (*)(const char*)>("system");
  // The command text is recorded whole, so system("touch /x/ran-system") reads "system: touch
  // /x/ran-system".
  return RefusedStart("system", command) ? -1 : real(command);
}

FILE* popen(const char* command, const char* mode) {
  static const auto real = Real<FILE* (*)(const char*, const char*)>("popen");
  // A refused popen returns null, as a failed popen does.
  return RefusedStart("popen", command) ? nullptr : real(command, mode);
}

}  // extern "C"
