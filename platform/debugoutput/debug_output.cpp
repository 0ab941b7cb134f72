#include "platform/debugoutput/debug_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::platform {
namespace {

DebugOutputSink* g_sink = nullptr;

// Whether a process traces this one: the "TracerPid:" line of /proc/self/status.
bool IsTraced() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) != 0) continue;
    traced = std::strtol(line + 10, nullptr, 10) != 0;
    break;
  }
  std::fclose(status);
  return traced;
}

}  // namespace

void WriteDebugOutput(const std::string& text) {
  if (g_sink) {
    g_sink->Write(text);
    return;
  }
  if (text.empty() || !IsTraced()) return;
  // Unbuffered and in one piece, so that it lands where the debugger is in its run.
  const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  (void)written;
}

void SetDebugOutputSink(DebugOutputSink* sink) {
  g_sink = sink;
}

}  // namespace velmora::platform
