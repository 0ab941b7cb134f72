// A file's first bytes, by which its kind is told: the signature of its format, or the
// save files' (platform::kSaveFileSignature), through any file kind (a plain file or
// an entry of a pack archive).
#pragma once

#include <cstdint>
#include <string>

#include "classes/file/cfile.h"

namespace velmora {

// Up to `size` of the first bytes of `file`, read from its start whatever its position
// (which is left after them): fewer for a shorter file, none when it cannot be read.
std::string ReadFileHead(CFile& file, uint32_t size);

// True when `file` begins as a save file does.
bool BeginsAsASave(CFile& file);

}  // namespace velmora
