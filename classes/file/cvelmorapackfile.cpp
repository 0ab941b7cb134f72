#include "classes/file/cvelmorapackfile.h"

#include <string>

#include "classes/file/gamepaths.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

bool IsFolderSeparator(char c) {
  return c == '\\' || c == '/';
}

// True when the name alone keeps it in the current folder (the game folder, or the
// save folder while the engine works there): relative, no drive or other colon, and
// no ".." at all. Nearly every name a game uses is of this kind; only the others pay
// for the full look at the folders. A double-byte character whose trailing byte is
// "\" may make a ".." appear here that is none: that costs the full look, nothing more.
bool StaysInCurrentFolderByName(const char* name) {
  if (!*name || IsFolderSeparator(*name)) return false;
  for (const char* p = name; *p; ++p) {
    if (*p == ':') return false;
    if (p[0] == '.' && p[1] == '.' && (p == name || IsFolderSeparator(p[-1])) &&
        (!p[2] || IsFolderSeparator(p[2])))
      return false;
  }
  return true;
}

}  // namespace

CVelmoraPackFile::~CVelmoraPackFile() = default;

CFile* CVelmoraPackFile::Clone(bool copyState) {
  CVelmoraPackFile* clone = new CVelmoraPackFile();
  clone->SetPurpose(GetPurpose());
  if (copyState) CopyStateInto(*clone);
  return clone;
}

bool CVelmoraPackFile::Open(const char* name) {
  if (IsOpen()) Close();
  if (!name || (!StaysInCurrentFolderByName(name) && !IsInsideGameOrSaveFolder(name))) return true;
  if (CPackFile::Open(name)) return true;
  // The name stays inside, but a plain file found under it may lie behind a link that
  // leads elsewhere. Only a plain file costs the system's resolution, and it is the
  // resolution of what was really opened.
  if (!GetPackPath().empty()) return false;
  const std::string opened = platform::GetOpenFilePath(GetStream());
  if (opened.empty() ? IsInsideGameOrSaveFolder(GetPath()) : IsResolvedPathInsideGameOrSaveFolder(opened))
    return false;
  Close();
  return true;
}

bool CVelmoraPackFile::LoadPack(const char* name, bool isPart) {
  if (!name) return true;
  const std::string archive = name;
  const bool loadedBefore = s_packs.count(archive) != 0;
  const bool failed = CPackFile::LoadPack(name, isPart);
  // An archive is looked at once, when it is first taken in (even one whose index
  // turned out damaged: what could be read of it stays).
  if (loadedBefore || !s_packs.count(archive)) return failed;
  const std::string& defaultPack = s_defaultPackName;
  const bool isDefault = archive == defaultPack || (isPart && archive.size() == defaultPack.size() + 4 &&
                                                    archive.compare(0, defaultPack.size(), defaultPack) == 0);
  if (isDefault || IsInsideGameOrSaveFolder(archive)) return failed;
  // Forgotten again: a later name that leads here tries again and is refused again.
  s_packs.erase(archive);
  s_writtenPacks.erase(archive);
  return true;
}

}  // namespace velmora
