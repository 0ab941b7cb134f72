#include "engine/savedata/foreign/savedstatefilter.h"

#include <algorithm>

#include "classes/string/mbstring.h"
#include "engine/backlog/cbacklog.h"
#include "engine/compiler/scriptsource.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/gameblockindex.h"
#include "engine/savedata/foreign/inerttags.h"
#include "engine/savedata/foreign/recordedkinds.h"
#include "engine/savedata/foreign/settingrules.h"
#include "engine/savedata/gamestatefields.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

// A field that drops more blocks than this is logged with one line and the count.
constexpr size_t kLinesPerField = 8;

const char kNotAGameScript[] = "ゲームの外のスクリプトを指すため、セーブデータから受け取りません。";
const char kNotAGameBlock[] = "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。";
const char kNotReadBack[] =
    "タグの文字列にすると同じタグに読み戻せないため、セーブデータから受け取りません。";
const char kMovieMadeSkippable[] = "スキップできない動画のため、スキップできるようにして受け取ります。";
const char kNotRecordedThere[] = "エンジンがこの記録に残すタグではないため、セーブデータから受け取りません。";
const char kHandlerDropped[] = "ゲームのスクリプトにないハンドラとその値を外して受け取ります。";

// A movie over the game that the player could not leave: a video block that runs, or is
// a block's handler, without `id` (which makes a layer and never waits), whose skip
// mode is not the one a click or skipping ends.
bool LocksInAMovie(const CScriptBlock& block, bool commandRuns) {
  auto handler = block.params.find("handler");
  const bool video = (commandRuns && block.command == "video") ||
                     (handler != block.params.end() && handler->second == "video");
  if (!video || block.params.count("id")) return false;
  auto skip = block.params.find("skip");
  return skip != block.params.end() && skip->second != "1";
}

bool IsResumable(CCaret::STATUS status) {
  return status == CVelmora::RUNNING || status == CVelmora::CLICK_WAIT || status == CVelmora::STOP ||
         status == CVelmora::WAIT;
}

}  // namespace

CSavedStateFilter::CSavedStateFilter(CVelmora& engine, std::string saveName, CSaveData::Origin origin)
    : engine_(engine), saveName_(std::move(saveName)), origin_(origin) {}

CSavedStateFilter::~CSavedStateFilter() = default;

bool CSavedStateFilter::Refuses(const CGameState& state) {
  std::vector<const std::string*> scripts = {&state.caret.file};
  for (const CCaret& frame : state.callStack) scripts.push_back(&frame.file);
  for (const std::string* file : scripts) {
    if (RunsIn(*file)) continue;
    engine_.Log(1, "%s: ゲームの外のスクリプト %s を指すため、読み込みません。", saveName_.c_str(),
                file->c_str());
    return true;
  }
  return false;
}

bool CSavedStateFilter::Takes(int32_t field, bool inArchive) const {
  if (!rules_) return inArchive;
  return inArchive && !rules_->NotTaken(field);
}

CSettingMarks CSavedStateFilter::SettingMarksAfterLoad(const std::function<bool(int32_t)>& inArchive) const {
  return rules_ ? rules_->MarksAfterLoad(inArchive) : CSettingMarks();
}

void CSavedStateFilter::Admit(CGameState& state, CBackLog& backlog, const std::vector<std::string>& attached,
                              const CSettingMarks& marks) {
  AdmitNames(state);
  AdmitCursors(state);
  const bool foreign = origin_ == CSaveData::Origin::kForeign;
  // A save from elsewhere's settings are all judged; a marked save's only the marked.
  marks_ = marks;
  rules_ = std::make_unique<CSettingRules>(engine_, state, backlog, attached, foreign ? nullptr : &marks_);
  const bool withNames = rules_->WantsGameScriptNames();
  // What no tag of the engine records goes first: nothing below may keep it.
  AdmitRecordKinds(state, backlog);
  // The acting blocks and the handlers are gathered first, so that the game's scripts
  // are searched once for all of them and for the names that settings may give; then
  // each block is judged.
  const auto admitBlocks = [&] {
    if (foreign) {
      AdmitHeldBlocks(state, backlog);
    } else {
      AdmitMarkedHandlers(state, backlog);
    }
  };
  asking_ = true;
  admitBlocks();
  if (foreign || withNames || !asked_.empty())
    index_ = std::make_unique<CGameBlockIndex>(engine_, asked_, withNames);
  asked_.clear();
  asking_ = false;
  admitBlocks();
  rules_->Admit(index_ ? index_->Names() : nullptr);
  LogNoted();
  rules_->LogChanges(engine_, saveName_);
}

void CSavedStateFilter::AdmitHeldBlocks(CGameState& state, CBackLog& backlog) {
  AdmitQueue(state.caret.queue, kCaretField);
  for (CCaret& frame : state.callStack) AdmitQueue(frame.queue, kCallStackField);
  for (int32_t event = 0; event < CVelmora::EVENT_BLOCK_COUNT; ++event) {
    CScriptBlock& block = state.eventBlocks[static_cast<size_t>(event)];
    if (!block.command.empty() && !Admits(block, Holder::kEvent, EventBlockField(event)))
      block = CScriptBlock();
  }
  for (auto handler = state.pushHandlers.begin(); handler != state.pushHandlers.end();)
    handler = Admits(handler->second, Holder::kEvent, kPushHandlersField) ? std::next(handler)
                                                                          : state.pushHandlers.erase(handler);
  AdmitLists(state.pageBlocks, kPageBlocksField);
  AdmitBlocks(state.pageStartSettings, kPageStartSettingsField);
  AdmitBlocks(state.pendingSettings, kPendingSettingsField);
  AdmitLists(state.layerRecords, kLayerRecordsField);
  AdmitBlocks(state.soundEffectBlocks, kSoundEffectsField);
  if (state.musicRecorded && !Admits(state.musicBlock, Holder::kRuns, kMusicBlockField)) {
    state.musicRecorded = false;
    state.musicBlock = CScriptBlock();
  }
  // A page shown again writes only text, but a script that lists it may run any block.
  for (std::vector<CScriptBlock>& page : backlog.GetPageBlocks()) AdmitList(page, kBacklogField);
}

void CSavedStateFilter::AdmitNames(CGameState& state) {
  if (!IsScript(state.rclickFile)) {
    static const std::string kDefault = "rclick.iet";
    engine_.Log(1, "%s: 右クリックのスクリプト %s はゲームのスクリプトではないため、%s を使います。",
                saveName_.c_str(), state.rclickFile.c_str(), kDefault.c_str());
    state.rclickFile = kDefault;
  }
  std::vector<std::string>& macros = state.macroFiles;
  const bool hadMacros = !macros.empty();
  macros.erase(std::remove_if(
                   macros.begin(), macros.end(),
                   [this](const std::string& file) {
                     if (IsScript(file)) return false;
                     engine_.Log(1, "%s: マクロのファイル %s はゲームのスクリプトではないため、使いません。",
                                 saveName_.c_str(), file.c_str());
                     return true;
                   }),
               macros.end());
  if (hadMacros && macros.empty()) macros.assign(1, "macro.iet");
}

void CSavedStateFilter::AdmitCursors(CGameState& state) {
  // The right-click script runs in a call of its own, and the calls it makes inside are
  // counted on top of that one: leaving it returns from no call of the game's.
  if (state.inRClick && state.callStack.empty()) state.inRClick = false;
  const int32_t mostDepth = state.inRClick ? static_cast<int32_t>(state.callStack.size()) - 1 : 0;
  state.rclickCallDepth = std::clamp(state.rclickCallDepth, 0, mostDepth);
  std::vector<CCaret*> cursors = {&state.caret};
  for (CCaret& frame : state.callStack) cursors.push_back(&frame);
  for (CCaret* cursor : cursors) {
    // A wait saved without its end (the end of a sound or a movie of the old game) and
    // a transient state would wait for ever: the cursor runs on from its place.
    for (CCaret::STATUS* status : {&cursor->status, &cursor->previousStatus}) {
      if (!IsResumable(*status) || (*status == CVelmora::WAIT && cursor->waitUntil == 0))
        *status = CVelmora::RUNNING;
    }
  }
}

CSavedStateFilter::Script CSavedStateFilter::FindScript(const std::string& name) {
  auto known = scripts_.find(name);
  if (known != scripts_.end()) return known->second;
  // A script compiled already is the game's; any other is looked for as the engine
  // opens scripts.
  std::string found = name;
  Script verdict = Script::kGame;
  if (!engine_.scripts.count(name)) {
    if (engine_.scripts.count(name + ".iet")) {
      found = name + ".iet";
    } else {
      std::string text;
      const ScriptLookup lookup = FindScriptSource(found, text);
      verdict = lookup == ScriptLookup::kFound     ? Script::kGame
                : lookup == ScriptLookup::kMissing ? Script::kMissing
                                                   : Script::kRefused;
    }
  }
  // What a save from elsewhere names is a script file of the game's, nothing else, and
  // one that is there at its load: a file that appears later (a download) is no script.
  // The engine's own macro and right-click files are named whatever the save says.
  const bool engineDefault = name == "macro.iet" || name == "rclick.iet";
  if (origin_ == CSaveData::Origin::kForeign &&
      (!HasExtension(found, ".iet") || (verdict == Script::kMissing && !engineDefault)))
    verdict = Script::kRefused;
  scripts_.emplace(name, verdict);
  return verdict;
}

bool CSavedStateFilter::IsScript(const std::string& name) {
  // An empty name names no script: the end of one, or a handler's own cursor.
  return name.empty() || FindScript(name) != Script::kRefused;
}

bool CSavedStateFilter::RunsIn(const std::string& name) {
  if (name.empty()) return true;
  // A script of the player's own game that is gone fails when it is reached, as it
  // always did; a save from elsewhere must run in a script of this game.
  const Script script = FindScript(name);
  return script == Script::kGame || (script == Script::kMissing && origin_ == CSaveData::Origin::kOwn);
}

bool CSavedStateFilter::Admits(CScriptBlock& block, Holder holder, int32_t field) {
  if (!block.ReadsBackFromTagText()) {
    if (!asking_) Note(dropped_, field, block, kNotReadBack);
    return asking_;
  }
  auto file = block.params.find("file");
  if (file != block.params.end() && (holder == Holder::kEvent || NamesScriptFile(block)) &&
      !IsScript(file->second)) {
    if (!asking_) Note(dropped_, field, block, kNotAGameScript);
    return asking_;
  }
  const bool inert = (holder == Holder::kEvent || IsInertCommand(block)) && HasInertHandler(block);
  const bool locksInAMovie = LocksInAMovie(block, holder == Holder::kRuns);
  // A record's handler runs as the game's own once a script lists its page and builds
  // it again: even an inert one is the game's only as the game's very block.
  const bool handsToAHandler = holder == Holder::kRuns && HandsToAHandler(field, block);
  if (inert && !locksInAMovie && !handsToAHandler) return true;
  if (asking_) {
    asked_.push_back(&block);
    return true;
  }
  if (index_->Holds(block)) return true;
  if (!inert) {
    Note(dropped_, field, block, kNotAGameBlock);
    return false;
  }
  if (handsToAHandler) {
    // Without its handler it plays no movie either.
    JudgeHandler(field, block);
    return true;
  }
  MakeSkippable(field, block);
  return true;
}

void CSavedStateFilter::AdmitRecordKinds(CGameState& state, CBackLog& backlog) {
  const bool foreign = origin_ == CSaveData::Origin::kForeign;
  const auto kept = [this, foreign](int32_t field, const std::string& key, const CScriptBlock& block) {
    if ((!foreign && block.foreignLoad != CScriptBlock::kMarkedInSave) || RecordedThere(field, key, block))
      return true;
    Note(dropped_, field, block, kNotRecordedThere);
    return false;
  };
  const auto keepInList = [&kept](int32_t field, const std::string& key, std::vector<CScriptBlock>& blocks) {
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [&](const CScriptBlock& block) { return !kept(field, key, block); }),
                 blocks.end());
  };
  for (auto& [layer, blocks] : state.pageBlocks) keepInList(kPageBlocksField, layer, blocks);
  for (std::vector<CScriptBlock>& page : backlog.GetPageBlocks()) keepInList(kBacklogField, "", page);
  for (auto& [id, blocks] : state.layerRecords) keepInList(kLayerRecordsField, id, blocks);
  const auto keepInMap = [&kept](int32_t field, std::map<std::string, CScriptBlock>& blocks) {
    for (auto entry = blocks.begin(); entry != blocks.end();)
      entry = kept(field, entry->first, entry->second) ? std::next(entry) : blocks.erase(entry);
  };
  keepInMap(kPageStartSettingsField, state.pageStartSettings);
  keepInMap(kPendingSettingsField, state.pendingSettings);
  keepInMap(kSoundEffectsField, state.soundEffectBlocks);
  if (state.musicRecorded && !kept(kMusicBlockField, "", state.musicBlock)) {
    state.musicRecorded = false;
    state.musicBlock = CScriptBlock();
  }
}

void CSavedStateFilter::AdmitMarkedHandlers(CGameState& state, CBackLog& backlog) {
  const auto judge = [this](int32_t field, std::vector<CScriptBlock>& blocks) {
    for (CScriptBlock& block : blocks) {
      if (block.foreignLoad != CScriptBlock::kMarkedInSave || !HandsToAHandler(field, block)) continue;
      if (asking_) {
        asked_.push_back(&block);
      } else {
        JudgeHandler(field, block);
      }
    }
  };
  for (auto& [layer, blocks] : state.pageBlocks) judge(kPageBlocksField, blocks);
  for (std::vector<CScriptBlock>& page : backlog.GetPageBlocks()) judge(kBacklogField, page);
  for (auto& [id, blocks] : state.layerRecords) judge(kLayerRecordsField, blocks);
}

void CSavedStateFilter::JudgeHandler(int32_t field, CScriptBlock& block) {
  if (index_->Holds(block)) return;
  Note(handlersDropped_, field, block, kHandlerDropped);
  DropHandler(block);
}

void CSavedStateFilter::AdmitQueue(CBlockQueue& queue, int32_t field) {
  queue.KeepIf([this, field](CScriptBlock& block) { return Admits(block, Holder::kRuns, field); });
}

void CSavedStateFilter::AdmitList(std::vector<CScriptBlock>& blocks, int32_t field) {
  // Admits may change a block it keeps, which the predicate of remove_if may not.
  auto kept = blocks.begin();
  for (auto block = blocks.begin(); block != blocks.end(); ++block) {
    if (!Admits(*block, Holder::kRuns, field)) continue;
    if (kept != block) *kept = std::move(*block);
    ++kept;
  }
  blocks.erase(kept, blocks.end());
}

void CSavedStateFilter::AdmitLists(std::map<std::string, std::vector<CScriptBlock>>& lists, int32_t field) {
  for (auto& [key, blocks] : lists) AdmitList(blocks, field);
}

void CSavedStateFilter::AdmitBlocks(std::map<std::string, CScriptBlock>& blocks, int32_t field) {
  for (auto entry = blocks.begin(); entry != blocks.end();) {
    const bool kept = entry->second.command.empty() || Admits(entry->second, Holder::kRuns, field);
    entry = kept ? std::next(entry) : blocks.erase(entry);
  }
}

void CSavedStateFilter::MakeSkippable(int32_t field, CScriptBlock& block) {
  Note(madeSkippable_, field, block, kMovieMadeSkippable);
  block.params["skip"] = "1";
}

void CSavedStateFilter::Note(std::map<int32_t, Noted>& noted, int32_t field, const CScriptBlock& block,
                             const char* message) {
  Noted& entry = noted[field];
  if (++entry.count > kLinesPerField) return;
  CScriptBlock shown = block;
  // A password that a hostile save carries is still none for the log.
  if (auto pass = shown.params.find("pass"); pass != shown.params.end()) pass->second = "****";
  // A NUL byte, which would end the log line, is shown as an escape.
  entry.lines.push_back(ReplaceAll(shown.MakeErrorMessage(saveName_, platform::Utf8ToGameText(message)),
                                   std::string(1, '\0'), "\\0"));
}

void CSavedStateFilter::LogNoted() {
  const auto log = [this](std::map<int32_t, Noted>& noted, const char* many) {
    for (const auto& [field, entry] : noted) {
      if (entry.count > kLinesPerField) {
        engine_.Log(1, many, saveName_.c_str(), static_cast<int>(field),
                    static_cast<unsigned long>(entry.count));
        continue;
      }
      for (const std::string& line : entry.lines) engine_.Log(1, "%s", line.c_str());
    }
    noted.clear();
  };
  log(dropped_,
      "%s: セーブデータのフィールド%dから、ゲームのスクリプトにないタグなど%lu個を受け取りません。");
  log(madeSkippable_, "%s: セーブデータのフィールド%dの動画%lu個を、スキップできるようにして受け取ります。");
  log(handlersDropped_,
      "%s: "
      "セーブデータのフィールド%dのタグ%"
      "lu個から、ゲームのスクリプトにないハンドラとその値を外して受け取ります。");
}

}  // namespace velmora
