/*
 * Judges writes by the name and by who chose it. JudgeFileWrite refuses the record of written
 * files and code to every namer, and only for a name a "$" expression chose does it go on to test
 * the player's data and existing files that no writer made. Each test reaches the name through
 * ReachFile and works on native paths. The save folder is read from the settings at each test, and
 * the player's key path is held in one static string.
 */
#include "classes/file/filewrites.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/file/codefiles.h"
#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"
#include "platform/file/shared_journal.h"

namespace velmora {
namespace {

// A function-local static, so the key path exists before anything sets it; empty means no key is
// checked.
std::string& PlayerKeyPath() {
  static std::string path;
  return path;
}

// Takes the last path part, lowers ASCII letters and trims trailing dots and spaces:
// "/s/SaveG.DAT. " gives "saveg.dat".
std::string LoweredFileNameOf(const std::string& nativePath) {
  const size_t slash = nativePath.rfind('/');
  std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Trailing dots and spaces name the same file to a Windows lookup.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

// The save folder as the system resolves it.
std::string ResolvedSaveFolder() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  std::string folder = settings->GetString("SaveDataPath");
  if (folder.empty()) folder = settings->GetString("GameDataPath");
  if (folder.empty()) folder = platform::GetCurrentDirectory();
  return platform::ResolveNativePath(folder);
}

bool IsPlayerDataPath(const std::string& nativePath, const std::string& saveFolder) {
  if (nativePath.empty()) return false;
  const std::string& key = PlayerKeyPath();
  if (!key.empty() && nativePath == platform::ResolveLinuxPath(key)) return true;
  const std::string name = LoweredFileNameOf(nativePath);
  if (name != "saveg.dat" && name != "system.dat") return false;
  const size_t slash = nativePath.rfind('/');
  // A file right under the root has the folder "/", which only a save folder of "/" matches.
  const std::string folder = slash == 0 ? std::string("/") : nativePath.substr(0, slash);
  return !saveFolder.empty() && folder == saveFolder;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  // Strictly below: the folder itself does not count, and "/s/ab" is not inside "/s/a", since the
  // next byte must be "/".
  if (path.size() <= folder.size() || folder.empty()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A file of the save folder (or a folder in it) that begins as a save: what the save
// writers make, of this build or an earlier one, never code.
bool IsSlotSave(const std::string& nativePath) {
  if (!IsInsideFolder(nativePath, ResolvedSaveFolder())) return false;
  std::string head;
  // Only a file inside the save folder is opened to read its signature; a failed read counts as no
  // slot save.
  return platform::ReadFileHead(platform::FromNativePath(nativePath), sizeof platform::kSaveFileSignature,
                                &head) &&
         platform::BeginsAsASave(head);
}

}  // namespace

bool IsUnwrittenFile(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  // A name that reaches nothing yet is never refused as shipped, so new files may be made.
  if (!platform::PathExists(reached.entry)) return false;
  return !CWrittenFiles::Instance().IsRecorded(reached.entry) && !IsSlotSave(reached.entry);
}

bool IsPlayerDataFile(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  const std::string saveFolder = ResolvedSaveFolder();
  // Both the entry and the target that ReachFile gives are tested.
  return IsPlayerDataPath(reached.entry, saveFolder) || IsPlayerDataPath(reached.target, saveFolder);
}

FileWriteRefusal JudgeFileWrite(const std::string& name, FileNamer namer) {
  if (IsRecordFileName(name)) return FileWriteRefusal::kRecord;
  if (IsCodeFile(name)) return FileWriteRefusal::kCode;
  if (namer != FileNamer::kExpression) return FileWriteRefusal::kNone;
  if (IsPlayerDataFile(name)) return FileWriteRefusal::kPlayerData;
  if (IsUnwrittenFile(name)) return FileWriteRefusal::kShipped;
  return FileWriteRefusal::kNone;
}

void SetPlayerKeyPath(const std::string& nativePath) {
  PlayerKeyPath() = nativePath;
}

}  // namespace velmora
