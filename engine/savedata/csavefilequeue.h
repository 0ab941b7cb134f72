// Save files finished on a thread of their own: the bytes are gathered and the
// temporary file made on the game thread, and the rest (the write, the sync to the
// disk that a crash-safe save needs, the rename) happens beside the game, so that a
// save made as the game goes (the automatic save at a click wait, the game-wide files)
// costs the frame no disk wait. Every file still reaches the disk whole before it
// replaces the old one, in the order the game asked for them.
//
// Until a queued file is in place, its newest bytes are what the game reads for it
// (Find), and whatever else looks into the save folder first waits for every queued
// file (WaitForAll), so that nothing sees the old file after the game saved.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

class CReplacingFile;

class CSaveFileQueue {
 public:
  CSaveFileQueue() = default;
  // Puts every queued file in place first.
  ~CSaveFileQueue();
  CSaveFileQueue(const CSaveFileQueue&) = delete;
  CSaveFileQueue& operator=(const CSaveFileQueue&) = delete;

  // Finishes `file` (opened, nothing written yet) with `bytes`. `path` is the file's
  // absolute native path, which Find and WaitFor name it by; `name` is the save
  // file's own name, as failures are told.
  void Push(const std::string& path, const std::string& name, std::unique_ptr<CReplacingFile> file,
            std::vector<uint8_t> bytes);
  // The bytes of the newest queued write of `path` that is not in place yet; false
  // when there is none.
  bool Find(const std::string& path, std::vector<uint8_t>& bytes) const;
  // Returns once no write of `path` is queued or under way.
  void WaitFor(const std::string& path);
  // The names of the files that could not be written since the last call, in order.
  std::vector<std::string> TakeFailures();

  // Returns once every file that any queue of the process took is in place.
  static void WaitForAll();

 private:
  struct Job;

  void Run();
  bool Has(const std::string& path) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> jobs_;  // the front one is being written
  std::vector<std::string> failures_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velmora
