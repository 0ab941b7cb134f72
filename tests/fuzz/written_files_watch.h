// What the slot-save watch judges of the files that the engine's writers touch, told by
// the interposer (open_interposer.h), which sees every open for writing, rename and
// removal, and every open to read, rather than by the engine's own record of what its
// writers made, whose faults it is there to catch:
// - no file made or changed while the input ran is opened afterwards as code: as a
//   script, Lua, an archive or a part of one, the game's settings, a native library or
//   the program, by the watch's own rule of what such names are (CodeNames below);
// - no file that the game folder held before the first input (what the game shipped;
//   the save folder is the player's) is removed, renamed, renamed over or opened for
//   writing, unless a write of the input made it before.
// The watch's own writes (the slot file) count as writes too: none of them is code.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/open_interposer.h"

namespace velmora::fuzz {

// The names that the engine opens as code, as the watch tells them: by extension
// (".iet", ".lua", ".pfs", ".so" and its versions, ".dll"), "tag.ini" and "system.ini",
// the numbered parts of an archive ("<archive>.000" to ".999"), the program and its
// movie module, and the bare name of each archive that the game shipped ("scenario" for
// scenario.pfs) with its numbered parts. ASCII case is ignored, and trailing dots and
// spaces, as the engine's lookup drops them.
class CodeNames {
 public:
  // Learns the archives of `shippedFiles` (real paths).
  explicit CodeNames(const std::set<std::string>& shippedFiles);
  bool IsCode(const std::string& realPath) const;

 private:
  bool IsArchive(const std::string& lowerPath) const;
  std::set<std::string> bareArchives_;
};

class WrittenFilesWatch {
 public:
  // Notes what `gameFolder` (a real path) holds now, but for its `saveFolder`.
  WrittenFilesWatch(const std::string& gameFolder, const std::string& saveFolder);
  ~WrittenFilesWatch();
  WrittenFilesWatch(const WrittenFilesWatch&) = delete;
  WrittenFilesWatch& operator=(const WrittenFilesWatch&) = delete;

  // Before an input: nothing is written yet, and the file events are heard from now on.
  void BeginInput();
  // After it: the first property broken, "" when none.
  Finding EndInput();

 private:
  void Heard(FileEvent event, const std::string& path);
  std::string Shown(const std::string& path) const;

  std::string gameFolder_;
  std::set<std::string> shipped_;
  CodeNames code_;
  // Heard under the interposer's lock, one event at a time, and read once it is gone.
  std::set<std::string> written_;
  Finding finding_;
};

}  // namespace velmora::fuzz
