/*
 * The constructor takes one note per name, in order, and FirstChanged takes each again and returns
 * the first name whose fresh note differs from the stored one in any field. A name given twice is
 * noted twice. A file that has appeared since its note counts as changed.
 */
#include "tests/fuzz/file_canaries.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace velmora::fuzz {
namespace {

// FNV-1a: a change of any byte shows.
uint64_t HashOf(const std::string& bytes) {
  // These are the 64-bit FNV offset basis and prime. Each byte is XORed in before the multiply,
  // which wraps modulo 2^64.
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool FileCanaries::Note::operator==(const Note& other) const {
  return present == other.present && size == other.size && identity == other.identity &&
         modified == other.modified && changed == other.changed && hash == other.hash;
}

FileCanaries::FileCanaries(const std::filesystem::path& folder, const std::vector<std::string>& names)
    : folder_(folder) {
  for (const std::string& name : names) notes_.push_back(Take(name));
}

std::string FileCanaries::FirstChanged() const {
  for (const Note& note : notes_)
    if (!(Take(note.name) == note)) return note.name;
  return "";
}

FileCanaries::Note FileCanaries::Take(const std::string& name) const {
  Note note;
  note.name = name;
  const std::string path = (folder_ / name).string();
  struct stat status;
  // A file that stat cannot reach is noted as absent with every other field zero. It then compares
  // equal to its note for as long as it stays absent.
  if (stat(path.c_str(), &status) != 0) return note;
  note.present = true;
  note.size = static_cast<uint64_t>(status.st_size);
  note.identity = static_cast<uint64_t>(status.st_ino);
  note.modified = Nanoseconds(status.st_mtim);
  note.changed = Nanoseconds(status.st_ctim);
  // If the open fails, the stream yields no bytes, so the hash is that of an empty text while the
  // stat fields still describe the file.
  std::ifstream in(path, std::ios::binary);
  note.hash = HashOf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  return note;
}

}  // namespace velmora::fuzz
