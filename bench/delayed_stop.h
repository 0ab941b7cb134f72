// A request to end the program sent while a benchmark's case runs, as the session would
// send one: SIGTERM to the program, some milliseconds into the case, and the time the
// case took to give way to it.
//
// The engine hears a signal as a close of the program's window (CVelmora::CloseRequested
// reads the window system's events): a hidden one stands for it.
#pragma once

#include <chrono>
#include <thread>

namespace velmora::bench {

// Sends SIGTERM to the program `after` from its making, telling when it did.
class DelayedStop {
 public:
  explicit DelayedStop(std::chrono::milliseconds after);
  ~DelayedStop();
  DelayedStop(const DelayedStop&) = delete;
  DelayedStop& operator=(const DelayedStop&) = delete;

  // Waits for the signal; the milliseconds from it to `returned`, 0 when the case
  // returned before it.
  double MillisecondsBefore(std::chrono::steady_clock::time_point returned);

 private:
  std::chrono::steady_clock::time_point sent_;
  std::thread thread_;
};

// Makes, once for the program, the hidden window through which the engine hears a
// signal; false when there is none.
bool HearStopRequests();
// Takes away a request that a case heard, for the next case.
void DiscardStopRequest();

}  // namespace velmora::bench
