// Drives a CHttpSocket request to its end for the HTTP client tests: flushes until the
// request is out, then receives until the response is complete or a call fails, with
// a generous outer limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "classes/socket/chttpsocket.h"

namespace velmora::test {

struct HttpOutcome {
  bool failed = false;
  bool timedOut = false;
  int32_t position = 0;
  int32_t code = 0;
  int32_t status = 0;
  bool gotBuffer = false;
  std::string body;
  int length = 0;
  // Receive calls made after the whole response had arrived.
  int calls = 0;
};

// Sends `socket`'s queued request. With `settle`, waits that long after sending before
// the first receive, so that the whole response has arrived and the calls can be
// counted.
inline HttpOutcome FinishRequest(CHttpSocket& socket,
                                 std::chrono::milliseconds settle = std::chrono::milliseconds(0)) {
  HttpOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto failed = [&] {
    outcome.failed = true;
    outcome.position = socket.GetErrorPosition();
    outcome.code = socket.GetErrorCode();
    return outcome;
  };
  while (socket.GetSendingSize() != 0) {
    if (socket.Flush()) return failed();
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (settle.count() > 0) std::this_thread::sleep_for(settle);
  for (;;) {
    char* data = nullptr;
    int length = 0;
    ++outcome.calls;
    if (socket.Receive(&data, &length)) {
      delete[] data;
      return failed();
    }
    if (socket.Delivered()) {
      outcome.status = socket.GetStatusCode();
      outcome.gotBuffer = data != nullptr;
      if (data) {
        outcome.body.assign(data, static_cast<size_t>(length));
        if (data[length] != '\0') outcome.body += "<no terminating NUL>";
      }
      outcome.length = length;
      delete[] data;
      return outcome;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      return outcome;
    }
    if (settle.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace velmora::test
