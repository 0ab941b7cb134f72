#include "classes/file/codefiles.h"

#include <algorithm>
#include <unordered_set>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/file/writtenfiles.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

// What the game's scripts and Lua taught (lower-cased UTF-8): extensions of scripts and
// included Lua files, and whole file names of scripts without extension and of native
// libraries.
struct LearnedCodeNames {
  std::unordered_set<std::string> extensions;
  std::unordered_set<std::string> fileNames;
  // Bare names of shipped archives, which numbered parts may follow.
  std::unordered_set<std::string> archiveBases;
};

LearnedCodeNames& Learned() {
  static LearnedCodeNames learned;
  return learned;
}

std::string LoweredAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A file name as the lookup compares it: lower-cased, without the trailing dots and
// spaces that a Windows lookup drops.
std::string ComparedFileName(const std::string& name) {
  std::string compared = LoweredAscii(name);
  while (!compared.empty() && (compared.back() == '.' || compared.back() == ' ')) compared.pop_back();
  return compared;
}

std::string LastPathPart(const std::string& nativePath) {
  const size_t slash = nativePath.rfind('/');
  return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

// The last part of a name in the engine's form, as UTF-8: only a "\" or "/" that is a
// character of its own separates.
std::string GameFileName(const std::string& name) {
  const int charsetKind = platform::GetGameCharsetKind();
  const char* start = name.c_str();
  for (const char* p = name.c_str(); *p;) {
    const char* next = NextChar(p, charsetKind);
    if (next == p + 1 && (*p == '\\' || *p == '/')) start = next;
    p = next;
  }
  return platform::GameTextToUtf8(start);
}

bool IsArchiveMagic(const std::string& head) {
  return head.size() == 3 && head[0] == 'p' && head[1] == 'f' && head[2] >= '0' && head[2] <= '3';
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "name.so" followed by version numbers: "libx.so.1", "libx.so.1.2".
bool IsVersionedLibrary(const std::string& fileName) {
  const size_t at = fileName.find(".so.");
  if (at == std::string::npos || at == 0) return false;
  const std::string versions = fileName.substr(at + 4);
  return !versions.empty() && versions.back() != '.' &&
         std::all_of(versions.begin(), versions.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The file names of the program and the default archive (lower-cased), which numbered
// parts may follow.
std::string EngineFileName(const std::string& gameFormPath) {
  return gameFormPath.empty() ? std::string() : ComparedFileName(GameFileName(gameFormPath));
}

bool IsCodeFileName(const std::string& rawName) {
  const std::string name = ComparedFileName(rawName);
  if (name.empty()) return false;
  if (name == "tag.ini" || name == "system.ini") return true;
  const std::string program = EngineFileName(CDynamicVariables::GetInstance()->GetString("ApplicationPath"));
  const std::string archive = EngineFileName(CPackFile::s_defaultPackName);
  if (name == program || name == archive) return true;
  const LearnedCodeNames& learned = Learned();
  if (learned.fileNames.count(name) || learned.archiveBases.count(name)) return true;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot + 1);
  const std::string base = name.substr(0, dot);
  static const std::unordered_set<std::string> kCodeExtensions = {"iet", "lua", "pfs", "so", "dll"};
  if (kCodeExtensions.count(extension)) return true;
  // The engine's own save files stay saves whatever extension the game's scripts have:
  // they always begin as saves, which the compiler never reads.
  static const std::unordered_set<std::string> kEngineSaves = {"saveg.dat", "system.dat", "autosave.dat"};
  if (learned.extensions.count(extension) && !kEngineSaves.count(name)) return true;
  // A numbered part of an archive adds to or replaces its entries.
  if (extension.size() == 3 && AllDigits(extension) &&
      (HasExtension(base, CPackFile::s_packExtension) || base == program || base == archive ||
       learned.archiveBases.count(base)))
    return true;
  return IsVersionedLibrary(name);
}

// Learns the extension of `name`, or the whole name when it has none.
void LearnNameOrExtension(const std::string& name) {
  const std::string fileName = ComparedFileName(GameFileName(name));
  if (fileName.empty()) return;
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) {
    Learned().fileNames.insert(fileName);
  } else if (dot + 1 < fileName.size()) {
    Learned().extensions.insert(fileName.substr(dot + 1));
  }
}

}  // namespace

ReachedFile ReachFile(const std::string& name) {
  ReachedFile reached;
  // The system ends a name at its first NUL byte.
  const std::string native = platform::ToAbsoluteNativePath(name.substr(0, name.find('\0')));
  if (native.empty()) return reached;
  const size_t slash = native.rfind('/');
  const std::string last = native.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    reached.entry = platform::ResolveLinuxPath(native);
  } else {
    const std::string folder =
        platform::ResolveLinuxPath(slash == 0 ? std::string("/") : native.substr(0, slash));
    reached.entry = folder.empty() ? native : (folder == "/" ? std::string() : folder) + "/" + last;
  }
  reached.target = platform::ResolveLinuxPath(native);
  return reached;
}

bool IsCodePath(const std::string& nativePath) {
  if (nativePath.empty()) return false;
  if (IsCodeFileName(LastPathPart(nativePath))) return true;
  // The program under whatever name reaches it.
  const std::string program = CDynamicVariables::GetInstance()->GetString("ApplicationPath");
  return !program.empty() && nativePath == platform::ResolveNativePath(program);
}

bool IsCodeFile(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  if (reached.entry.empty() && reached.target.empty())
    return IsCodeFileName(GameFileName(name.substr(0, name.find('\0'))));
  return IsCodePath(reached.entry) || IsCodePath(reached.target);
}

void LearnScriptName(const std::string& name) {
  LearnNameOrExtension(name);
}

void LearnLuaFileName(const std::string& name) {
  LearnNameOrExtension(name);
}

void LearnLibraryName(const std::string& name) {
  const std::string fileName = ComparedFileName(GameFileName(name));
  if (!fileName.empty()) Learned().fileNames.insert(fileName);
}

void LearnArchiveName(const std::string& archive) {
  std::string base = ComparedFileName(GameFileName(archive));
  const std::string extension = ToLower(CPackFile::s_packExtension);
  if (base.size() > extension.size() &&
      base.compare(base.size() - extension.size(), extension.size(), extension) == 0)
    base.resize(base.size() - extension.size());
  if (!base.empty()) Learned().archiveBases.insert(base);
}

void LearnShippedArchives() {
  std::string folder = CDynamicVariables::GetInstance()->GetString("GameDataPath");
  if (folder.empty()) folder = platform::GetCurrentDirectory();
  for (const std::string& name : platform::ListDirectory(folder)) {
    // A ".pfs", or a file without extension that begins as an archive does: the lookup
    // takes either by its bare name.
    const bool packed = HasExtension(name, CPackFile::s_packExtension);
    if (!packed && name.find('.') != std::string::npos) continue;
    const std::string path = folder + "\\" + name;
    std::string head;
    if (!packed && (!platform::ReadFileHead(path, 3, &head) || !IsArchiveMagic(head))) continue;
    if (!IsWrittenFile(path)) LearnArchiveName(name);
  }
  for (const auto& [archive, entries] : CPackFile::s_packs)
    if (!CPackFile::s_writtenPacks.count(archive)) LearnArchiveName(archive);
}

void ForgetLearnedCodeNames() {
  Learned().extensions.clear();
  Learned().fileNames.clear();
  Learned().archiveBases.clear();
}

}  // namespace velmora
