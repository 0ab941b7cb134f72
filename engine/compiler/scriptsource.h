// Reads a whole game file, found as a plain file or inside the pack archives, for
// the compiler: script texts and "tag.ini".
#pragma once

#include <string>

namespace velmora {

// True when the file cannot be opened; `bytes` is then left empty.
bool ReadScriptSource(const std::string& name, std::string& bytes);

}  // namespace velmora
