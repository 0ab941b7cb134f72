// Any bytes as INI text: the parser must stay inside the text and answer every getter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/ini/cini.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // the parser reads up to the NUL
  velmora::CIni ini;
  velmora::fuzz::MarkReached();
  ini.Parse(text.c_str());
  for (const auto& [section, keys] : ini.GetSections()) {
    for (const auto& [key, value] : keys) {
      ini.GetInt(section.c_str(), key.c_str(), 1);
      ini.GetBool(section.c_str(), key.c_str(), true);
    }
  }
  return 0;
}
