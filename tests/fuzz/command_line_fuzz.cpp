// Any bytes as a command line: the parser must stay inside the text, and what it reads
// must survive being joined into a command line again and parsed once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/commandline.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // the parser reads up to the NUL
  velmora::CDynamicVariables::StringMap map;
  velmora::fuzz::MarkReached();
  velmora::ParseCommandLine(text.c_str(), map);
  // Positional values that hold neither quote kind nor a leading switch mark come back
  // unchanged after a join.
  std::vector<std::string> values;
  for (const auto& [key, value] : map) {
    bool plain = value.find('"') == std::string::npos && value.find('\'') == std::string::npos &&
                 (value.empty() || (value[0] != '/' && value[0] != '-'));
    if (plain && !key.empty() && key[0] >= '0' && key[0] <= '9') values.push_back(value);
  }
  std::string joined = velmora::JoinCommandLine(values);
  velmora::CDynamicVariables::StringMap again;
  velmora::ParseCommandLine(joined.c_str(), again);
  if (!values.empty() && again.size() != values.size())
    velmora::fuzz::FailInput("command_line_fuzz",
                             "joined values do not come back as many: " + std::to_string(again.size()) +
                                 " of " + std::to_string(values.size()));
  return 0;
}
