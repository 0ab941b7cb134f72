#include "tests/support/peak_growth.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velmora::test {
namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
int64_t StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    int64_t kib = 0;
    value >> kib;
    return kib;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

// Makes the peak the memory held now ("5": reset the peak resident set size).
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  if (!clear) throw std::runtime_error("cannot reset the peak through /proc/self/clear_refs");
}

}  // namespace

int64_t PeakGrowthKiB(const std::function<void()>& work) {
  ResetPeak();
  const int64_t start = StatusKiB("VmRSS");
  work();
  return StatusKiB("VmHWM") - start;
}

}  // namespace velmora::test
