#include "engine/savedata/savemark.h"

#include <cstring>

#include "classes/file/gamepaths.h"
#include "classes/serialize/cserializer.h"
#include "platform/file/native_file.h"
#include "platform/file/private_file.h"
#include "platform/folders/special_folders.h"

namespace velmora {
namespace {

uint32_t ReadUint32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The mark of a file made of `head` and `archive` under `key`, with the mark's bytes
// (at `markAt` of the archive) taken as zeros.
Sha256Digest Signature(const std::string& key, const uint8_t* head, size_t headSize, const uint8_t* archive,
                       size_t size, size_t markAt) {
  CHmacSha256 mac(key);
  mac.Add(head, headSize);
  mac.Add(archive, markAt);
  mac.AddZeros(CSaveMark::kSize);
  mac.Add(archive + markAt + CSaveMark::kSize, size - markAt - CSaveMark::kSize);
  return mac.Finish();
}

}  // namespace

std::string CSaveMark::KeyPath() {
  const std::string folder = platform::GetUserDataFolder();
  return folder.empty() ? std::string() : folder + "/velmora/save.key";
}

CSaveMark::Key CSaveMark::TakeKeyForMarking() {
  return ReadKey(true);
}

CSaveMark::Key CSaveMark::ReadKey(bool make) {
  lastKey_ = FetchKey(make);
  return lastKey_;
}

CSaveMark::Key CSaveMark::FetchKey(bool make) {
  key_.clear();
  const std::string path = KeyPath();
  if (path.empty()) return Key::kCannotMake;
  // A key that players or servers could read or replace beside the saves marks nothing.
  if (IsResolvedPathInsideGameOrSaveFolder(platform::ResolveLinuxPath(path))) return Key::kInsideGame;
  std::string key;
  // A key that others may read could mark their saves as the player's own; one they may
  // replace would make the player's saves theirs. Like ssh with a private key, such a
  // key is not used, and no other is made in its place.
  switch (platform::ReadPrivateFile(path, kSize, key, &problem_)) {
    case platform::PrivateFileRead::kRead:
      key_ = key;
      return Key::kReady;
    case platform::PrivateFileRead::kNotPrivate:
      return Key::kNotPrivate;
    case platform::PrivateFileRead::kWrongSize:
      return Key::kWrongSize;
    case platform::PrivateFileRead::kFailed:
      return Key::kCannotMake;
    case platform::PrivateFileRead::kMissing:
      break;
  }
  if (!make) return Key::kMissing;
  key.assign(kSize, '\0');
  if (FillWithSecureRandom(&key[0], key.size())) return Key::kCannotMake;
  const platform::PrivateFileMade made = platform::MakePrivateFile(path, key, &problem_);
  if (made == platform::PrivateFileMade::kNotPrivate) return Key::kNotPrivate;
  if (made == platform::PrivateFileMade::kFailed) return Key::kCannotMake;
  // Another copy of the engine made it first: its key is the one.
  if (made == platform::PrivateFileMade::kExists) {
    switch (platform::ReadPrivateFile(path, kSize, key, &problem_)) {
      case platform::PrivateFileRead::kRead:
        break;
      case platform::PrivateFileRead::kNotPrivate:
        return Key::kNotPrivate;
      case platform::PrivateFileRead::kWrongSize:
        return Key::kWrongSize;
      default:
        return Key::kCannotMake;
    }
  }
  key_ = key;
  return Key::kReady;
}

bool CSaveMark::IsOwn(const uint8_t* file, size_t size) {
  constexpr size_t kHeaderSize = 8;
  if (!file || size < kHeaderSize) return false;
  const size_t markAt = Find(file + kHeaderSize, size - kHeaderSize);
  if (markAt == kNone || ReadKey(false) != Key::kReady) return false;
  const uint8_t* archive = file + kHeaderSize;
  return SameDigest(Signature(key_, file, kHeaderSize, archive, size - kHeaderSize, markAt),
                    archive + markAt);
}

void CSaveMark::Reserve(CSerializer& archive) {
  archive.Write(std::string(kSize, '\0'), kField);
}

size_t CSaveMark::Find(const uint8_t* archive, size_t size) {
  // The id table: a count, then an id and an offset per field.
  if (!archive || size < 4) return kNone;
  const uint32_t count = ReadUint32(archive);
  if (count > (size - 4) / 8) return kNone;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = archive + 4 + size_t{i} * 8;
    if (static_cast<int32_t>(ReadUint32(entry)) != kField) continue;
    const size_t offset = ReadUint32(entry + 4);
    if (offset > size || size - offset < 4 + kSize || ReadUint32(archive + offset) != kSize) return kNone;
    return offset + 4;
  }
  return kNone;
}

Sha256Digest CSaveMark::Sign(const std::string& header, const uint8_t* archive, size_t size,
                             size_t markAt) const {
  if (key_.empty() || markAt == kNone || markAt > size || size - markAt < kSize) return Sha256Digest{};
  return Signature(key_, reinterpret_cast<const uint8_t*>(header.data()), header.size(), archive, size,
                   markAt);
}

}  // namespace velmora
