// A file found either loose under the game folder or as an entry of a pack archive
// (".pfs"). Once open, reads, seeks, positions and the size are relative to the entry,
// so a loader cannot tell an entry from a plain file.
//
// Archive indexes are read once per process and kept in the tables below; names that
// were searched for in vain are remembered so that folder archives are not searched
// again for them. ClearFileCaches forgets both. The engine only reads archives.
//
// What the engine's writers made (writtenfiles.h) is never opened as code, whatever name
// reaches it: an open for code passes over a loose file, an archive or an archive entry
// whose file a writer made to the lookup's next candidate, and fails as a missing file
// does when none is left. It asks the record by the name before it opens a loose file,
// a folder archive or a part, so that what a writer made is not even read, and again
// of the file it opened. For data, a loose file keeps its place before the archives,
// but an archive a writer made is searched only after every archive that it did not
// make, and a part a writer made never joins an archive.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classes/file/carchivestream.h"
#include "classes/file/cfile.h"
#include "classes/serialize/iserializable.h"

namespace velmora {

class CPackFile : public CFile {
 public:
  // Where an entry's bytes lie: the archive file that holds them (as it was given to
  // LoadPack; "" for a plain file), the position of the first byte in that file, and
  // the length.
  class CHeader : public ISerializable {
   public:
    CHeader() = default;
    CHeader(int32_t offset, int32_t size) : offset(offset), size(size) {}
    CHeader(const std::string& packPath, int32_t offset, int32_t size)
        : packPath(packPath), offset(offset), size(size) {}
    CHeader(const CHeader&) = default;
    CHeader& operator=(const CHeader&) = default;
    ~CHeader() override = default;

    // packPath, offset and size, in this order, each a positional field.
    void Save(CSerializer& into) const override;
    void Load(CSerializer& from) override;

    std::string packPath;
    int32_t offset = 0;
    int32_t size = 0;
  };

  using EntryTable = std::unordered_map<std::string, CHeader>;

  // What an open is for: code (scripts, Lua, the settings files) never comes from a file
  // a writer made.
  enum class Purpose { kData, kCode };

  CPackFile() = default;
  ~CPackFile() override;

  CFile* Clone(bool copyState) override;
  // Tries the name as a plain file, then as an entry of the default archive, then as
  // an entry of an archive named after one of its folders. "/" counts as "\". True on
  // failure.
  bool Open(const char* name) override;
  // At most the bytes left in the entry; 0 while the position lies outside it.
  uint32_t Read(void* buffer, uint32_t count) override;
  // Origins 0 and 2 count from the entry's start and end. A relative move must stay
  // within the entry; one that would leave it moves nothing and fails (-1).
  int32_t Seek(int32_t offset, int32_t origin) override;
  // The position within the entry; -1 when it lies outside the entry.
  int32_t Tell() override;
  // The entry's size; -1 when nothing is open.
  int32_t GetSize() override;
  int32_t Close() override;
  bool IsOpen() const override { return archive_ != nullptr || CFile::IsOpen(); }

  // The archive that holds the current entry; "" for a plain file.
  virtual std::string GetPackPath();
  // What the following opens are for (data until set).
  void SetPurpose(Purpose purpose) { purpose_ = purpose; }
  Purpose GetPurpose() const { return purpose_; }
  // After an open for code that failed: whether it passed over a file a writer made.
  bool PassedOverWrittenFile() const { return passedOverWritten_; }
  // Replaces `names` by every entry name of the archive. True (list untouched) when
  // the archive cannot be loaded.
  virtual bool GetEntryNames(const char* archiveName, std::list<std::string>& names);
  // Reads the archive's index into s_packs unless it is there already; an archive
  // that is not itself a part also takes in its numbered parts (".000" to ".999").
  // True on failure. This object's own file and entry stay as they were.
  virtual bool LoadPack(const char* name, bool isPart);
  virtual bool LoadPack(const char* name);

  // Start-up names the default archive before the first file is opened.
  static std::string s_defaultPackName;
  static const std::string s_packExtension;
  // Every archive whose file could be opened, by the name it was loaded under, with
  // whatever entries could be read from it.
  static std::unordered_map<std::string, EntryTable> s_packs;
  // Names ("\" form) that no archive held.
  static std::unordered_set<std::string> s_missingNames;
  // The archives of s_packs whose file a writer made, as they were loaded.
  static std::unordered_set<std::string> s_writtenPacks;

 protected:
  // Puts this file's open entry, at its current position, into `clone` through a
  // stream of the clone's own (the copyState half of Clone for every pack kind).
  void CopyStateInto(CPackFile& clone);

 private:
  // Opens `entry` of an archive and makes it current under `name`. An archive file a
  // writer made is refused unless `written` allows it. True on failure.
  bool OpenEntry(const std::string& name, const CHeader& entry, bool written);
  // Hands `take` each entry that stands for `name` ("\\" form) in the default archive
  // and the folder archives, in the lookup's order, of the archives whose files a
  // writer made (`written`) or of the others, until it returns true; true then.
  bool ForEachArchiveEntry(const std::string& name, bool hasSeparator, bool written,
                           const std::function<bool(const CHeader&, bool)>& take);
  // Read of an archive entry, through a buffer so that small reads cost no system
  // call each.
  uint32_t ReadEntry(void* buffer, uint32_t count);
  // The numbers of the parts of `archive` that its folder holds, in ascending order.
  static std::vector<int> FindPartNumbers(const std::string& archive);
  // The entry called `rest` in the archive `prefix` or else `prefix` + ".pfs", of the two
  // the first whose file a writer made (`written`) or did not; with `load`, archives not
  // loaded yet are loaded first.
  const CHeader* FindInFolderArchive(const std::string& prefix, const std::string& rest, bool load,
                                     bool written);
  // Whether a folder on the way of `name` ("\\" form) names an archive, bare or with
  // ".pfs", that was never read and whose file a writer made.
  static bool WrittenArchiveOnTheWay(const std::string& name);

  CHeader entry_;
  Purpose purpose_ = Purpose::kData;
  bool passedOverWritten_ = false;
  // For an archive entry: the archive file, and the position from the archive file's
  // start (entry_.offset at the entry's first byte).
  std::shared_ptr<CArchiveStream> archive_;
  int64_t position_ = 0;
  // Bytes of the archive file from bufferStart_ on, read ahead for small reads.
  std::vector<char> buffer_;
  int64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
};

// Forgets every loaded archive and every missing name; open files keep their entry.
void ClearFileCaches();

}  // namespace velmora
