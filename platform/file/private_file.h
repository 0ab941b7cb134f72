// Small files that belong to the user alone (a secret key): stands in for a file the
// Windows user profile keeps private.
//
// Offers reading such a file and making it once, readable and writable by its owner
// only (mode 0600), in folders made for the owner only (0700). Paths are Linux paths
// (UTF-8), not game names: these files live in the user's data folder, never in a game.
// Such a file is used only while it stays private: a file or folder that others may
// read or change is refused, with the command that mends it.
// Does not: change the mode of a file or folder that is already there, or replace a
// file that exists.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::platform {

enum class PrivateFileRead { kRead, kMissing, kFailed, kNotPrivate, kWrongSize };

// Why a file is not its user's alone, as ssh judges a private key: the file must be a
// regular file (not a link) owned by the effective user with no permission for group
// or others, and its folder a folder of that user that no one else may write in. The
// folders above it are not judged.
struct PrivacyProblem {
  enum class Kind {
    kNone,
    kFileNotRegular,    // a link, a folder, a device
    kFileOtherOwner,    // another user's file
    kFileOpenToOthers,  // group or others have some permission
    kFolderNotFolder,   // the folder is a link or no folder
    kFolderOtherOwner,
    kFolderWritableByOthers,
  };
  Kind kind = Kind::kNone;
  // The command that makes it private, for the user's shell (paths quoted).
  std::string fix;
};

// Reads the regular file at `path` when it holds exactly `size` bytes and is private
// (see PrivacyProblem); kMissing when nothing has the name, kNotPrivate (with `problem`
// filled in, when given) when the file or its folder is not the user's alone,
// kWrongSize when it is private but holds another number of bytes (none included),
// kFailed for anything else (no right to read it).
PrivateFileRead ReadPrivateFile(const std::string& path, size_t size, std::string& bytes,
                                PrivacyProblem* problem = nullptr);

enum class PrivateFileMade { kMade, kExists, kFailed, kNotPrivate };

// Makes the file at `path` with `bytes`, only where nothing has that name yet: the bytes
// reach the disk in a temporary file of the same folder, which is then linked in place,
// so that no reader sees a part of it and, when two processes make it at once, both go
// on with the one that was linked first (kExists for the other). The missing folders
// on the way are made too. A folder that is there but not private (PrivacyProblem)
// takes no file: kNotPrivate, with `problem` filled in when given.
PrivateFileMade MakePrivateFile(const std::string& path, const std::string& bytes,
                                PrivacyProblem* problem = nullptr);

// A path as one word of the user's shell, for the commands that the log gives.
std::string ShellQuoted(const std::string& path);

}  // namespace velmora::platform
