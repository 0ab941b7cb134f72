// Files that must stay as they are while a fuzz target's input runs (a game's script,
// picture and program, which a save written over them would change): noted once,
// compared after each input by size, contents, identity and the times of change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::fuzz {

class FileCanaries {
 public:
  // Notes the files `names` (relative to `folder`) as they are now.
  FileCanaries(const std::filesystem::path& folder, const std::vector<std::string>& names);

  // The name of the first file that differs from its note, "" when none does.
  std::string FirstChanged() const;

 private:
  struct Note {
    std::string name;
    bool present = false;
    uint64_t size = 0;
    uint64_t identity = 0;
    int64_t modified = 0;  // nanoseconds, of the contents
    int64_t changed = 0;   // nanoseconds, of the contents or the name
    uint64_t hash = 0;
    bool operator==(const Note& other) const;
  };
  Note Take(const std::string& name) const;

  std::filesystem::path folder_;
  std::vector<Note> notes_;
};

}  // namespace velmora::fuzz
