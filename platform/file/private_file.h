// Small files that belong to the user alone (a secret key): stands in for a file the
// Windows user profile keeps private.
//
// Offers reading such a file and making it once, readable and writable by its owner
// only (mode 0600), in folders made for the owner only (0700). Paths are Linux paths
// (UTF-8), not game names: these files live in the user's data folder, never in a game.
// Does not: change the mode of a file or folder that is already there, or replace a
// file that exists.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::platform {

enum class PrivateFileRead { kRead, kMissing, kFailed };

// Reads the regular file at `path` when it holds exactly `size` bytes; kMissing when
// nothing has the name, kFailed for anything else (another size, a folder, no right).
PrivateFileRead ReadPrivateFile(const std::string& path, size_t size, std::string& bytes);

enum class PrivateFileMade { kMade, kExists, kFailed };

// Makes the file at `path` with `bytes`, only where nothing has that name yet: the bytes
// reach the disk in a temporary file of the same folder, which is then linked in place,
// so that no reader sees a part of it and, when two processes make it at once, both go
// on with the one that was linked first (kExists for the other). The missing folders
// on the way are made too.
PrivateFileMade MakePrivateFile(const std::string& path, const std::string& bytes);

}  // namespace velmora::platform
