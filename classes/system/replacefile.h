// Writing a whole file so that it is never seen half-written: the bytes go to a
// temporary file beside it (the name with ".tmp" added), which reaches the disk and is
// then renamed over the old file. A crash or a full disk leaves the old file as it was.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Writes `size` bytes as the file `path` (engine form), creating the missing folders.
// True on failure; the old file, if any, is then untouched and no temporary remains.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size);

}  // namespace velmora
