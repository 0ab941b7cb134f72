// The log console: stands in for the console window that a GUI program allocates for
// its log (AllocConsole and "CONOUT$").
//
// Offers one call that writes a finished log line. On Linux the process's standard
// output already is that console: there is nothing to allocate, the line becomes UTF-8
// here (it arrives in the game's character set) and is flushed at once, so a log read
// through a pipe shows each line as soon as it is written. Tests may put a sink in
// place of the standard output.
// Does not: open a window of its own, colour text, or read from the console.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // The line as written, in UTF-8, with its line break.
  virtual void Write(const std::string& utf8) = 0;
};

// Writes `gameText` (the game's character set) to the console and flushes it.
void WriteConsole(const std::string& gameText);

// Replaces the standard output (nullptr puts it back). The caller keeps it alive.
void SetConsoleSink(ConsoleSink* sink);

// Records every write instead of printing it, for the lifetime of the object.
class ScopedConsoleRecorder : public ConsoleSink {
 public:
  ScopedConsoleRecorder() { SetConsoleSink(this); }
  ~ScopedConsoleRecorder() override { SetConsoleSink(nullptr); }
  void Write(const std::string& utf8) override { lines.push_back(utf8); }
  std::vector<std::string> lines;
};

}  // namespace velmora::platform
