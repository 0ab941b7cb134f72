// Reading an image file whole into memory, for the decoders that work on bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/file/cfile.h"

namespace velmora {

// The largest image file read into memory.
constexpr int64_t MAX_IMAGE_FILE_BYTES = int64_t{1} << 30;

// Reads from the current position to the end of the file. True on failure (no file,
// a size that cannot be told, a file too large, a short read).
bool ReadRestOfFile(CFile* file, std::vector<uint8_t>& bytes);

// Whether the file, from its current position, starts with the `size` bytes.
bool FileStartsWith(CFile* file, const char* signature, uint32_t size);

}  // namespace velmora
