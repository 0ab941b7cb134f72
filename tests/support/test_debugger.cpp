/*
 * Implements TestDebugger over a CProcessCommunication server that stores each request and replies
 * with zero bytes. Every use of the server, whether from Poll, the polling thread or Requests,
 * holds mutex_, so updates and reads never overlap.
 */
#include "tests/support/test_debugger.h"

#include <algorithm>

namespace velmora::test {

class TestDebugger::Server : public CProcessCommunication {
 public:
  Server(const std::string& name, uint32_t size) : CProcessCommunication(name.c_str(), size) {}
  std::vector<std::string> requests;

 protected:
  void OnRequest(char* data, uint32_t* length) override {
    requests.emplace_back(data, *length);
    *length = 0;
  }
};

// lock_ is declared before server_, so the lock is taken before the channel opens and released
// only after the server is destroyed.
TestDebugger::TestDebugger(uint32_t blockSize, const std::string& name)
    : lock_(name), server_(std::make_unique<Server>(name, blockSize)) {}

TestDebugger::~TestDebugger() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Set under the mutex and joined before members go, so the thread never touches a destroyed
    // server.
    stop_ = true;
  }
  if (thread_.joinable()) thread_.join();
}

bool TestDebugger::IsUsable() const {
  return server_->IsUsable();
}

void TestDebugger::Poll() {
  std::lock_guard<std::mutex> guard(mutex_);
  server_->Update();
}

void TestDebugger::StartPolling() {
  thread_ = std::thread([this] {
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stop_) return;
        server_->Update();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

std::vector<std::string> TestDebugger::Requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return server_->requests;
}

// Does no polling itself; it sees requests only if StartPolling or Poll calls answer them.
bool TestDebugger::WaitFor(const std::string& message, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<std::string> requests = Requests();
    if (std::find(requests.begin(), requests.end(), message) != requests.end()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace velmora::test
