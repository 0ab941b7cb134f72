// The bytes of a tagged-field archive that `write` fills.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "classes/serialize/cserializer.h"

namespace velmora::test {

inline std::vector<uint8_t> ArchiveBytes(const std::function<void(CSerializer&)>& write) {
  CSerializer writer;
  write(writer);
  const CBinaryStream::CMemoryInfo* data = writer.GetData();
  return data ? std::vector<uint8_t>(data->data, data->data + data->size) : std::vector<uint8_t>();
}

}  // namespace velmora::test
