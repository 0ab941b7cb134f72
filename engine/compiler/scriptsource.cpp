#include "engine/compiler/scriptsource.h"

#include <cstdint>

#include "classes/file/cvelmorapackfile.h"
#include "classes/file/gamepaths.h"
#include "classes/file/writtencodenotes.h"
#include "engine/savedata/csavefileheader.h"

namespace velmora {
namespace {

// Reads `name` as code; true on failure, with `passedOver` set when a file a writer made
// was passed over on the way.
bool ReadCode(const std::string& name, std::string& bytes, bool& passedOver) {
  bytes.clear();
  CVelmoraPackFile file;
  file.SetPurpose(CPackFile::Purpose::kCode);
  if (file.Open(name.c_str())) {
    passedOver = passedOver || file.PassedOverWrittenFile();
    return true;
  }
  int32_t size = file.GetSize();
  if (size <= 0) return false;
  bytes.resize(static_cast<size_t>(size));
  bytes.resize(file.Read(&bytes[0], static_cast<uint32_t>(size)));
  return false;
}

}  // namespace

bool ReadScriptSource(const std::string& name, std::string& bytes) {
  bool passedOver = false;
  if (!ReadCode(name, bytes, passedOver)) return false;
  if (passedOver) NoteWrittenCodeRefused(name);
  return true;
}

ScriptLookup FindScriptSource(std::string& name, std::string& text) {
  bool refused = false;
  bool passedOver = false;
  for (const std::string& candidate : {name, name + ".iet"}) {
    if (!IsGameScriptName(candidate)) {
      refused = true;
      continue;
    }
    if (ReadCode(candidate, text, passedOver)) continue;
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
  if (refused) return ScriptLookup::kRefused;
  // Only files a writer made answer to the name: the game has no such script.
  if (passedOver) NoteWrittenCodeRefused(name);
  return ScriptLookup::kMissing;
}

}  // namespace velmora
