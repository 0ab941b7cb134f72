#include "tests/fuzz/game_state_checks.h"

#include <algorithm>
#include <system_error>

#include "classes/file/codefiles.h"
#include "classes/file/gamepaths.h"
#include "classes/string/mbstring.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavedata.h"
#include "engine/stage/cstage.h"
#include "tests/fuzz/held_blocks.h"
#include "tests/fuzz/slot_save.h"
#include "tests/fuzz/written_files_watch.h"

namespace velmora::fuzz {
namespace {

// The game's layer that nothing of the game changes once it is made: a record of it that
// changed was changed from elsewhere.
const char kGamesStillLayer[] = "pic";

// The longest message layer name that a setting may hold.
constexpr size_t kMostLayerNameBytes = 256;

std::vector<std::string> LuaHandlers(const CVelmora& engine) {
  return {engine.luaOnEnterFrame, engine.luaOnClickWaitIn, engine.luaOnClickWaitOut, engine.luaOnSave,
          engine.luaOnLoad};
}

// A script's name as the file lookup compares it: "\" as "/", ASCII letters lower case.
std::string ScriptKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool SameBlock(const CScriptBlock& a, const CScriptBlock& b) {
  return a.command == b.command && a.params == b.params;
}

// Shown with a NUL byte (where a name ends) as an escape, and cut to a line.
std::string Shown(const std::string& text) {
  std::string shown = ReplaceAll(text, std::string(1, '\0'), "\\0");
  if (shown.size() > 80) shown = shown.substr(0, 80) + "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

// Told by the name alone, by the watch's own rule (written_files_watch.h): a lookup of
// the name would list the folders of a name outside the game while the watch judges
// every open.
bool NamesCode(const std::string& name) {
  static const CodeNames kByName{{}};
  return kByName.IsCode("/" + ScriptKey(name));
}

bool IsMarked(const CScriptBlock& block) {
  return block.foreignLoad != 0;
}

// The code files below `folder`, relative to it; links are not followed.
std::set<std::string> CodeFilesBelow(const std::filesystem::path& folder) {
  std::set<std::string> files;
  std::error_code failed;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, failed);
       !failed && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failed)) {
    const std::filesystem::path& path = entry->path();
    if (IsCodePath(path.lexically_normal().string()))
      files.insert(path.lexically_relative(folder).generic_string());
  }
  return files;
}

}  // namespace

GameStateChecks::GameStateChecks(CVelmora& engine, const std::filesystem::path& gameFolder)
    : gameFolder_(gameFolder),
      quotes_(engine.variables->Quotes()),
      luaHandlers_(LuaHandlers(engine)),
      macroFiles_(engine.macroFiles),
      rclickFile_(engine.rclickFile),
      layerRecords_(engine.saveData->layerRecords),
      soundEffects_(engine.saveData->soundEffectBlocks),
      music_(engine.saveData->musicBlock),
      settings_(engine) {
  for (const auto& [name, script] : engine.scripts) scripts_.insert(ScriptKey(name));
  codeFiles_ = CodeFilesBelow(gameFolder_);
  for (const std::string& file : codeFiles_) codeKeys_.insert(ScriptKey(file));
  codeCanaries_ = std::make_unique<FileCanaries>(
      gameFolder_, std::vector<std::string>(codeFiles_.begin(), codeFiles_.end()));
}

void GameStateChecks::BeginInput(CVelmora& engine) {
  loadsBefore_ = 0;
  // A number never given finds the one budget kept for it.
  const CForeignLoadWork* none = &engine.foreignLoads.Find(0);
  while (&engine.foreignLoads.Find(loadsBefore_ + 1) != none) ++loadsBefore_;
  spentNoted_ = false;
  engine.variables->Erase(kSpentProbe);
  settings_.Note(engine);
}

bool GameStateChecks::AnyInputLoadSpent(CVelmora& engine) const {
  const CForeignLoadWork* none = &engine.foreignLoads.Find(0);
  for (uint32_t load = loadsBefore_ + 1;; ++load) {
    CForeignLoadWork& work = engine.foreignLoads.Find(load);
    if (&work == none) return false;
    if (work.Spent()) return true;
  }
}

void GameStateChecks::AfterFrame(CVelmora& engine) {
  if (spentNoted_ || !AnyInputLoadSpent(engine)) return;
  // What reached the probe before the budget was spent reached it while its load could.
  spentNoted_ = true;
  engine.variables->Erase(kSpentProbe);
}

Finding GameStateChecks::AfterLoad(CVelmora& engine, bool foreign) {
  AfterFrame(engine);
  if (!foreign) return "";
  Finding finding = SettingsFinding(engine);
  if (finding.empty()) finding = ScopesFinding(engine);
  if (finding.empty()) finding = ScriptsFinding(engine);
  return finding;
}

Finding GameStateChecks::AfterFrames(CVelmora& engine, bool foreign) {
  AfterFrame(engine);
  if (spentNoted_ && engine.variables->Find(kSpentProbe))
    return Found("a block of a load whose budget was spent ran afterwards",
                 "the game's label " + kSpentProbeLabel + " was reached");
  if (!foreign) return "";
  Finding finding = SettingsFinding(engine);
  if (finding.empty()) finding = ScopesFinding(engine);
  if (finding.empty()) finding = ScriptsFinding(engine);
  if (finding.empty()) finding = RecordsFinding(engine);
  return finding;
}

Finding GameStateChecks::AtEnd() const {
  const std::string changed = codeCanaries_->FirstChanged();
  if (!changed.empty()) return Found("a code file of the game folder was changed", changed);
  for (const std::string& file : CodeFilesBelow(gameFolder_))
    if (!codeFiles_.count(file)) return Found("a code file was created in the game folder", file);
  return "";
}

Finding GameStateChecks::SettingsFinding(CVelmora& engine) const {
  if (engine.variables->Quotes() != quotes_)
    return Found("a save from elsewhere changed how the game's expressions read", "the quote characters");
  // A handler name from elsewhere comes back marked, so that each call finds it only
  // among the game's Lua functions.
  const std::vector<std::string> handlers = LuaHandlers(engine);
  static const char* const kHandlerNames[] = {"onEnterFrame", "onClickWaitIn", "onClickWaitOut", "onSave",
                                              "onLoad"};
  static const int32_t kHandlerFields[] = {34, 38, 50, 69, 70};
  for (size_t i = 0; i < handlers.size(); ++i)
    if (handlers[i] != luaHandlers_[i] && !engine.settingMarks.Marked(kHandlerFields[i]))
      return Found("a save from elsewhere named a Lua function the engine calls without its mark",
                   std::string(kHandlerNames[i]) + " = " + Shown(handlers[i]));
  for (const std::string& file : engine.macroFiles)
    if (ScriptKey(file) != "macro.iet" &&
        std::find(macroFiles_.begin(), macroFiles_.end(), file) == macroFiles_.end())
      return Found("a save from elsewhere added a macro file", Shown(file));
  const std::string& layer = engine.currentMessageLayerName;
  if (layer.size() > kMostLayerNameBytes || !engine.stage->messageLayers.count(layer))
    return Found("a save from elsewhere named a message layer the game does not have", Shown(layer));
  return settings_.Judge(engine);
}

Finding GameStateChecks::ScopesFinding(CVelmora& engine) const {
  const CVelmoraVariables& variables = *engine.variables;
  if (variables.ScopeCount() > engine.callStack.size())
    return Found("a scope was left without its call frame",
                 std::to_string(variables.ScopeCount()) + " scopes, " +
                     std::to_string(engine.callStack.size()) + " call frames");
  if (variables.ScopesHoldKeptElsewhere())
    return Found("a scope holds the player's data", "a \"g.\", \"s.\" or \"t.\" name in a scope");
  return "";
}

bool GameStateChecks::IsGamesScript(const std::string& name) const {
  if (scripts_.count(ScriptKey(name)) != 0) return true;
  // A script file that was there before the input, under a name that the engine opens
  // as the game's (a game that keeps its saves in its own folder has their scripts).
  return codeKeys_.count(ScriptKey(name)) != 0 && IsGameScriptName(name);
}

Finding GameStateChecks::ScriptsFinding(const CVelmora& engine) const {
  const auto named = [this](const std::string& where, const std::string& name) -> Finding {
    if (name.empty() || IsGamesScript(name)) return "";
    return Found("the game state names a script the game did not have", where + ": " + Shown(name));
  };
  Finding finding = named("the cursor", engine.caret.file);
  for (const CCaret& frame : engine.callStack)
    if (finding.empty()) finding = named("a call frame", frame.file);
  if (finding.empty() && ScriptKey(engine.rclickFile) != ScriptKey(rclickFile_))
    finding = named("the right-click script", engine.rclickFile);
  if (!finding.empty()) return finding;
  // A script that a block from elsewhere names, to jump, call or add: its file name,
  // when that is code.
  VisitHeldBlocks(engine, [&](const char* holder, const CScriptBlock& block) {
    if (!IsMarked(block)) return false;
    const auto file = block.params.find("file");
    if (file == block.params.end() || file->second.empty() || file->second[0] == '$' ||
        !NamesCode(file->second) || IsGamesScript(file->second))
      return false;
    finding = Found("a block from elsewhere names a script the game did not have",
                    std::string(holder) + ": [" + block.command + " file=" + Shown(file->second) + "]");
    return true;
  });
  return finding;
}

Finding GameStateChecks::RecordsFinding(const CVelmora& engine) const {
  const CSaveData& saved = *engine.saveData;
  const auto unmarked = [](const std::string& what, const CScriptBlock& block) {
    return Found("a record that a block from elsewhere changed lost its mark",
                 what + ": " + Shown(block.ToTagText()));
  };
  for (const auto& [id, records] : layerRecords_) {
    // The layers that the engine itself moves (the glyph's) are not judged.
    if (id != kGamesStillLayer) continue;
    const auto now = saved.layerRecords.find(id);
    if (now == saved.layerRecords.end()) continue;
    for (const CScriptBlock& block : now->second) {
      const bool games = std::any_of(records.begin(), records.end(),
                                     [&block](const CScriptBlock& own) { return SameBlock(own, block); });
      if (!games && !IsMarked(block)) return unmarked("the layer " + id, block);
    }
  }
  for (const auto& [id, block] : saved.soundEffectBlocks) {
    if (block.command.empty() && block.params.empty()) continue;
    const auto own = soundEffects_.find(id);
    if ((own == soundEffects_.end() || !SameBlock(own->second, block)) && !IsMarked(block))
      return unmarked("the sound effect " + id, block);
  }
  if (!SameBlock(saved.musicBlock, music_) && !IsMarked(saved.musicBlock))
    return unmarked("the music", saved.musicBlock);
  return "";
}

}  // namespace velmora::fuzz
