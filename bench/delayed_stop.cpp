/*
 * Sends SIGTERM from a background thread after a delay and notes when it did; a hidden window,
 * kept for the program's life, lets the engine hear that signal through window events, and
 * DiscardStopRequest drains them between cases.
 */
#include "bench/delayed_stop.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/window/window_system.h"

namespace velmora::bench {

DelayedStop::DelayedStop(std::chrono::milliseconds after)
    : thread_([this, after] {
        std::this_thread::sleep_for(after);
        sent_ = std::chrono::steady_clock::now();
        kill(getpid(), SIGTERM);
      }) {}

DelayedStop::~DelayedStop() {
  if (thread_.joinable()) thread_.join();
}

double DelayedStop::MillisecondsBefore(std::chrono::steady_clock::time_point returned) {
  // Joining first makes sent_, written on the thread before kill, safe to read here.
  thread_.join();
  const double heard = std::chrono::duration<double, std::milli>(returned - sent_).count();
  // A case that returned before the signal gives a negative span, reported as 0.
  return heard > 0 ? heard : 0;
}

namespace {

// The hidden window, made on the first use and closed at the program's end.
class StopWindow {
 public:
  StopWindow() {
    // The 0 keeps any video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::SetGlCapableWindows(false);
    if (!platform::RegisterWindowClass("VelmoraStopBench", platform::DefaultWindowProcedure, nullptr))
      window_ = platform::CreateNativeWindow("VelmoraStopBench", "", 0, 0, 0, 16, 16, nullptr, nullptr);
  }
  ~StopWindow() {
    if (window_) platform::ShutdownWindowSystem();
  }
  bool Made() const { return window_ != nullptr; }

 private:
  platform::WindowHandle window_ = nullptr;
};

}  // namespace

bool HearStopRequests() {
  // Built on the first call only; its destructor at program exit shuts the window system down.
  static const StopWindow window;
  return window.Made();
}

void DiscardStopRequest() {
  platform::ReadWindowEvents();
  platform::DiscardPendingMessages();
}

}  // namespace velmora::bench
