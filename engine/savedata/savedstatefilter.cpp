#include "engine/savedata/savedstatefilter.h"

#include <algorithm>
#include <list>
#include <set>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/file/gamepaths.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/ccompiledscript.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/gamestatefields.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

// Tags that run Lua or native code, or reach outside the game; "tag" builds any tag.
const std::set<std::string> kReachingTags = {"lua",      "calllua", "callnative",  "file", "httpget",
                                             "httppost", "unison",  "openbrowser", "tag"};

// What each record can hold: the tags that write it.
const std::set<std::string> kLayerRecordTags = {
    "lyc",          "lyprop",      "lyevent",      "lyedit",        "lytween",
    "anime",        "video",       "setonclick",   "setonrollover", "setonrollout",
    "setondragin",  "setondrag",   "setondragout", "delonclick",    "delonrollover",
    "delonrollout", "delondragin", "delondrag",    "delondragout"};
const std::set<std::string> kPageTags = {"print",    "rt",    "ruby",  "/ruby", "prohibit", "indent",
                                         "fontinit", "font",  "/font", "scein", "sceout",   "scetween",
                                         "link",     "/link", "glyph", "voice", "/voice"};
const std::set<std::string> kSettingTags = {"prohibit", "indent"};
const std::set<std::string> kMusicTags = {"splay", "sfadein", "sxfade"};
// A looping voice is recorded among the effects, by the effect player.
const std::set<std::string> kEffectTags = {"seplay", "sefadein", "voice"};

// How deep the game folder is searched for its scripts, and how many names at most.
constexpr int kMaxFolderDepth = 16;
constexpr size_t kMaxGameFiles = 100000;

const std::string* Param(const CScriptBlock& block, const char* key) {
  auto found = block.params.find(key);
  return found == block.params.end() ? nullptr : &found->second;
}

bool ReachesOutside(const CScriptBlock& block) {
  const std::string* handler = Param(block, "handler");
  return kReachingTags.count(block.command) || (handler && kReachingTags.count(*handler));
}

// Tags that read their "file" as a script: to jump to, to call, to look macros up in.
bool ReadsScriptFile(const std::string& command) {
  static const std::set<std::string> kScriptReaders = {"jump",    "call",     "link",  "lyevent",
                                                       "lytween", "macroadd", "rclick"};
  return kScriptReaders.count(command) || command.rfind("seton", 0) == 0;
}

// A block whose "file" is a script that it jumps to or calls. An event block or a push
// handler jumps to its "file" whatever its command.
bool NamesAScript(const CScriptBlock& block, bool jumpsToFile) {
  if (!Param(block, "file")) return false;
  return jumpsToFile || ReadsScriptFile(block.command) || Param(block, "label") || Param(block, "handler");
}

// Blocks the engine queues on a cursor itself, which run nothing beyond the page: a
// page break before the text that did not fit ("@", "rp", then the text or the end of
// its ruby).
bool IsEngineQueuedKind(const std::string& command) {
  return command == "@" || command == "rp" || command == "print" || command == "/ruby";
}

// The parameters are those of the game's block: the same keys with the same values,
// where a value that the game computes ("$...") may be any. Where "file" names a script
// (`scriptFile`), it is the script a label belongs to, which the recording tags add,
// and is checked on its own; any other "file" must match too.
bool SameParameters(const CScriptBlock& game, const CScriptBlock& saved, bool scriptFile) {
  auto skipFile = [scriptFile](const CScriptBlock::Params& params, CScriptBlock::Params::const_iterator at) {
    return scriptFile && at != params.end() && at->first == "file" ? std::next(at) : at;
  };
  auto mine = skipFile(game.params, game.params.begin());
  auto theirs = skipFile(saved.params, saved.params.begin());
  while (mine != game.params.end() && theirs != saved.params.end()) {
    if (mine->first != theirs->first) return false;
    if (mine->second != theirs->second && (mine->second.empty() || mine->second[0] != '$')) return false;
    mine = skipFile(game.params, std::next(mine));
    theirs = skipFile(saved.params, std::next(theirs));
  }
  return mine == game.params.end() && theirs == saved.params.end();
}

bool EndsWithScriptExtension(const std::string& name) {
  return name.size() > 4 && ToLower(name.substr(name.size() - 4)) == ".iet";
}

// The game's script names below `folder` (absolute) as relative names under `prefix`,
// leaving out the save folder when it lies inside.
void ListScripts(const std::string& folder, const std::string& prefix, const std::string& nativeSaves,
                 int depth, std::vector<std::string>& names, size_t& seen) {
  if (depth > kMaxFolderDepth) return;
  for (const std::string& entry : platform::ListDirectory(folder)) {
    if (++seen > kMaxGameFiles) return;
    const std::string path = folder + "\\" + entry;
    const platform::FileInfo info = platform::GetFileInfo(path);
    if (info.isDirectory) {
      if (!nativeSaves.empty() && platform::ResolveNativePath(path) == nativeSaves) continue;
      ListScripts(path, prefix + entry + "\\", nativeSaves, depth + 1, names, seen);
    } else if (EndsWithScriptExtension(entry)) {
      names.push_back(prefix + entry);
    }
  }
}

bool IsResumable(CCaret::STATUS status) {
  return status == CVelmora::RUNNING || status == CVelmora::CLICK_WAIT || status == CVelmora::STOP ||
         status == CVelmora::WAIT;
}

std::vector<CCaret*> CursorsOf(CVelmora& engine) {
  std::vector<CCaret*> cursors = {&engine.caret};
  for (CCaret& frame : engine.callStack) cursors.push_back(&frame);
  return cursors;
}

}  // namespace

CSavedStateFilter::CSavedStateFilter(CVelmora& engine, std::string saveName)
    : engine_(engine), saveName_(std::move(saveName)) {}

CSavedStateFilter::~CSavedStateFilter() = default;

bool CSavedStateFilter::Refuses(const CGameState& state) {
  std::vector<const std::string*> scripts = {&state.caret.file, &state.rclickFile};
  for (const CCaret& frame : state.callStack) scripts.push_back(&frame.file);
  for (const std::string& file : state.macroFiles) scripts.push_back(&file);
  for (const std::string* file : scripts) {
    // An empty name names no script: the end of one, or a handler's own cursor.
    if (file->empty() || IsGameScriptName(*file)) continue;
    engine_.Log(1, "%s: ゲームの外のスクリプト %s を指すため、読み込みません。", saveName_.c_str(),
                file->c_str());
    return true;
  }
  return false;
}

void CSavedStateFilter::DropFromEngine(CSaveData& records) {
  // A cursor is saved running, waiting for a click, stopped or waiting for time; any
  // other state (a transition, a video, a dialog, the exit) would wait for something
  // that a loaded game does not have.
  for (CCaret* cursor : CursorsOf(engine_)) {
    if (!IsResumable(cursor->status)) cursor->status = CVelmora::RUNNING;
    if (!IsResumable(cursor->previousStatus)) cursor->previousStatus = CVelmora::RUNNING;
  }
  for (CScriptBlock& block : engine_.eventBlocks)
    if (!block.command.empty() && !AdmitsLater(block, Holder::kEvent)) block = CScriptBlock();
  for (auto handler = engine_.pushHandlers.begin(); handler != engine_.pushHandlers.end();)
    handler = AdmitsLater(handler->second, Holder::kEvent) ? std::next(handler)
                                                           : engine_.pushHandlers.erase(handler);
  DropFromQueue(engine_.caret.queue);
  for (CCaret& frame : engine_.callStack) DropFromQueue(frame.queue);

  KeepRecorded(records.layerRecords, kLayerRecordTags);
  KeepRecorded(records.pageBlocks, kPageTags);
  for (auto* settings : {&records.pageStartSettings, &records.pendingSettings}) {
    for (auto entry = settings->begin(); entry != settings->end();) {
      const bool kept = entry->second.command.empty() || kSettingTags.count(entry->second.command) ||
                        !RefuseUnrecorded(entry->second);
      entry = kept ? std::next(entry) : settings->erase(entry);
    }
  }
  for (auto effect = records.soundEffectBlocks.begin(); effect != records.soundEffectBlocks.end();) {
    const CScriptBlock& block = effect->second;
    const bool kept = block.command.empty() || kEffectTags.count(block.command) || !RefuseUnrecorded(block);
    effect = kept ? std::next(effect) : records.soundEffectBlocks.erase(effect);
  }
  if (records.musicRecorded && !kMusicTags.count(records.musicBlock.command) &&
      RefuseUnrecorded(records.musicBlock)) {
    records.musicRecorded = false;
    records.musicBlock = CScriptBlock();
  }
  for (std::string* name : {&engine_.luaOnEnterFrame, &engine_.luaOnClickWaitIn, &engine_.luaOnClickWaitOut,
                            &engine_.luaOnSave, &engine_.luaOnLoad})
    DropHandlerName(*name);
}

bool CSavedStateFilter::RefuseUnrecorded(const CScriptBlock& block) {
  LogDropped(block, "セーブデータから再実行できないタグのため、実行しません。");
  return true;
}

bool CSavedStateFilter::AdmitsLater(const CScriptBlock& block, Holder holder) {
  const bool scriptFile = NamesAScript(block, holder == Holder::kEvent);
  if (scriptFile && !IsGameScriptName(*Param(block, "file"))) {
    LogDropped(block, "ゲームの外のスクリプトを指すため、セーブデータから受け取りません。");
    return false;
  }
  // A queued block runs as soon as the game goes on, whatever it is: only what the
  // game's own scripts or the engine itself queue may come back.
  const bool checked = holder == Holder::kQueue ? !IsEngineQueuedKind(block.command) : ReachesOutside(block);
  if (checked && !IsGameBlock(block, scriptFile)) {
    LogDropped(block, "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。");
    return false;
  }
  return true;
}

void CSavedStateFilter::KeepRecorded(std::map<std::string, std::vector<CScriptBlock>>& lists,
                                     const std::set<std::string>& recorders) {
  for (auto& [key, blocks] : lists) {
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [this, &recorders](const CScriptBlock& block) {
                                  return recorders.count(block.command) ? !AdmitsLater(block, Holder::kRecord)
                                                                        : RefuseUnrecorded(block);
                                }),
                 blocks.end());
  }
}

void CSavedStateFilter::DropFromQueue(CBlockQueue& queue) {
  queue.RemoveIf([this](const CScriptBlock& block) { return !AdmitsLater(block, Holder::kQueue); });
}

void CSavedStateFilter::DropHandlerName(std::string& name) {
  if (name.empty() || !engine_.lua->NamesBuiltInFunction(name)) return;
  engine_.Log(1, "%s: [Lua] %s はスクリプトの関数ではないため、セーブデータから受け取りません。",
              saveName_.c_str(), name.c_str());
  name.clear();
}

bool CSavedStateFilter::IsGameBlock(const CScriptBlock& block, bool scriptFile) {
  if (!gameBlocks_) LoadGameBlocks();
  // A handler block queued by an event carries the event block's parameters under the
  // handler's name.
  return std::any_of(gameBlocks_->begin(), gameBlocks_->end(),
                     [&block, scriptFile](const CScriptBlock& game) {
                       const std::string* handler = Param(game, "handler");
                       return (game.command == block.command || (handler && *handler == block.command)) &&
                              SameParameters(game, block, scriptFile);
                     });
}

void CSavedStateFilter::LoadGameBlocks() {
  gameBlocks_ = std::make_unique<std::vector<CScriptBlock>>();
  std::set<std::string> compiled;
  for (const auto& [name, blocks] : engine_.scripts) {
    compiled.insert(name);
    for (const auto& block : blocks) gameBlocks_->push_back(*block);
  }

  // The scripts not compiled yet, compiled for the look only: their Lua does not run.
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  std::string gameFolder = settings->GetString("GameDataPath");
  if (gameFolder.empty()) gameFolder = platform::GetCurrentDirectory();
  const std::string saveFolder = settings->GetString("SaveDataPath");
  const std::string nativeSaves =
      saveFolder.empty() ? std::string() : platform::ResolveNativePath(saveFolder);
  std::vector<std::string> names;
  size_t seen = 0;
  ListScripts(gameFolder, "", nativeSaves == platform::ResolveNativePath(gameFolder) ? "" : nativeSaves, 0,
              names, seen);
  std::list<std::string> entries;
  CPackFile archive;
  if (!CPackFile::s_defaultPackName.empty() &&
      !archive.GetEntryNames(CPackFile::s_defaultPackName.c_str(), entries))
    for (const std::string& entry : entries)
      if (EndsWithScriptExtension(entry)) names.push_back(entry);

  for (std::string name : names) {
    if (compiled.count(name) || !IsGameScriptName(name)) continue;
    compiled.insert(name);
    CCompiledScript script;
    if (script.Load(name, engine_.charsetKind, nullptr)) continue;
    for (const auto& block : script.blocks) gameBlocks_->push_back(*block);
  }
}

void CSavedStateFilter::LogDropped(const CScriptBlock& block, const char* message) {
  CScriptBlock shown = block;
  // A password that a hostile save carries is still none for the log.
  if (auto pass = shown.params.find("pass"); pass != shown.params.end()) pass->second = "****";
  const std::string line = shown.MakeErrorMessage(saveName_, platform::Utf8ToGameText(message));
  engine_.Log(1, "%s", line.c_str());
}

}  // namespace velmora
