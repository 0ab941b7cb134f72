/*
 * Judges the file events that the interposer reports during one input against two sets. One is the
 * files the game folder held at construction, less the save folder; the other is the paths that a
 * write of the current input made. CodeNames decides by name alone which paths count as code,
 * learning the shipped archives once from the shipped list. BeginInput clears the written set and
 * starts observing, Heard keeps the first property broken, and EndInput stops observing before it
 * returns that finding, so no event changes the state while it is read.
 */
#include "tests/fuzz/written_files_watch.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/video/movie_decoder.h"
#include "tests/fuzz/slot_save.h"

namespace velmora::fuzz {
namespace {

// Only ASCII letters are lowered; every other byte stays as it is.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The last part of a path, without the dots and spaces that the lookup drops at its end.
std::string LastName(const std::string& path) {
  // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole text is the name;
  // "run.iet. " becomes "run.iet".
  std::string name = path.substr(path.rfind('/') + 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<name>.NNN": the stem when `name` is a numbered part, "" otherwise.
std::string PartStem(const std::string& name) {
  const size_t dot = name.rfind('.');
  // Exactly three characters after the last dot, all digits: "data.001" gives "data", while
  // "data.01" and "data.0a1" give "".
  if (dot == std::string::npos || name.size() - dot != 4) return "";
  for (size_t i = dot + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return "";
  return name.substr(0, dot);
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Begins as the engine's archives do.
bool BeginsAsAnArchive(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char head[4] = {};
  // The file needs at least four readable bytes that start with "pf"; a shorter or unopenable file
  // is not an archive.
  const bool archive =
      std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 'p' && head[1] == 'f';
  std::fclose(file);
  return archive;
}

}  // namespace

CodeNames::CodeNames(const std::set<std::string>& shippedFiles) {
  for (const std::string& path : shippedFiles) {
    const std::string lower = Lower(path);
    const std::string name = LastName(lower);
    if (EndsWith(name, ".pfs")) {
      // For "<root>/scenario.pfs" the bare name "<root>/scenario" is learned, kept lowered
      // together with its folder.
      bareArchives_.insert(lower.substr(0, lower.size() - 4));
    } else if (name.find('.') == std::string::npos && BeginsAsAnArchive(path)) {
      bareArchives_.insert(lower);
    }
  }
}

// lowerPath must be lowered whole, folder included, because the learned names were stored in that
// form.
bool CodeNames::IsArchive(const std::string& lowerPath) const {
  return EndsWith(lowerPath, ".pfs") || bareArchives_.count(lowerPath) != 0;
}

bool CodeNames::IsCode(const std::string& realPath) const {
  // The folder and the trimmed last name are lowered separately and then joined, giving the same
  // form that the constructor stored.
  const std::string lower = Lower(realPath.substr(0, realPath.rfind('/') + 1)) + Lower(LastName(realPath));
  const std::string name = LastName(lower);
  for (const char* extension : {".iet", ".lua", ".pfs", ".so", ".dll"})
    if (EndsWith(name, extension)) return true;
  // Versioned libraries such as "plugin.so.1".
  if (name.find(".so.") != std::string::npos) return true;
  if (name == "tag.ini" || name == "system.ini" || name == kProgramStandIn ||
      name == platform::video::kMovieModuleName)
    return true;
  const std::string stem = PartStem(lower);
  // A numbered part is code when its stem is an archive: "other.pfs.001" by the stem's extension,
  // and "Scenario.002" by the learned "scenario".
  return IsArchive(lower) || (!stem.empty() && IsArchive(stem));
}

namespace {

std::set<std::string> FilesBelow(const std::string& folder, const std::string& except) {
  std::set<std::string> files;
  std::error_code failed;
  // Any error, whether from the iterator or from a directory check, ends the walk and keeps the
  // files found so far.
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, failed);
       !failed && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failed)) {
    const std::string path = entry->path().string();
    // The excepted folder and everything below it are skipped, and recursion into that folder is
    // turned off, so its contents are never listed.
    if (path == except || IsBelow(path, except)) {
      if (entry->is_directory(failed)) entry.disable_recursion_pending();
      continue;
    }
    // Only files are recorded; folders are walked but not listed.
    if (!entry->is_directory(failed)) files.insert(path);
  }
  return files;
}

}  // namespace

// shipped_ is declared before code_, so the shipped list already exists when CodeNames learns its
// archives from it.
WrittenFilesWatch::WrittenFilesWatch(const std::string& gameFolder, const std::string& saveFolder)
    : gameFolder_(gameFolder),
      shipped_(FilesBelow(gameFolder, gameFolder + "/" + saveFolder)),
      code_(shipped_) {}

WrittenFilesWatch::~WrittenFilesWatch() {
  // Clears the observer, whose lambda holds this, so no event reaches the watch after it is gone.
  ObserveFileEvents(nullptr);
}

void WrittenFilesWatch::BeginInput() {
  // The sets are cleared only while no observer is set, because Heard changes them from the
  // interposer's calls.
  ObserveFileEvents(nullptr);
  written_.clear();
  finding_.clear();
  ObserveFileEvents([this](FileEvent event, const std::string& path) { Heard(event, path); });
}

Finding WrittenFilesWatch::EndInput() {
  ObserveFileEvents(nullptr);
  return finding_;
}

std::string WrittenFilesWatch::Shown(const std::string& path) const {
  // Paths below the game folder are shown relative to it, so "<game>/saves/made.iet" becomes
  // "saves/made.iet"; any other path stays whole.
  return IsBelow(path, gameFolder_) ? path.substr(gameFolder_.size() + 1) : path;
}

void WrittenFilesWatch::Heard(FileEvent event, const std::string& path) {
  // A file that a write of the input made is the writers' from then on, also as a
  // rename moves it; until then, the game's.
  const bool shipped = shipped_.count(path) != 0 && written_.count(path) == 0;
  Finding found;
  switch (event) {
    case FileEvent::kRead:
      // Only a read of a path that is still in written_ and is named as code is found; reads of
      // shipped code are never found here.
      if (written_.count(path) && code_.IsCode(path))
        found = Found("a file that a writer made was opened as code", Shown(path));
      break;
    case FileEvent::kWritten:
    case FileEvent::kRenamedOnto:
      if (shipped) found = Found("a file of the game that no writer made was replaced", Shown(path));
      // The path is marked after the check, so the first write over a shipped path is found, and
      // later events on that path count as the writers'.
      written_.insert(path);
      break;
    case FileEvent::kRenamedAway:
      if (shipped) found = Found("a file of the game that no writer made was renamed", Shown(path));
      // Once erased, a path that is in shipped_ counts as the game's again.
      written_.erase(path);
      break;
    case FileEvent::kRemoved:
      if (shipped) found = Found("a file of the game that no writer made was removed", Shown(path));
      written_.erase(path);
      break;
  }
  // Only the first finding of the input is kept, while later events still update written_.
  if (finding_.empty()) finding_ = found;
}

}  // namespace velmora::fuzz
