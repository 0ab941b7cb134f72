// The bytes an archive holds, for tests that compare, damage or read them again.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/stream/cbinarystream.h"

namespace velmora::test {

// The archive's bytes as a vector, empty for a null archive.
inline std::vector<uint8_t> ArchiveBytes(const CBinaryStream::CMemoryInfo* archive) {
  if (!archive) return {};
  return std::vector<uint8_t>(archive->data, archive->data + archive->size);
}

}  // namespace velmora::test
