#include "classes/file/cpackfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "classes/file/codefiles.h"
#include "classes/file/cpackindexreader.h"
#include "classes/file/gamepaths.h"
#include "classes/file/writtenfiles.h"
#include "classes/serialize/cserializer.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"

namespace velmora {

std::string CPackFile::s_defaultPackName = "root.pfs";
const std::string CPackFile::s_packExtension = ".pfs";
std::unordered_map<std::string, CPackFile::EntryTable> CPackFile::s_packs;
std::unordered_set<std::string> CPackFile::s_missingNames;
std::unordered_set<std::string> CPackFile::s_writtenPacks;

namespace {

// Reads smaller than this go through the entry's read-ahead buffer.
constexpr uint32_t kReadAheadSize = 8192;

std::string JoinComponents(const std::vector<std::string>& components, size_t from, size_t to) {
  std::string joined;
  for (size_t i = from; i < to; ++i) {
    if (i > from) joined += '\\';
    joined += components[i];
  }
  return joined;
}

// The folder names and the file name of a path, split at each "\\" that is a character
// of its own in the game's character set. (Shift_JIS rules alone would let a UTF-8
// character that ends in 0x81..0x9F or 0xE0..0xFC hide the "\\" after it.)
std::vector<std::string> SplitFolders(const std::string& path) {
  std::vector<std::string> components;
  const char* rest = path.c_str();
  for (;;) {
    std::string component;
    const char* separator = FindChar(rest, '\\', platform::GetGameCharsetKind(), &component);
    components.push_back(component);
    if (!*separator) return components;
    rest = separator + 1;
  }
}

const CPackFile::CHeader* FindEntry(const std::string& archive, const std::string& entryName) {
  auto pack = CPackFile::s_packs.find(archive);
  if (pack == CPackFile::s_packs.end()) return nullptr;
  auto entry = pack->second.find(entryName);
  return entry == pack->second.end() ? nullptr : &entry->second;
}

}  // namespace

void ClearFileCaches() {
  CPackFile::s_packs.clear();
  CPackFile::s_missingNames.clear();
  CPackFile::s_writtenPacks.clear();
  ForgetArchiveStreams();
  platform::ForgetFolderListings();
  ForgetResolvedFolders();
}

void CPackFile::CHeader::Save(CSerializer& into) const {
  into.Write(packPath, 0);
  into.Write(offset, 0);
  into.Write(size, 0);
}

void CPackFile::CHeader::Load(CSerializer& from) {
  from.Read(packPath, 0);
  from.Read(offset, 0);
  from.Read(size, 0);
}

CPackFile::~CPackFile() = default;

CFile* CPackFile::Clone(bool copyState) {
  CPackFile* clone = new CPackFile();
  clone->SetPurpose(purpose_);
  if (copyState) CopyStateInto(*clone);
  return clone;
}

void CPackFile::CopyStateInto(CPackFile& clone) {
  if (!IsOpen()) return;
  if (archive_) {
    clone.archive_ = archive_;
    clone.entry_ = entry_;
    clone.position_ = position_;
    clone.SetPath(GetPath());
    return;
  }
  int32_t position = CFile::Tell();
  const std::string& file = entry_.packPath.empty() ? GetPath() : entry_.packPath;
  if (clone.CFile::Open(file.c_str())) return;
  clone.SetPath(GetPath());
  clone.entry_ = entry_;
  if (position > 0) clone.CFile::Seek(position, SEEK_SET);
}

bool CPackFile::Open(const char* name) {
  if (IsOpen()) Close();
  passedOverWritten_ = false;
  if (!name) return true;
  std::string converted = name;
  bool hasSeparator = false;
  for (char& c : converted) {
    if (c == '/') c = '\\';
    if (c == '\\') hasSeparator = true;
  }

  // Code asks the record by the name before it opens a file, so that it never reads
  // what a writer made, and again of the file it opened, which may have taken the
  // name's place since.
  if (purpose_ == Purpose::kCode && IsWrittenFile(converted)) {
    passedOverWritten_ = true;
  } else if (!CFile::Open(converted.c_str())) {
    if (purpose_ == Purpose::kData || !IsWritten()) {
      int32_t size = CFile::GetSize();
      entry_ = CHeader(0, size < 0 ? 0 : size);
      return false;
    }
    CFile::Close();
    passedOverWritten_ = true;
  }

  const auto open = [this, &converted](const CHeader& entry, bool written) {
    return !OpenEntry(converted, entry, written);
  };
  if (ForEachArchiveEntry(converted, hasSeparator, false, open)) return false;
  if (purpose_ == Purpose::kCode) {
    // Code never comes from an archive a writer made: one that holds the name counts
    // as passed over, and so does one on the name's way that was never read, which
    // code does not read to tell.
    if (ForEachArchiveEntry(converted, hasSeparator, true, [](const CHeader&, bool) { return true; }) ||
        (hasSeparator && WrittenArchiveOnTheWay(converted)))
      passedOverWritten_ = true;
    return true;
  }
  // Data does, after every archive that no writer made.
  if (ForEachArchiveEntry(converted, hasSeparator, true, open)) return false;
  if (hasSeparator) s_missingNames.insert(converted);
  return true;
}

bool CPackFile::ForEachArchiveEntry(const std::string& name, bool hasSeparator, bool written,
                                    const std::function<bool(const CHeader&, bool)>& take) {
  if (!LoadPack(s_defaultPackName.c_str()) &&
      s_writtenPacks.count(s_defaultPackName) == (written ? 1u : 0u)) {
    if (const CHeader* entry = FindEntry(s_defaultPackName, name); entry && take(*entry, written))
      return true;
  }
  if (!hasSeparator || s_missingNames.count(name)) return false;

  std::vector<std::string> components = SplitFolders(name);
  // Archives already loaded are searched before any new archive is read.
  for (bool load : {false, true}) {
    for (size_t k = 1; k <= components.size(); ++k) {
      std::string prefix = JoinComponents(components, 0, k);
      std::string rest = JoinComponents(components, k, components.size());
      const CHeader* entry = FindInFolderArchive(prefix, rest, load, written);
      if (entry && take(*entry, written)) return true;
    }
  }
  return false;
}

const CPackFile::CHeader* CPackFile::FindInFolderArchive(const std::string& prefix, const std::string& rest,
                                                         bool load, bool written) {
  // The bare name before the name with ".pfs", each only when it is of the kind asked
  // for: a bare name a download took never hides the game's own ".pfs".
  for (const std::string& archive : {prefix, prefix + s_packExtension}) {
    const bool known = s_packs.count(archive) != 0;
    if (!known && load && (written ? purpose_ == Purpose::kCode : IsWrittenFile(archive))) {
      // An archive a writer made is never read for code, nor among the archives it did
      // not make: it is read only when data asks for what those do not hold.
      continue;
    }
    const bool loaded = load ? !LoadPack(archive.c_str()) : known;
    if (loaded && s_writtenPacks.count(archive) == (written ? 1u : 0u)) return FindEntry(archive, rest);
  }
  return nullptr;
}

bool CPackFile::WrittenArchiveOnTheWay(const std::string& name) {
  const std::vector<std::string> components = SplitFolders(name);
  for (size_t k = 1; k < components.size(); ++k) {
    const std::string prefix = JoinComponents(components, 0, k);
    for (const std::string& archive : {prefix, prefix + s_packExtension})
      if (!s_packs.count(archive) && IsWrittenFile(archive)) return true;
  }
  return false;
}

bool CPackFile::OpenEntry(const std::string& name, const CHeader& entry, bool written) {
  // The archive was readable when it was loaded; if it cannot be opened now, the
  // entry is reported missing rather than left current without a file. An entry
  // before the file's start cannot be read either.
  if (entry.offset < 0) return true;
  std::shared_ptr<CArchiveStream> archive = OpenArchiveStream(entry.packPath);
  if (!archive) return true;
  // The tables are the process's, read maybe long before: a file a writer put in the
  // archive's place since counts for what it is now. Code asks the record at every open.
  if (!written && (archive->IsWritten() || (purpose_ == Purpose::kCode && archive->IsWrittenNow()))) {
    passedOverWritten_ = true;
    return true;
  }
  archive_ = std::move(archive);
  entry_ = entry;
  position_ = entry_.offset;
  bufferLength_ = 0;
  SetPath(name);
  return false;
}

uint32_t CPackFile::ReadEntry(void* buffer, uint32_t count) {
  const int32_t at = Tell();
  if (at < 0 || !buffer) return 0;
  count = std::min(count, static_cast<uint32_t>(entry_.size - at));
  const int64_t entryEnd = int64_t{entry_.offset} + entry_.size;
  char* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(bufferLength_);
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, bufferEnd - position_));
      std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), n);
      done += static_cast<uint32_t>(n);
      position_ += static_cast<int64_t>(n);
      continue;
    }
    const uint32_t rest = count - done;
    if (rest >= kReadAheadSize) {
      const uint32_t n = archive_->ReadAt(position_, out + done, rest);
      position_ += n;
      return done + n;
    }
    buffer_.resize(kReadAheadSize);
    bufferStart_ = position_;
    bufferLength_ =
        archive_->ReadAt(position_, buffer_.data(),
                         static_cast<uint32_t>(std::min<int64_t>(kReadAheadSize, entryEnd - position_)));
    if (bufferLength_ == 0) break;
  }
  return done;
}

uint32_t CPackFile::Read(void* buffer, uint32_t count) {
  if (archive_) return ReadEntry(buffer, count);
  int32_t position = Tell();
  if (position < 0) return 0;
  uint32_t left = static_cast<uint32_t>(entry_.size - position);
  return CFile::Read(buffer, count < left ? count : left);
}

int32_t CPackFile::Seek(int32_t offset, int32_t origin) {
  if (!IsOpen()) return -1;
  int64_t target;
  switch (origin) {
    case SEEK_SET:
      target = int64_t{entry_.offset} + offset;
      break;
    case SEEK_END:
      target = int64_t{entry_.offset} + entry_.size + offset;
      break;
    case SEEK_CUR: {
      const int64_t current = archive_ ? position_ : CFile::Tell();
      if (current < 0) return -1;
      target = int64_t{current} + offset;
      if (target < entry_.offset || target > int64_t{entry_.offset} + entry_.size) return -1;
      break;
    }
    default:
      return -1;
  }
  if (target < 0 || target > std::numeric_limits<int32_t>::max()) return -1;
  if (archive_) {
    position_ = target;
    return 0;
  }
  return CFile::Seek(static_cast<int32_t>(target), SEEK_SET);
}

int32_t CPackFile::Tell() {
  const int64_t position = archive_ ? position_ : CFile::Tell();
  if (position < 0 || position < entry_.offset) return -1;
  int64_t relative = int64_t{position} - entry_.offset;
  return relative > entry_.size ? -1 : static_cast<int32_t>(relative);
}

int32_t CPackFile::GetSize() {
  return IsOpen() ? entry_.size : -1;
}

int32_t CPackFile::Close() {
  if (!IsOpen()) return -1;
  entry_ = CHeader();
  if (archive_) {
    archive_.reset();
    position_ = 0;
    bufferLength_ = 0;
    SetPath(std::string());
    return 0;
  }
  return CFile::Close();
}

std::string CPackFile::GetPackPath() {
  return entry_.packPath;
}

bool CPackFile::GetEntryNames(const char* archiveName, std::list<std::string>& names) {
  if (LoadPack(archiveName)) return true;
  names.clear();
  auto pack = s_packs.find(archiveName);
  if (pack == s_packs.end()) return false;
  for (const auto& entry : pack->second) names.push_back(entry.first);
  return false;
}

std::vector<int> CPackFile::FindPartNumbers(const std::string& archive) {
  // One listing of the folder rather than a probe of every number. Names are
  // matched ignoring ASCII case, as opening them does.
  std::string path = archive;
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::vector<std::string> components = SplitFolders(path);
  const std::string folder = JoinComponents(components, 0, components.size() - 1);
  const std::string prefix = ToLower(components.back()) + ".";
  std::vector<int> numbers;
  for (const std::string& name : platform::ListDirectory(folder)) {
    if (name.size() != prefix.size() + 3) continue;
    const std::string lowered = ToLower(name);
    if (lowered.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = lowered.c_str() + prefix.size();
    if (!std::all_of(digits, digits + 3, [](char c) { return c >= '0' && c <= '9'; })) continue;
    numbers.push_back((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

bool CPackFile::LoadPack(const char* name) {
  return LoadPack(name, false);
}

bool CPackFile::LoadPack(const char* name, bool isPart) {
  if (!name) return true;
  std::string archive = name;
  if (s_packs.count(archive)) return false;
  // A file of its own, so that loading an archive never disturbs this object's entry.
  CFile file;
  if (file.Open(archive.c_str())) return true;
  // From here on the archive counts as loaded, whatever its content turns out to be.
  EntryTable& table = s_packs[archive];
  const bool written = file.IsWritten();
  if (written) s_writtenPacks.insert(archive);
  if (CPackIndexReader(file, archive).Read(table)) return true;

  if (!isPart) {
    // The names that reach an archive the game shipped are code from now on.
    if (!written) LearnArchiveName(archive);
    // Later parts replace earlier entries of the same name; a missing number does not
    // end the scan. A part a writer made never joins.
    for (int number : FindPartNumbers(archive)) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, ".%03d", number);
      std::string part = archive + suffix;
      // Nor is it read: the record is asked by the name first.
      if (IsWrittenFile(part) || LoadPack(part.c_str(), true) || s_writtenPacks.count(part)) continue;
      for (const auto& entry : s_packs[part]) s_packs[archive][entry.first] = entry.second;
    }
  }
  return false;
}

}  // namespace velmora
