#include "engine/compiler/scriptsource.h"

#include <cstdint>

#include "classes/file/cfile.h"

namespace velmora {

bool ReadScriptSource(const std::string& name, std::string& bytes) {
  bytes.clear();
  CFile file;
  if (file.Open(name.c_str())) return true;
  int32_t size = file.GetSize();
  if (size < 0) return true;
  bytes.resize(static_cast<size_t>(size));
  uint32_t got = size ? file.Read(&bytes[0], static_cast<uint32_t>(size)) : 0;
  bytes.resize(got);
  return false;
}

}  // namespace velmora
