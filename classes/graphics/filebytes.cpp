/*
 * Reads image files into memory from their current position, refusing a rest past
 * MAX_IMAGE_FILE_BYTES before allocating.
 */
#include "classes/graphics/filebytes.h"

#include <algorithm>
#include <new>

namespace velmora {

bool ReadRestOfFile(CFile* file, std::vector<uint8_t>& bytes) {
  if (!file) return true;
  const int32_t position = file->Tell();
  const int32_t size = file->GetSize();
  // Checked before the cast: the count is then between 0 and 1 GiB and fits uint32_t.
  if (position < 0 || size < position || size - position > MAX_IMAGE_FILE_BYTES) return true;
  const uint32_t count = static_cast<uint32_t>(size - position);
  try {
    bytes.resize(count);
  } catch (const std::bad_alloc&) {
    return true;
  }
  // An empty rest succeeds with an empty vector and no read.
  return count > 0 && file->Read(bytes.data(), count) != count;
}

bool FileStartsWith(CFile* file, const char* signature, uint32_t size) {
  std::vector<char> head(size);
  return file && file->Read(head.data(), size) == size && std::equal(head.begin(), head.end(), signature);
}

}  // namespace velmora
