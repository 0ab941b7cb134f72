// Requests to end the program from outside (SIGINT, SIGTERM: an interrupt, the session
// or a service manager) are counted by a signal handler of our own in place of SDL's,
// so that code running long inside one frame can see one waiting before the event pump
// turns it into close messages, and can see those close messages too when it has read
// the window system's events itself.
#include <signal.h>

#include <atomic>
#include <cstdint>

#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {
namespace {

constexpr int kCloseSignals[] = {SIGINT, SIGTERM};

std::atomic<uint32_t> g_requests{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the signal handler must not take a lock");
// Read and written by the thread that reads the queue only.
uint32_t g_handled = 0;
struct sigaction g_previous[2];
bool g_installed = false;

void CountRequest(int) {
  g_requests.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace detail {

void InstallCloseRequestHandlers() {
  if (g_installed) return;
  g_installed = true;
  for (size_t i = 0; i < 2; ++i) {
    struct sigaction& previous = g_previous[i];
    sigaction(kCloseSignals[i], nullptr, &previous);
    // A signal that whoever started the program ignores (nohup, a background job) stays
    // ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = CountRequest;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that blocks (an open or a read that waits on something
    // outside the program) returns, and the load it serves fails, so that the request
    // is honoured instead of waiting with it.
    action.sa_flags = 0;
    sigaction(kCloseSignals[i], &action, nullptr);
  }
}

void RemoveCloseRequestHandlers() {
  if (!g_installed) return;
  g_installed = false;
  for (size_t i = 0; i < 2; ++i) sigaction(kCloseSignals[i], &g_previous[i], nullptr);
}

bool TakeCloseRequest() {
  const uint32_t requests = g_requests.load(std::memory_order_relaxed);
  if (requests == g_handled) return false;
  g_handled = requests;
  return true;
}

}  // namespace detail

bool IsCloseRequestPending() {
  if (g_requests.load(std::memory_order_relaxed) != g_handled) return true;
  // Asked before every block a script runs: found once, and an empty queue looked at no
  // further.
  static const detail::WindowSystemState& state = detail::State();
  if (state.quitPosted) return true;
  if (state.queue.empty()) return false;
  for (const Message& message : state.queue) {
    if (message.message == WM_CLOSE || message.message == WM_DESTROY) return true;
    if (message.message == WM_SYSKEYDOWN && message.wParam == static_cast<uintptr_t>(VK_F4)) return true;
  }
  return false;
}

void ReadWindowEvents() {
  detail::PumpEvents();
}

}  // namespace velmora::platform
