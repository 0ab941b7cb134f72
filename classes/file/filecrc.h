// The CRC-32 of a plain file (the CRC of zlib and PNG), for scripts that check their
// data files. The pack archives are not consulted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Reads the file named in the engine's form through `CFile` in chunks of one
// megabyte. True, leaving `crc` alone, when the file cannot be opened or lies outside
// the game folder and the save folder (IsInsideGameOrSaveFolder); a read error
// ends the reading, and the checksum covers the bytes read until then. `countRead`,
// when given, is told the bytes of each chunk before it is summed: a file's size is
// not the script's to know, and false from it ends the reading (true, `crc` alone).
bool FileCrc32(const std::string& name, uint32_t& crc,
               const std::function<bool(uint64_t bytes)>& countRead = nullptr);

}  // namespace velmora
