#include "engine/compiler/scriptsource.h"

#include <cstdint>

#include "classes/file/cvelmorapackfile.h"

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

}  // namespace velmora
