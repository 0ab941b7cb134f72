#include "engine/savedata/foreign/gameblockindex.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <set>
#include <string_view>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/ccompiledscript.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/inerttags.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

// How deep the game folder is searched for its scripts, and how many names at most.
constexpr int kMaxFolderDepth = 16;
constexpr size_t kMaxGameFiles = 100000;

void AppendSized(std::string& key, const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size());
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key += text;
}

// The block as `command` runs it, with its parameters but a "file" that names a script,
// into `key`.
void KeyOf(const std::string& command, const CScriptBlock& block, std::string& key) {
  const bool fileIsScript = NamesScriptFile(block);
  key.clear();
  AppendSized(key, command);
  for (const auto& [name, value] : block.params) {
    if (fileIsScript && name == "file") continue;
    AppendSized(key, name);
    AppendSized(key, value);
  }
}

// A hash of the same parts as KeyOf takes, without making the key.
size_t HashOf(const std::string& command, const CScriptBlock& block) {
  const bool fileIsScript = NamesScriptFile(block);
  std::hash<std::string_view> hash;
  size_t result = hash(command);
  auto mix = [&result](size_t piece) { result = (result ^ piece) * 0x9E3779B97F4A7C15ull; };
  for (const auto& [name, value] : block.params) {
    if (fileIsScript && name == "file") continue;
    mix(hash(name));
    mix(hash(value) + 1);
  }
  return result;
}

struct Listing {
  std::string saveFolder;  // resolved; empty when the saves lie in the game folder
  std::vector<std::string> scripts;
  std::vector<std::string> archives;
  size_t seen = 0;
};

// The scripts and archives below `folder` (absolute) as relative names under `prefix`,
// leaving out the save folder.
void ListFolder(const std::string& folder, const std::string& prefix, int depth, Listing& listing) {
  if (depth > kMaxFolderDepth) return;
  for (const std::string& entry : platform::ListDirectory(folder)) {
    if (++listing.seen > kMaxGameFiles) return;
    const std::string path = folder + "\\" + entry;
    const platform::FileInfo info = platform::GetFileInfo(path);
    if (info.isDirectory) {
      if (!listing.saveFolder.empty() && platform::ResolveNativePath(path) == listing.saveFolder) continue;
      ListFolder(path, prefix + entry + "\\", depth + 1, listing);
    } else if (HasExtension(entry, ".iet")) {
      listing.scripts.push_back(prefix + entry);
    } else if (HasExtension(entry, CPackFile::s_packExtension)) {
      listing.archives.push_back(prefix + entry);
    }
  }
}

// The script entries of an archive, named as the engine opens them: as they are in the
// default archive, under the archive's name without its extension in the others.
void AddArchiveScripts(const std::string& archive, bool isDefault, std::vector<std::string>& names) {
  std::list<std::string> entries;
  CPackFile pack;
  // What a writer made holds no script of the game's: no code is opened from it.
  if (pack.GetEntryNames(archive.c_str(), entries) || CPackFile::s_writtenPacks.count(archive)) return;
  std::string folder = archive;
  if (HasExtension(folder, CPackFile::s_packExtension))
    folder.resize(folder.size() - CPackFile::s_packExtension.size());
  for (const std::string& entry : entries)
    if (HasExtension(entry, ".iet")) names.push_back(isDefault ? entry : folder + "\\" + entry);
}

}  // namespace

std::vector<std::string> CGameBlockIndex::ListScriptNames() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  std::string gameFolder = settings->GetString("GameDataPath");
  if (gameFolder.empty()) gameFolder = platform::GetCurrentDirectory();
  const std::string saveFolder = settings->GetString("SaveDataPath");
  Listing listing;
  if (!saveFolder.empty()) {
    listing.saveFolder = platform::ResolveNativePath(saveFolder);
    if (listing.saveFolder == platform::ResolveNativePath(gameFolder)) listing.saveFolder.clear();
  }
  ListFolder(gameFolder, "", 0, listing);

  std::vector<std::string> names = std::move(listing.scripts);
  const std::string& defaultArchive = CPackFile::s_defaultPackName;
  if (!defaultArchive.empty()) AddArchiveScripts(defaultArchive, true, names);
  // Archives the engine opened already (under whatever name), and those it may open.
  std::set<std::string> archives(listing.archives.begin(), listing.archives.end());
  for (const auto& [name, entries] : CPackFile::s_packs) archives.insert(name);
  for (const std::string& archive : archives)
    if (archive != defaultArchive) AddArchiveScripts(archive, false, names);
  return names;
}

CGameBlockIndex::CGameBlockIndex(const CVelmora& engine, const std::vector<const CScriptBlock*>& asked,
                                 bool withNames)
    : withNames_(withNames) {
  for (const CScriptBlock* block : asked) {
    KeyOf(block->command, *block, key_);
    if (!asked_.emplace(key_, false).second) continue;
    askedHashes_.insert(HashOf(block->command, *block));
    if (std::find(commands_.begin(), commands_.end(), block->command) == commands_.end())
      commands_.push_back(block->command);
  }
  if (asked_.empty() && !withNames_) return;
  std::set<std::string> compiled;
  for (const auto& [name, blocks] : engine.scripts) {
    compiled.insert(name);
    for (const auto& block : blocks) Look(*block);
  }
  for (std::string name : ListScriptNames()) {
    if (!compiled.insert(name).second) continue;
    CCompiledScript script;
    if (script.Load(name, engine.charsetKind, nullptr)) continue;
    for (const auto& block : script.blocks) Look(*block);
  }
}

void CGameBlockIndex::Look(const CScriptBlock& block) {
  LookAs(block.command, block);
  if (withNames_) Gather(block.command, block);
  // A handler runs with the parameters of the block that names it.
  auto handler = block.params.find("handler");
  if (handler == block.params.end()) return;
  LookAs(handler->second, block);
  if (withNames_) Gather(handler->second, block);
}

void CGameBlockIndex::Gather(const std::string& command, const CScriptBlock& block) {
  std::set<std::string>* names = nullptr;
  const char* key = nullptr;
  if (command == "macroadd") {
    names = &names_.macroFiles;
    key = "file";
  } else if (command == "rclick") {
    names = &names_.rclickFiles;
    key = "file";
  } else if (command == "chgmsg" || command == "backloglayer") {
    names = &names_.messageLayers;
    key = "id";
  } else if (command == "backlog") {
    names = &names_.messageLayers;
    key = "messagelayer";
  } else {
    return;
  }
  auto value = block.params.find(key);
  // A value the game computes names whatever its variables hold, which a save sets.
  if (value != block.params.end() && (value->second.empty() || value->second[0] != '$'))
    names->insert(value->second);
}

void CGameBlockIndex::LookAs(const std::string& command, const CScriptBlock& block) {
  // A few commands are asked for, and most blocks have none of them; of those that
  // have, the hash tells most apart before the key is made.
  if (std::find(commands_.begin(), commands_.end(), command) == commands_.end()) return;
  if (!askedHashes_.count(HashOf(command, block))) return;
  KeyOf(command, block, key_);
  auto found = asked_.find(key_);
  if (found != asked_.end()) found->second = true;
}

bool CGameBlockIndex::Holds(const CScriptBlock& block) const {
  std::string key;
  KeyOf(block.command, block, key);
  auto found = asked_.find(key);
  return found != asked_.end() && found->second;
}

}  // namespace velmora
