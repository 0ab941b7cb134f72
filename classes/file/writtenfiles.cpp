/*
 * Keeps, for each game folder, a journal of the paths the engine's writers made, and an in-memory
 * copy built by applying its lines in order: "+" enters a path as unset, "=" gives it the device,
 * inode, size and modification time found after writing, and "-" forgets it. Queries and changes
 * take the mutex and open the record for the current game folder when needed. All but GetTrouble
 * first read the lines appended since the last read. When the journal cannot be kept, changes live
 * in memory only.
 */
#include "classes/file/writtenfiles.h"

#include <cinttypes>
#include <cstdlib>
#include <map>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/crypto/hmacsha256.h"
#include "classes/file/codefiles.h"
#include "classes/file/gamepaths.h"
#include "platform/file/native_file.h"
#include "platform/folders/special_folders.h"

namespace velmora {
namespace {

// Every compacted journal starts with this line; Parse rejects it because its second byte is not a
// space, so reading skips it.
constexpr char kHeaderLine[] = "velmora written files 1\n";

// Escaping these bytes means an escaped path holds no space or line break and splits cleanly from
// a line's fields.
bool NeedsEscape(unsigned char byte) {
  return byte <= ' ' || byte == '%' || byte == 0x7F;
}

// Each escaped byte becomes "%" and two uppercase hex digits: "/a b" is written "/a%20b".
std::string Escaped(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(path.size());
  for (unsigned char byte : path) {
    if (NeedsEscape(byte)) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False for a text that Escaped never gives.
bool Unescape(const std::string& text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte != '%') {
      if (NeedsEscape(byte)) return false;
      path += static_cast<char>(byte);
      continue;
    }
    // A "%" needs two more bytes, so "/a%2" fails.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // The two digits give one byte, high half first: "%20" is 2*16+0 = 32, a space.
    path += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return !path.empty() && path[0] == '/';
}

std::string EnteredLine(const std::string& path) {
  return "+ " + Escaped(path) + "\n";
}

std::string IdentityLine(const std::string& path, const FileIdentity& identity) {
  // This is room enough: "= ", two unsigned and two signed numbers of at most 20 characters each,
  // and four spaces come to 86.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "= %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " ",
                identity.device, identity.inode, identity.size, identity.modifiedNanoseconds);
  return numbers + Escaped(path) + "\n";
}

std::string ForgottenLine(const std::string& path) {
  return "- " + Escaped(path) + "\n";
}

// One line of the journal, without its line break.
struct Change {
  enum Kind { kEntered, kIdentity, kForgotten } kind;
  std::string path;
  FileIdentity identity;
};

// Reads the decimal digits up to the next space and moves `at` past that space; an empty field, a
// non-digit or a missing space fails.
bool ParseNumber(const std::string& line, size_t& at, uint64_t& value) {
  const size_t end = line.find(' ', at);
  if (end == std::string::npos || end == at) return false;
  value = 0;
  for (size_t i = at; i < end; ++i) {
    // A value already above (UINT64_MAX - 9) / 10 is refused before one more digit could wrap it.
    if (line[i] < '0' || line[i] > '9' || value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  at = end + 1;
  return true;
}

bool ParseSignedNumber(const std::string& line, size_t& at, int64_t& value) {
  const bool negative = at < line.size() && line[at] == '-';
  if (negative) ++at;
  uint64_t magnitude = 0;
  if (!ParseNumber(line, at, magnitude) || magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool Parse(const std::string& line, Change& change) {
  if (line.size() < 3 || line[1] != ' ') return false;
  size_t at = 2;
  switch (line[0]) {
    case '+':
      change.kind = Change::kEntered;
      break;
    case '-':
      change.kind = Change::kForgotten;
      break;
    case '=':
      change.kind = Change::kIdentity;
      // The fields are device and inode, then size and modification time; the escaped path takes
      // the rest of the line.
      if (!ParseNumber(line, at, change.identity.device) || !ParseNumber(line, at, change.identity.inode) ||
          !ParseSignedNumber(line, at, change.identity.size) ||
          !ParseSignedNumber(line, at, change.identity.modifiedNanoseconds))
        return false;
      break;
    default:
      return false;
  }
  return Unescape(line.substr(at), change.path);
}

// Every line of `text` that ends; the rest stays in `text`.
template <typename Each>
void ForEachLine(std::string& text, Each each) {
  // Only lines ended by a line break are handed over: for "+ /a\n+ /b" the callback sees "+ /a",
  // and "+ /b" stays in text.
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    each(text.substr(start, end - start));
    start = end + 1;
  }
  text.erase(0, start);
}

// The journal as it is worth keeping: one line per path still in the record. A path
// whose file is gone, or holds another file than its writer left, is forgotten; an
// unset one stays while anything has its name.
std::string Compacted(const std::string& journal) {
  // Per path, this holds whether it has an identity and which one; a later line replaces an
  // earlier one, and a "-" line drops the path.
  std::map<std::string, std::pair<bool, FileIdentity>> entries;
  std::string text = journal;
  ForEachLine(text, [&entries](const std::string& line) {
    Change change;
    if (!Parse(line, change)) return;
    if (change.kind == Change::kForgotten) {
      entries.erase(change.path);
    } else {
      entries[change.path] = {change.kind == Change::kIdentity, change.identity};
    }
  });
  std::string compacted = kHeaderLine;
  for (const auto& [path, entry] : entries) {
    if (!entry.first) {
      if (platform::PathExists(path)) compacted += EnteredLine(path);
      continue;
    }
    FileIdentity now;
    if (platform::GetPathIdentity(path, now) && platform::SameFileObject(now, entry.second))
      compacted += IdentityLine(path, entry.second);
  }
  return compacted;
}

bool LiesBelow(const std::string& path, const std::string& folder) {
  // Strictly below: "/s/ab" is not below "/s/a", and a folder is not below itself; every absolute
  // path lies under "/".
  if (path.size() <= folder.size() || folder.empty()) return false;
  if (folder == "/") return path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The path as the record keys it: its folders resolved by the system, its last part as
// given.
std::string KeyOf(const std::string& nativePath) {
  if (nativePath.empty()) return std::string();
  const size_t slash = nativePath.rfind('/');
  const std::string last = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
  // With no slash, or a last part that is empty, "." or "..", there is no file name to keep apart,
  // so the whole path is resolved.
  if (slash == std::string::npos || last.empty() || last == "." || last == "..")
    return platform::ResolveLinuxPath(nativePath);
  const std::string folder =
      platform::ResolveLinuxPath(slash == 0 ? std::string("/") : nativePath.substr(0, slash));
  // A folder the system cannot resolve leaves the path as given.
  if (folder.empty()) return nativePath;
  return (folder == "/" ? std::string() : folder) + "/" + last;
}

std::string RecordsFolder() {
  const std::string data = platform::GetUserDataFolder();
  // Empty when the user data folder is unknown; RecordPath is then empty too, and the record is
  // marked kNoDataFolder.
  return data.empty() ? std::string() : data + "/velmora/written";
}

std::string GameFolderNow() {
  const std::string folder = CDynamicVariables::GetInstance()->GetString("GameDataPath");
  return folder.empty() ? platform::ResolveLinuxPath(".") : platform::ResolveNativePath(folder);
}

std::string Hex(const Sha256Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace

CWrittenFiles& CWrittenFiles::Instance() {
  static CWrittenFiles instance;
  return instance;
}

std::string CWrittenFiles::RecordPath(const std::string& gameFolderNative) {
  const std::string folder = RecordsFolder();
  if (folder.empty()) return std::string();
  // The journal's name is the hex SHA-256 of the game folder's native path, so each game folder
  // path gets its own journal.
  return folder + "/" + Hex(Sha256Of(gameFolderNative.data(), gameFolderNative.size()));
}

// Refuses the records folder itself, anything below it, and any folder it lies below, checked both
// as the key and fully resolved; removing or renaming such a folder would take the records along.
bool CWrittenFiles::IsRecordFile(const std::string& nativePath) {
  const std::string folder = RecordsFolder();
  if (folder.empty() || nativePath.empty()) return false;
  const std::string records = platform::ResolveLinuxPath(folder);
  // As a writer reaches it: the name itself, and the file a link there leads to.
  for (const std::string& path : {KeyOf(nativePath), platform::ResolveLinuxPath(nativePath)}) {
    if (path.empty()) continue;
    if (path == records || LiesBelow(path, records) || LiesBelow(records, path)) return true;
  }
  return false;
}

void CWrittenFiles::Open(const std::string& gameFolderNative) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Asking again for the open folder keeps the state read so far; another folder starts the record
  // anew.
  if (opened_ && gameFolder_ == gameFolderNative) return;
  OpenLocked(gameFolderNative);
}

void CWrittenFiles::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Everything is reset, so the next call opens the record again for the folder that is current
  // then.
  journal_.Close();
  opened_ = false;
  gameFolder_.clear();
  recordPath_.clear();
  trouble_ = Trouble::kNone;
  readUpTo_ = 0;
  unfinishedLine_.clear();
  entries_.clear();
  byInode_.clear();
  unset_.clear();
}

void CWrittenFiles::OpenForGame() {
  Open(GameFolderNow());
}

void CWrittenFiles::EnsureOpen() {
  // Called with the mutex held. It opens only once, even after a failure, because opened_ stays
  // set until Close or an Open of another folder.
  if (!opened_) OpenLocked(GameFolderNow());
}

void CWrittenFiles::OpenLocked(const std::string& gameFolderNative) {
  // All state is cleared first, so a failed open leaves an empty record with only the trouble set.
  journal_.Close();
  entries_.clear();
  byInode_.clear();
  unset_.clear();
  readUpTo_ = 0;
  unfinishedLine_.clear();
  opened_ = true;
  gameFolder_ = gameFolderNative;
  recordPath_ = RecordPath(gameFolderNative);
  trouble_ = Trouble::kNone;
  if (recordPath_.empty()) {
    trouble_ = Trouble::kNoDataFolder;
    return;
  }
  // A record that the game's files lie beside is no record: what lies there is no more
  // the engine's than any file of the game (and is not read).
  const std::string resolved = platform::ResolveLinuxPath(recordPath_);
  const std::string game = platform::ResolveLinuxPath(gameFolderNative);
  // A record path that the system cannot resolve is treated as lying inside the game as well.
  if (resolved.empty() || (!game.empty() && LiesBelow(resolved, game))) {
    trouble_ = Trouble::kInsideGame;
    return;
  }
  // The journal is opened with Compacted handed along; when it is refused, nothing is read and
  // trouble_ tells why.
  switch (journal_.Open(recordPath_, Compacted)) {
    case platform::SharedJournal::Opened::kOpened:
      break;
    case platform::SharedJournal::Opened::kNotPrivate:
      trouble_ = Trouble::kNotPrivate;
      return;
    case platform::SharedJournal::Opened::kFailed:
      trouble_ = Trouble::kCannotWrite;
      return;
  }
  CatchUp();
}

void CWrittenFiles::CatchUp() {
  if (!journal_.IsOpen()) return;
  const int64_t size = journal_.Size();
  if (size <= readUpTo_) return;
  std::string bytes;
  // When ReadFrom returns true, readUpTo_ stays, and the same bytes are asked for at the next
  // call.
  if (journal_.ReadFrom(readUpTo_, bytes)) return;
  readUpTo_ += static_cast<int64_t>(bytes.size());
  unfinishedLine_ += bytes;
  // A last line that lacks its line break waits in unfinishedLine_ until the rest of it is read.
  ForEachLine(unfinishedLine_, [this](const std::string& line) { Apply(line); });
}

void CWrittenFiles::Apply(const std::string& line) {
  Change change;
  if (!Parse(line, change)) return;
  switch (change.kind) {
    case Change::kEntered:
      Enter(change.path);
      break;
    case Change::kIdentity:
      SetIdentity(change.path, change.identity);
      break;
    case Change::kForgotten:
      Forget(change.path);
      break;
  }
}

// Removes the path from entries_ and from the one index that holds it.
void CWrittenFiles::Forget(const std::string& path) {
  auto found = entries_.find(path);
  if (found == entries_.end()) return;
  if (found->second.set) {
    auto range = byInode_.equal_range({found->second.identity.device, found->second.identity.inode});
    for (auto it = range.first; it != range.second; ++it) {
      // Only this path's pairing goes; other names of the same device and inode stay.
      if (it->second == path) {
        byInode_.erase(it);
        break;
      }
    }
  } else {
    unset_.erase(path);
  }
  entries_.erase(found);
}

void CWrittenFiles::Enter(const std::string& path) {
  // Forgetting first takes a set path out of byInode_, so each path is indexed in one place only.
  Forget(path);
  entries_[path] = Entry{};
  unset_.insert(path);
}

void CWrittenFiles::SetIdentity(const std::string& path, const FileIdentity& identity) {
  Forget(path);
  entries_[path] = Entry{true, identity};
  // byInode_ may hold several paths for one device and inode, such as hard links.
  byInode_.emplace(std::make_pair(identity.device, identity.inode), path);
}

bool CWrittenFiles::Record(const std::string& lines, bool toDisk) {
  // Written to the journal only while it is open and nothing is wrong with it.
  if (journal_.IsOpen() && trouble_ == Trouble::kNone) {
    if (!journal_.Append(lines, toDisk)) {
      // Append returned false: CatchUp reads these lines back in journal order and applies them,
      // and false is returned.
      CatchUp();
      return false;
    }
    // From here on this run's changes stay in memory: a journal that a part of a line
    // may end now takes no more.
    trouble_ = Trouble::kCannotWrite;
  }
  // With no journal to keep them, the lines are applied in memory only and true is returned.
  std::string text = lines;
  ForEachLine(text, [this](const std::string& line) { Apply(line); });
  return true;
}

bool CWrittenFiles::IsUnset(const std::string& path) const {
  auto found = entries_.find(path);
  return found != entries_.end() && !found->second.set;
}

bool CWrittenFiles::BeginWrite(const std::string& nativePath, const std::string& temporaryNative) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string path = KeyOf(nativePath);
  const std::string temporary = KeyOf(temporaryNative);
  if (path.empty()) return true;
  // The save folder is known only once the game's settings are read.
  if (trouble_ == Trouble::kNone &&
      IsResolvedPathInsideGameOrSaveFolder(platform::ResolveLinuxPath(recordPath_)))
    trouble_ = Trouble::kInsideGame;
  std::string lines;
  // The target and the temporary file are entered before the write, with toDisk set unlike the
  // later changes; a path that is already unset is not entered twice.
  if (!IsUnset(path)) lines += EnteredLine(path);
  if (!temporary.empty() && !IsUnset(temporary)) lines += EnteredLine(temporary);
  // There is nothing new to enter, so the answer only says whether the record is kept.
  if (lines.empty()) return trouble_ != Trouble::kNone;
  return Record(lines, true);
}

void CWrittenFiles::EndWrite(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string path = KeyOf(nativePath);
  if (path.empty()) return;
  FileIdentity identity;
  // A file found under the path gets an identity line; a missing one is forgotten.
  Record(
      platform::GetPathIdentity(path, identity, false) ? IdentityLine(path, identity) : ForgottenLine(path),
      false);
}

void CWrittenFiles::Renamed(const std::string& fromNative, const std::string& toNative) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string from = KeyOf(fromNative);
  const std::string to = KeyOf(toNative);
  if (to.empty()) return;
  FileIdentity identity;
  // Renaming "/s/a.tmp" to "/s/a.dat" records "- /s/a.tmp" and then an identity line for
  // "/s/a.dat"; a rename onto the same key only refreshes the identity.
  std::string lines = from.empty() || from == to ? std::string() : ForgottenLine(from);
  lines += platform::GetPathIdentity(to, identity, false) ? IdentityLine(to, identity) : ForgottenLine(to);
  Record(lines, false);
}

void CWrittenFiles::Removed(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string path = KeyOf(nativePath);
  if (path.empty() || !entries_.count(path)) return;
  Record(ForgottenLine(path), false);
}

void CWrittenFiles::WriteUndone(const std::string& nativePath, bool wasRecorded) {
  // After a failed write, a path that was recorded before gets the identity of what now stands
  // there; otherwise it is dropped.
  if (wasRecorded) {
    EndWrite(nativePath);
  } else {
    Removed(nativePath);
  }
}

bool CWrittenFiles::IsWrittenIdentity(const std::string& realPath, const FileIdentity& identity) {
  // Called with the mutex held; true when realPath is unset, or set to this same file object.
  auto found = entries_.find(realPath);
  if (found != entries_.end() &&
      (!found->second.set || platform::SameFileObject(found->second.identity, identity)))
    return true;
  // The file under another name (a hard link, another case): written while the name
  // its writer left still holds it.
  auto range = byInode_.equal_range({identity.device, identity.inode});
  for (auto it = range.first; it != range.second; ++it) {
    FileIdentity now;
    if (platform::GetPathIdentity(it->second, now, false) && platform::SameFileObject(now, identity))
      return true;
  }
  // A file still being written (or whose writer a crash stopped), reached under another
  // name. Few paths are unset at once.
  for (const std::string& path : unset_) {
    FileIdentity now;
    // Each unset path costs one identity lookup per call.
    if (platform::GetPathIdentity(path, now, false) && platform::SameFileObject(now, identity)) return true;
  }
  return false;
}

bool CWrittenFiles::IsWrittenOpenFile(FILE* file) {
  return IsWrittenDescriptor(platform::DescriptorOf(file));
}

bool CWrittenFiles::IsWrittenDescriptor(int descriptor) {
  FileIdentity identity;
  if (!platform::GetDescriptorIdentity(descriptor, identity)) return false;
  // The identity and path are taken from the descriptor before the lock, so the record is asked
  // about the file actually open.
  const std::string realPath = platform::GetOpenDescriptorPath(descriptor);
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  return IsWrittenIdentity(realPath, identity);
}

bool CWrittenFiles::IsWrittenPath(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string key = KeyOf(nativePath);
  if (key.empty()) return false;
  // An unset key counts as written even before its file exists.
  if (IsUnset(key)) return true;
  FileIdentity identity;
  if (!platform::GetPathIdentity(key, identity)) return false;
  // The identity is matched under the fully resolved path, not the key.
  return IsWrittenIdentity(platform::ResolveLinuxPath(key), identity);
}

bool CWrittenFiles::IsRecorded(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  CatchUp();
  const std::string key = KeyOf(nativePath);
  if (key.empty()) return false;
  // Unlike IsWrittenPath, the identity is looked up and matched under the key itself, with its
  // last part unresolved.
  if (IsUnset(key)) return true;
  FileIdentity identity;
  return platform::GetPathIdentity(key, identity, false) && IsWrittenIdentity(key, identity);
}

bool CWrittenFiles::IsKept() {
  return GetTrouble() == Trouble::kNone;
}

CWrittenFiles::Trouble CWrittenFiles::GetTrouble() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureOpen();
  return trouble_;
}

bool IsWrittenFile(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  CWrittenFiles& record = CWrittenFiles::Instance();
  return (!reached.entry.empty() && record.IsWrittenPath(reached.entry)) ||
         (!reached.target.empty() && reached.target != reached.entry && record.IsWrittenPath(reached.target));
}

bool IsRecordFileName(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  // Static checks that open no record: either the name or where it leads may reach the records.
  return CWrittenFiles::IsRecordFile(reached.entry) || CWrittenFiles::IsRecordFile(reached.target);
}

}  // namespace velmora
