// A recursive lock that knows its owner: the thread that entered it may enter again
// (each entry counted) and must leave as often; a leave by any other thread, or
// beyond the entries, does nothing. The movie presenter and the game thread share a
// surface through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmora {

class CCriticalSection {
 public:
  // Enters on construction and leaves on destruction, remembering where it was taken
  // (for a look in the debugger at a lock that is held too long).
  class CScopedLock {
   public:
    CScopedLock(CCriticalSection& section, const char* file, int32_t line, const char* function);
    ~CScopedLock();
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    const char* GetFile() const { return file_; }
    int32_t GetLine() const { return line_; }
    const char* GetFunction() const { return function_; }

   private:
    CCriticalSection& section_;
    const char* file_;
    int32_t line_;
    const char* function_;
  };

  CCriticalSection() = default;
  // Gives the lock up when the destroying thread still holds it.
  virtual ~CCriticalSection();
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter();
  void Leave();
  // The owning thread (a default id for none) and its entries.
  std::thread::id GetOwner() const { return owner_.load(); }
  int32_t GetCount() const { return count_.load(); }

 private:
  std::mutex section_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<int32_t> count_{0};
};

}  // namespace velmora
