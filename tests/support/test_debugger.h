// The external debugger's side of the debugger channel, for tests: the server of the
// channel, recording every request (the engine's log messages) and answering each
// with an empty reply.
//
// The engine always opens the channel "Velmora_Debug". Every test that opens it, as
// server or client, first takes the lock of that name (ScopedTestLock), so that such
// tests take turns across the test programs and test runs of one user; a TestDebugger
// takes it itself.
//
// Polled by the test (Poll) or by a thread of its own (StartPolling), for the engine
// program running in another process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classes/ipc/cprocesscommunication.h"
#include "tests/support/test_lock.h"

namespace velmora::test {

class TestDebugger {
 public:
  explicit TestDebugger(uint32_t blockSize = 65536, const std::string& name = "Velmora_Debug");
  ~TestDebugger();
  TestDebugger(const TestDebugger&) = delete;
  TestDebugger& operator=(const TestDebugger&) = delete;

  bool IsUsable() const;
  // One poll of the channel, answering a waiting request.
  void Poll();
  // Polls every millisecond on a thread until the object goes away.
  void StartPolling();
  // The requests received so far, each with all of its bytes.
  std::vector<std::string> Requests() const;
  // Waits (polling on a thread) until a request equals `message`; false after
  // `timeout`.
  bool WaitFor(const std::string& message,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  class Server;

  ScopedTestLock lock_;
  std::unique_ptr<Server> server_;
  mutable std::mutex mutex_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace velmora::test
