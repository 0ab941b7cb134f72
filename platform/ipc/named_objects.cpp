#include "platform/ipc/named_objects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velmora::platform {
namespace {

// NAME_MAX less the "sem." that the C library puts before a semaphore's name.
constexpr size_t kLongestPosixName = 251;
constexpr mode_t kOwnerOnly = 0600;

// Where the C library keeps the named semaphore `posixName`: a file of the shared-
// memory folder, which only its owner (or the superuser) may remove.
std::string SemaphoreFile(const std::string& posixName) {
  return "/dev/shm/sem." + posixName.substr(1);
}

// True when the file at `path` is a regular file of this user; `st` tells what it is.
bool IsOwnFile(const std::string& path, struct stat& st) {
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

bool IsPlainNameByte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '-' || byte == '.';
}

}  // namespace

std::string ObjectPosixName(const std::string& name) {
  if (name.empty()) return std::string();
  std::string posix = "/velmora." + std::to_string(geteuid()) + ".";
  for (unsigned char byte : name) {
    if (IsPlainNameByte(byte)) {
      posix += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
      posix += escaped;
    }
  }
  if (posix.size() - 1 > kLongestPosixName) return std::string();
  return posix;
}

SharedMemory::~SharedMemory() {
  Close();
}

bool SharedMemory::Create(const std::string& name, uint32_t size) {
  Close();
  const std::string posix = ObjectPosixName(name);
  if (posix.empty() || size == 0) return true;
  // A block left by a creator that ended without closing it is replaced; another
  // user's block cannot be removed, and then O_EXCL fails.
  shm_unlink(posix.c_str());
  const int descriptor = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (descriptor < 0) return true;
  if (ftruncate(descriptor, static_cast<off_t>(size)) != 0 || Map(descriptor, size)) {
    close(descriptor);
    shm_unlink(posix.c_str());
    return true;
  }
  close(descriptor);
  createdName_ = posix;
  return false;
}

bool SharedMemory::Open(const std::string& name) {
  Close();
  const std::string posix = ObjectPosixName(name);
  if (posix.empty()) return true;
  const int descriptor = shm_open(posix.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (descriptor < 0) return true;
  struct stat st;
  const bool usable = fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= UINT32_MAX;
  const bool failed = !usable || Map(descriptor, static_cast<uint32_t>(st.st_size));
  close(descriptor);
  return failed;
}

bool SharedMemory::Map(int descriptor, uint32_t size) {
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (view == MAP_FAILED) return true;
  data_ = static_cast<uint8_t*>(view);
  size_ = size;
  return false;
}

void SharedMemory::Close() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  if (!createdName_.empty()) shm_unlink(createdName_.c_str());
  createdName_.clear();
}

NamedEvent::~NamedEvent() {
  Close();
}

bool NamedEvent::Create(const std::string& name) {
  Close();
  const std::string posix = ObjectPosixName(name);
  if (posix.empty()) return true;
  sem_unlink(posix.c_str());
  sem_t* semaphore = sem_open(posix.c_str(), O_CREAT | O_EXCL, kOwnerOnly, 0);
  if (semaphore == SEM_FAILED) return true;
  semaphore_ = semaphore;
  createdName_ = posix;
  return false;
}

bool NamedEvent::Open(const std::string& name) {
  Close();
  const std::string posix = ObjectPosixName(name);
  if (posix.empty()) return true;
  // Another user who made the event first could set it or take its signals, as one
  // who made a block of shared memory first could read it: such an event is refused.
  // The file is this user's before and after the open, the same file: no one else can
  // have put another in its place meanwhile.
  const std::string file = SemaphoreFile(posix);
  struct stat before;
  if (!IsOwnFile(file, before)) return true;
  sem_t* semaphore = sem_open(posix.c_str(), 0);
  if (semaphore == SEM_FAILED) return true;
  struct stat after;
  if (!IsOwnFile(file, after) || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
    sem_close(semaphore);
    return true;
  }
  semaphore_ = semaphore;
  return false;
}

void NamedEvent::Close() {
  if (semaphore_) sem_close(static_cast<sem_t*>(semaphore_));
  semaphore_ = nullptr;
  if (!createdName_.empty()) sem_unlink(createdName_.c_str());
  createdName_.clear();
}

void NamedEvent::Set() {
  if (!semaphore_) return;
  // An event is signalled or not: a count above 1 would let one set wake two tests.
  sem_t* semaphore = static_cast<sem_t*>(semaphore_);
  int count = 0;
  if (sem_getvalue(semaphore, &count) == 0 && count > 0) return;
  sem_post(semaphore);
}

bool NamedEvent::TestAndReset() {
  if (!semaphore_) return false;
  while (sem_trywait(static_cast<sem_t*>(semaphore_)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace velmora::platform
