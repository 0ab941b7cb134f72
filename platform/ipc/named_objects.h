// Named shared memory and named events: stand in for file mapping objects backed by
// the page file and for named auto-reset events, over POSIX shared memory (shm_open,
// mmap) and named semaphores.
//
// Offers: a block of shared memory that one process creates under a name and another
// opens by the same name, mapped whole for as long as it is open; and an event with
// automatic reset that either side sets and either side tests without waiting. Names
// are those a program gives its objects ("Velmora_Debug_map"); each becomes a POSIX
// name of its own (ObjectPosixName).
//
// Objects live in a namespace per user, as named objects live per session: a process
// never meets the objects of another user, and a block or an event that another user
// made under such a name is refused when opened. Objects are created readable and writable by their owner
// only. The creator removes the names when it closes its objects; a creator replaces what a previous creator
// of the same name left behind when it ended without closing them.
//
// Does not: wait for an event with a time-out (every test returns at once), grow or
// shrink a block after it was created, or keep the objects alive once their creator
// closed them (an opener keeps what it has mapped, but the name is gone).
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

// The POSIX name of an object named `name`: "/velmora.<user id>." followed by the name
// with every byte other than a letter, a digit, "_", "-" and "." written as "%" and two
// hexadecimal digits. Empty for the empty name and when the result would pass the
// system's limit of 251 bytes after the "/" (a semaphore's name gets a prefix).
std::string ObjectPosixName(const std::string& name);

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Creates the block `name` of `size` bytes, all 0, and maps it. True on failure
  // (a size of 0, a name that cannot be mapped, a block of another user in the way).
  bool Create(const std::string& name, uint32_t size);
  // Opens and maps the existing block `name` with the size its creator gave it. True
  // on failure: no such block, or it belongs to another user.
  bool Open(const std::string& name);
  // Unmaps the block; the creator also removes its name.
  void Close();

  bool IsOpen() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  bool Map(int descriptor, uint32_t size);

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  std::string createdName_;  // the POSIX name to remove on close; empty when opened
};

class NamedEvent {
 public:
  NamedEvent() = default;
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Creates the event `name`, not signalled. True on failure.
  bool Create(const std::string& name);
  // Opens the existing event `name`. True on failure: no such event, or it belongs to
  // another user.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return semaphore_ != nullptr; }

  // Signals the event; setting it again before a test takes the signal counts once.
  void Set();
  // Tests the event without waiting: true when it was signalled, and then it is not
  // signalled any more (automatic reset).
  bool TestAndReset();

 private:
  void* semaphore_ = nullptr;  // the sem_t, kept opaque to the seam's users
  std::string createdName_;
};

}  // namespace velmora::platform
