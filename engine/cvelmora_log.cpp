// The log for script authors: errors, warnings, Lua failures and the block trace.
#include <cstdarg>
#include <cstdio>

#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/console/console.h"

namespace velmora {

void CVelmora::Log(int level, const char* format, ...) {
  if (debugMode == 0 || level > debugLevel) return;
  // Indented by call depth, so that a macro's messages stand under its caller's.
  std::string line(callStack.size() * 2, ' ');
  const std::string gameFormat = platform::Utf8ToGameText(format);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(logBuffer.data(), logBuffer.size(), gameFormat.c_str(), arguments);
  va_end(arguments);
  line += logBuffer.data();
  line += '\n';
  if (debugMode == 1) {
    platform::WriteConsole(line);
  } else if (debugMode == 2) {
    // Sent by the frame update once the debugger channel is open.
    pendingDebuggerLog.Append(line);
  }
}

}  // namespace velmora
