// Debugger output: stands in for OutputDebugStringA, through which a program hands
// short texts to a debugger that watches it (and that nobody sees otherwise).
//
// Offers one call that passes a text on. On Linux a debugger is a process tracing this
// one (gdb, strace, a debugger started on the program): while one is attached the
// text goes to the standard error, where it sees it; without one it goes nowhere.
// Tests may put a sink in place of the debugger.
// Does not: buffer, add line breaks, convert the text or tell whether anyone read it.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

class DebugOutputSink {
 public:
  virtual ~DebugOutputSink() = default;
  virtual void Write(const std::string& text) = 0;
};

void WriteDebugOutput(const std::string& text);

// Replaces the debugger (nullptr puts it back). The caller keeps it alive.
void SetDebugOutputSink(DebugOutputSink* sink);

// Records every text instead of passing it on, for the lifetime of the object.
class ScopedDebugOutputRecorder : public DebugOutputSink {
 public:
  ScopedDebugOutputRecorder() { SetDebugOutputSink(this); }
  ~ScopedDebugOutputRecorder() override { SetDebugOutputSink(nullptr); }
  void Write(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

}  // namespace velmora::platform
