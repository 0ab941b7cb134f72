// Opening a document or an address with its associated program: stands in for the
// shell's "open" verb.
//
// Offers: starts xdg-open (posix_spawnp, found along PATH) with the target as its only
// argument, from an argument vector and never through a shell, so no character of the
// target is interpreted. It does not wait for the program: a helper thread reaps the
// child when it ends, so no zombie is left. A target that begins with "-" is passed
// as "./-..." so that it cannot be read as an option. Tests may put a recorder in
// place of the real opener.
// Does not: tell whether a program was found for the target (xdg-open decides that
// after we return), or take a working folder or a show mode.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  // True when the opener could not be started.
  virtual bool Open(const std::string& target) = 0;
};

// Opens `target`, a URL or a Linux path (UTF-8). True when xdg-open could not be
// started.
bool OpenWithAssociatedProgram(const std::string& target);

// Replaces the real opener (nullptr puts it back). The caller keeps it alive.
void SetShellOpener(ShellOpener* opener);

// Records the targets instead of opening them, for the lifetime of the object.
class ScopedRecordingShellOpener : public ShellOpener {
 public:
  ScopedRecordingShellOpener() { SetShellOpener(this); }
  ~ScopedRecordingShellOpener() override { SetShellOpener(nullptr); }
  bool Open(const std::string& target) override {
    targets.push_back(target);
    return false;
  }
  std::vector<std::string> targets;
};

}  // namespace velmora::platform
