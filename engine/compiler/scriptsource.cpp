#include "engine/compiler/scriptsource.h"

#include <cstdint>

#include "classes/file/cvelmorapackfile.h"
#include "classes/file/gamepaths.h"
#include "engine/savedata/csavefileheader.h"

namespace velmora {

bool ReadScriptSource(const std::string& name, std::string& bytes) {
  bytes.clear();
  CVelmoraPackFile file;
  if (file.Open(name.c_str())) return true;
  int32_t size = file.GetSize();
  if (size <= 0) return false;
  bytes.resize(static_cast<size_t>(size));
  bytes.resize(file.Read(&bytes[0], static_cast<uint32_t>(size)));
  return false;
}

ScriptLookup FindScriptSource(std::string& name, std::string& text) {
  bool refused = false;
  for (const std::string& candidate : {name, name + ".iet"}) {
    if (!IsGameScriptName(candidate)) {
      refused = true;
      continue;
    }
    if (ReadScriptSource(candidate, text)) continue;
    // With saves kept in the game folder, a save file (one a server or another player
    // handed over, say) lies among the scripts.
    CSaveFileHeader header;
    if (!header.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
      text.clear();
      refused = true;
      continue;
    }
    name = candidate;
    return ScriptLookup::kFound;
  }
  return refused ? ScriptLookup::kRefused : ScriptLookup::kMissing;
}

}  // namespace velmora
