/*
 * Decides whether bytes fetched for a save file name form a file this engine would read under that
 * name: size limit, header, matching kind, and then a trial read of the archive.
 */
#include "engine/savedata/downloadedsave.h"

#include "classes/serialize/cserializer.h"
#include "engine/savedata/carchivecheck.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/globaldata.h"
#include "engine/savedata/stagedgamestate.h"

namespace velmora {

// Every other name, autosave.dat included, is read as a slot save.
char SaveKindOfName(const std::string& name) {
  if (name == "saveg.dat") return 'G';
  if (name == "system.dat") return 'X';
  return 'S';
}

bool IsSaveFileFor(const std::string& name, const uint8_t* data, size_t size) {
  if (size > CSaveData::kMaxFileSize) return false;
  CSaveFileHeader header;
  if (header.Parse(data, size) || header.kind != SaveKindOfName(name)) return false;
  const uint8_t* archive = data + CSaveFileHeader::kSize;
  // Parse succeeded, so size is at least kSize and this subtraction cannot wrap.
  const uint32_t archiveSize = static_cast<uint32_t>(size - CSaveFileHeader::kSize);
  // 'G' and 'X' files go through the game-wide data check; only slot saves reach the staged read
  // below.
  if (header.kind != 'S') return !IsGlobalDataDamaged(header.kind, archive, archiveSize);
  CArchiveCheck check;
  if (check.Open(archive, archiveSize)) return false;
  // Read as a load reads it, apart from the running game.
  CSerializer from;
  from.SetData(archive, archiveSize);
  CStagedGameState staged;
  // Anything short of a whole staged read refuses the file.
  return StageGameState(from, nullptr, staged) == StagedRead::kWhole;
}

}  // namespace velmora
