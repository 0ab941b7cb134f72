/*
 * Converts each log line to UTF-8, then hands it to an installed sink or writes it to stdout and
 * flushes.
 */
#include "platform/console/console.h"

#include <cstdio>

#include "platform/charset/charset.h"

namespace velmora::platform {
namespace {

ConsoleSink* g_sink = nullptr;

}  // namespace

void WriteConsole(const std::string& gameText) {
  // Converting before the sink check means sinks also receive UTF-8.
  const std::string utf8 = GameTextToUtf8(gameText);
  if (g_sink) {
    g_sink->Write(utf8);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void SetConsoleSink(ConsoleSink* sink) {
  g_sink = sink;
}

}  // namespace velmora::platform
