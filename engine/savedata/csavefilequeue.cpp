#include "engine/savedata/csavefilequeue.h"

#include "classes/system/replacefile.h"

namespace velmora {
namespace {

// The files that every queue of the process has taken and not yet put in place.
struct Outstanding {
  std::mutex mutex;
  std::condition_variable done;
  size_t count = 0;
};

Outstanding& AllQueues() {
  static Outstanding outstanding;
  return outstanding;
}

}  // namespace

struct CSaveFileQueue::Job {
  std::string path;
  std::string name;
  std::unique_ptr<CReplacingFile> file;
  std::vector<uint8_t> bytes;
};

CSaveFileQueue::~CSaveFileQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CSaveFileQueue::Push(const std::string& path, const std::string& name,
                          std::unique_ptr<CReplacingFile> file, std::vector<uint8_t> bytes) {
  auto job = std::make_shared<Job>(Job{path, name, std::move(file), std::move(bytes)});
  {
    std::lock_guard<std::mutex> lock(AllQueues().mutex);
    ++AllQueues().count;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // Most games never save as they go: no thread waits in them for nothing.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

bool CSaveFileQueue::Find(const std::string& path, std::vector<uint8_t>& bytes) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job) {
    if ((*job)->path != path) continue;
    bytes = (*job)->bytes;
    return true;
  }
  return false;
}

void CSaveFileQueue::WaitFor(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this, &path] { return !Has(path); });
}

std::vector<std::string> CSaveFileQueue::TakeFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> failures;
  failures.swap(failures_);
  return failures;
}

void CSaveFileQueue::WaitForAll() {
  Outstanding& all = AllQueues();
  std::unique_lock<std::mutex> lock(all.mutex);
  all.done.wait(lock, [&all] { return all.count == 0; });
}

bool CSaveFileQueue::Has(const std::string& path) const {
  for (const auto& job : jobs_)
    if (job->path == path) return true;
  return false;
}

void CSaveFileQueue::Run() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // A queue that stops still writes what it took.
      if (jobs_.empty()) return;
      job = jobs_.front();
    }
    // The bytes stay in the queue while they are written: Find still hands them out.
    const bool failed = job->file->Write(job->bytes.data(), job->bytes.size()) || job->file->Commit();
    job->file.reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.pop_front();
      if (failed) failures_.push_back(job->name);
    }
    changed_.notify_all();
    {
      std::lock_guard<std::mutex> lock(AllQueues().mutex);
      --AllQueues().count;
    }
    AllQueues().done.notify_all();
  }
}

}  // namespace velmora
