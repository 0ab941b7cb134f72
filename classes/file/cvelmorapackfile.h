// The file kind the engine creates for game data: a pack file whose clones are again
// of this kind, and that opens nothing outside the game folder and the save folder.
//
// Every read of the game (scripts, system.ini, pictures, masks, rule images, sounds,
// fonts, MJA movies, the `file` tag's copy source) comes through here, with names that
// scripts build from variables and that slot saves bring from elsewhere. A name that
// leads outside the two folders (absolute, "..", a link that leads out) opens nothing,
// as a missing file does; entries of the pack archives stay reachable by their names.
// The engine's own default archive (chosen at start-up, maybe beside the program) is
// not subject to this.
#pragma once

#include "classes/file/cpackfile.h"

namespace velmora {

class CVelmoraPackFile : public CPackFile {
 public:
  CVelmoraPackFile() = default;
  ~CVelmoraPackFile() override;

  CFile* Clone(bool copyState) override;
  // CPackFile::Open for names inside the game or save folder only. True on failure.
  bool Open(const char* name) override;
  // CPackFile::LoadPack; an archive named after a folder of a name must also lie
  // inside the two folders once its links are resolved.
  bool LoadPack(const char* name, bool isPart) override;
  using CPackFile::LoadPack;
};

}  // namespace velmora
