/*
 * Judges the settings that a load brings into a CGameState against the running engine's settings.
 * Each Admit step checks one group of fields and then keeps a value, restores its value from
 * before the load or from the start, or cuts it, and records the field in changes_. The
 * constructor gathers the layer names the save itself makes. A caller asks WantsGameScriptNames
 * first and builds the script-name index only when it is wanted, then passes it to Admit, which
 * keeps it for AdmitsLayer and AdmitScripts. MarksAfterLoad then derives the marks the game
 * carries forward, and InadmissibleSettings runs the same rules over a copy of the live game.
 */
#include "engine/savedata/foreign/settingrules.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/lua/gamefunctionbyname.h"
#include "engine/savedata/foreign/gameblockindex.h"
#include "engine/savedata/foreign/gamestatefieldrules.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/savemark.h"

namespace velmora {

// These asserts stop the build if these field numbers, or the two byte bounds, drift from the
// values other code relies on.
static_assert(CSaveMark::kField == 99, "the inventory names the save's mark by its field");
static_assert(kSettingMarksField == 72, "the inventory names the setting marks by their field");
static_assert(kMostGameFunctionNameBytes == kMostSettingTextBytes,
              "a handler name that a load takes is one that its calls may find");

namespace {

// What the engine's start makes current and where it shows the backlog.
const char kStartLayer[] = "";
const char kStartBacklogLayer[] = "backlog";
const char kStartMacroFile[] = "macro.iet";
const char kStartRClickFile[] = "rclick.iet";

// Same order as the four tween maps in AdmitPerLayer, which indexes both arrays together.
constexpr int32_t kTweenFields[] = {kCharInTweensField, kCharOutTweensField, kShowTweensField,
                                    kHideTweensField};
// The Lua handler fields, each mapped to its member by both HandlerOf overloads; 70 reaches the
// default case, luaOnLoad.
constexpr int32_t kHandlerFields[] = {34, 38, 50, 69, 70};

// The backlog's tween lists, by the scetween type that fills them.
struct BacklogTweenList {
  const char* type;
  bool up;
  bool out;
};
// Each type is the entry key that MarksAfterLoad gives a non-empty backlog list, and up and out
// select the list through GetTweenList.
constexpr BacklogTweenList kBacklogTweenLists[] = {{"backlog_down_in", false, false},
                                                   {"backlog_down_out", false, true},
                                                   {"backlog_up_in", true, false},
                                                   {"backlog_up_out", true, true}};

// The bound counts the string's bytes, so a multibyte name uses up the bound faster than its
// character count suggests.
bool WithinTextBound(const std::string& text) {
  return text.size() <= kMostSettingTextBytes;
}

// Called only with fields from kHandlerFields, so the default case serves field 70.
std::string* HandlerOf(CGameState& state, int32_t field) {
  switch (field) {
    case 34:
      return &state.luaOnEnterFrame;
    case 38:
      return &state.luaOnClickWaitIn;
    case 50:
      return &state.luaOnClickWaitOut;
    case 69:
      return &state.luaOnSave;
    default:
      return &state.luaOnLoad;
  }
}

// The same mapping on the running engine, giving the value that TakeAsTheGameHadIt falls back to.
const std::string& HandlerOf(const CVelmora& engine, int32_t field) {
  switch (field) {
    case 34:
      return engine.luaOnEnterFrame;
    case 38:
      return engine.luaOnClickWaitIn;
    case 50:
      return engine.luaOnClickWaitOut;
    case 69:
      return engine.luaOnSave;
    default:
      return engine.luaOnLoad;
  }
}

}  // namespace

CSettingRules::CSettingRules(const CVelmora& before, CGameState& state, CBackLog& backlog,
                             const std::vector<std::string>& attached, const CSettingMarks* judged)
    : before_(before), state_(state), backlog_(backlog), judged_(judged) {
  // The layers a save may name are those attached in its tree plus any layer it keeps page blocks,
  // page-start properties, page-start settings or pending settings for.
  saveLayers_.insert(attached.begin(), attached.end());
  for (const auto& [layer, blocks] : state.pageBlocks) saveLayers_.insert(layer);
  for (const auto& [layer, stack] : state.pageStartProperties) saveLayers_.insert(layer);
  for (const auto& [layer, block] : state.pageStartSettings) saveLayers_.insert(layer);
  for (const auto& [layer, block] : state.pendingSettings) saveLayers_.insert(layer);
}

// With no marks (a save from elsewhere) every field is judged; otherwise only a field whose whole
// is marked is judged.
bool CSettingRules::Judged(int32_t field) const {
  return !judged_ || judged_->Marked(field);
}

// An entry is judged when either the entry itself or its whole field is marked.
bool CSettingRules::JudgedEntry(int32_t field, const std::string& entry) const {
  return !judged_ || judged_->MarkedEntry(field, entry);
}

// Leaves out the script index, so WantsGameScriptNames can decide whether the index is needed at
// all.
bool CSettingRules::AdmitsLayerUnsearched(const std::string& name) const {
  return WithinTextBound(name) &&
         (name == kStartLayer || name == kStartBacklogLayer || saveLayers_.count(name));
}

bool CSettingRules::AdmitsLayer(const std::string& name) const {
  // names_ is null until Admit sets it, so before then only the unsearched check counts.
  return AdmitsLayerUnsearched(name) ||
         (names_ && WithinTextBound(name) && names_->messageLayers.count(name));
}

bool CSettingRules::AdmitsTexts(const std::vector<std::string>& texts) const {
  // Both the list length and each text's byte size must be within bounds; an empty list passes.
  return texts.size() <= kMostSettingEntries && std::all_of(texts.begin(), texts.end(), WithinTextBound);
}

std::vector<const std::string*> CSettingRules::JudgedLayerNames() const {
  std::vector<const std::string*> names;
  // The pointers point into state_, and only judged fields and judged entries contribute.
  if (Judged(kCurrentMessageLayerField)) names.push_back(&state_.currentMessageLayerName);
  if (Judged(kMessageLayerStackField))
    for (const std::string& name : state_.messageLayerStack) names.push_back(&name);
  if (Judged(kBacklogMessageLayerField)) names.push_back(&state_.backlogMessageLayer);
  const auto keys = [&](int32_t field, const auto& map) {
    // In the per-layer maps the key is the layer name, so each key is judged as its own entry.
    for (const auto& [layer, value] : map)
      if (JudgedEntry(field, layer)) names.push_back(&layer);
  };
  keys(kAutoModeIconsField, state_.autoModeIcons);
  keys(kBacklogIconsField, state_.backlogIcons);
  keys(kGlyphsField, state_.glyphs);
  keys(kCharInTweensField, state_.charInTweens);
  keys(kCharOutTweensField, state_.charOutTweens);
  keys(kShowTweensField, state_.showTweens);
  keys(kHideTweensField, state_.hideTweens);
  return names;
}

bool CSettingRules::WantsGameScriptNames() const {
  // Returns true at the first judged name that only the index could admit, for example a judged
  // right-click file other than rclick.iet.
  if (Judged(kMacroFilesField))
    for (const std::string& file : state_.macroFiles)
      if (file != kStartMacroFile) return true;
  if (Judged(kRClickFileField) && state_.rclickFile != kStartRClickFile) return true;
  for (const std::string* name : JudgedLayerNames())
    if (!AdmitsLayerUnsearched(*name)) return true;
  return false;
}

void CSettingRules::Note(int32_t field, Outcome outcome) {
  // Only a field's first outcome is kept, so LogChanges writes one line per field even when
  // several entries or steps changed it.
  for (const Change& change : changes_)
    if (change.field == field) return;
  changes_.push_back({field, outcome});
}

bool CSettingRules::GameHadItself(int32_t field) const {
  // This reads the running engine's marks, not judged_: the fallback depends on who set the value
  // before the load.
  return !before_.settingMarks.Marked(field);
}

bool CSettingRules::GameHadItselfEntry(int32_t field, const std::string& entry) const {
  return !before_.settingMarks.MarkedEntry(field, entry);
}

template <typename Value>
void CSettingRules::TakeAsTheGameHadIt(int32_t field, Value& value, const Value& before, const Value& start) {
  // Example: a judged autoSaveMode of 5 becomes before_.autoSaveMode (kAsBefore) when the game had
  // set it itself, and 0 (kAsAtStart) otherwise.
  const bool itself = GameHadItself(field);
  const Value& had = itself ? before : start;
  // When the value already equals the fallback, it is left as is and nothing is noted.
  if (value == had) return;
  value = had;
  Note(field, itself ? Outcome::kAsBefore : Outcome::kAsAtStart);
}

void CSettingRules::Admit(const GameScriptNames* names) {
  // names_ is set before the steps below because AdmitsLayer and AdmitScripts read it; a null
  // names_ means no name is searched in the game's scripts.
  names_ = names;
  if (Judged(kAutoSaveModeField) && (state_.autoSaveMode < 0 || state_.autoSaveMode > 2))
    TakeAsTheGameHadIt(kAutoSaveModeField, state_.autoSaveMode, before_.autoSaveMode, 0);
  AdmitLayerNames();
  AdmitScripts();
  AdmitPerLayer();
  AdmitTexts();
  AdmitKeys();
  AdmitHandlers();
}

void CSettingRules::AdmitLayerNames() {
  const auto admit = [this](int32_t field, std::string& name, const char* start) {
    // A rejected name falls back directly to the start's layer, never to the game's earlier name.
    if (!Judged(field) || AdmitsLayer(name)) return;
    name = start;
    Note(field, Outcome::kAsAtStart);
  };
  admit(kCurrentMessageLayerField, state_.currentMessageLayerName, kStartLayer);
  admit(kBacklogMessageLayerField, state_.backlogMessageLayer, kStartBacklogLayer);
  if (!Judged(kMessageLayerStackField)) return;
  std::deque<std::string>& stack = state_.messageLayerStack;
  // The newest are those that /chgmsg goes back to.
  if (stack.size() > kMostSettingEntries) {
    // With kMostSettingEntries = N and N+3 names on the stack, the three at the front are erased
    // and the last N are kept.
    stack.erase(stack.begin(), stack.end() - static_cast<std::ptrdiff_t>(kMostSettingEntries));
    Note(kMessageLayerStackField, Outcome::kCut);
  }
  // Note keeps only the first outcome, so a stack that was cut logs as kCut even if names in it
  // are also replaced.
  for (std::string& name : stack) admit(kMessageLayerStackField, name, kStartLayer);
}

void CSettingRules::AdmitScripts() {
  if (Judged(kMacroFilesField)) {
    std::vector<std::string>& files = state_.macroFiles;
    std::vector<std::string> kept;
    for (const std::string& file : files) {
      // A file is kept when it is macro.iet or a file the game's macroadds name, only once, and
      // only while the list is under the entry limit; the order is preserved.
      const bool named = file == kStartMacroFile || (names_ && names_->macroFiles.count(file));
      if (named && kept.size() < kMostSettingEntries &&
          std::find(kept.begin(), kept.end(), file) == kept.end())
        kept.push_back(file);
    }
    // Any dropped file, whether unknown, duplicate or past the limit, counts as a cut.
    if (kept.size() != files.size()) {
      Note(kMacroFilesField, Outcome::kCut);
      // A list that lost every file gets macro.iet, but a list that was empty to begin with stays
      // empty.
      if (kept.empty() && !files.empty()) kept.assign(1, kStartMacroFile);
      files = std::move(kept);
    }
  }
  std::string& rclick = state_.rclickFile;
  // With names_ null, any right-click file other than rclick.iet is replaced.
  if (Judged(kRClickFileField) && rclick != kStartRClickFile &&
      !(names_ && names_->rclickFiles.count(rclick))) {
    rclick = kStartRClickFile;
    Note(kRClickFileField, Outcome::kAsAtStart);
  }
}

void CSettingRules::AdmitPerLayer() {
  // An entry of another layer than the settings may name is dropped; one past its bounds
  // is the entry the game had for that layer itself, when it had one.
  const auto admit = [this](int32_t field, auto& entries, const auto& beforeEntries, auto within) {
    // The iterator advances only when an entry is kept, because erase already returns the next
    // entry.
    for (auto entry = entries.begin(); entry != entries.end();) {
      if (!JudgedEntry(field, entry->first) || (AdmitsLayer(entry->first) && within(entry->second))) {
        ++entry;
        continue;
      }
      auto was = beforeEntries.find(entry->first);
      // For example, a glyph with an overlong path on an admitted layer reverts to the game's
      // glyph for that layer; the same glyph on an unknown layer is erased.
      if (AdmitsLayer(entry->first) && was != beforeEntries.end() &&
          GameHadItselfEntry(field, entry->first)) {
        entry->second = was->second;
        Note(field, Outcome::kAsBefore);
        ++entry;
      } else {
        entry = entries.erase(entry);
        Note(field, Outcome::kCut);
      }
    }
  };
  const auto iconWithin = [](const CVelmora::CIconInfo& icon) { return WithinTextBound(icon.path); };
  admit(kAutoModeIconsField, state_.autoModeIcons, before_.autoModeIcons, iconWithin);
  admit(kBacklogIconsField, state_.backlogIcons, before_.backlogIcons, iconWithin);
  admit(kGlyphsField, state_.glyphs, before_.glyphs, [](const CVelmora::CGlyphInfo& glyph) {
    return WithinTextBound(glyph.linePath) && WithinTextBound(glyph.pagePath);
  });
  // Every save's tween lists are cut to what scetween keeps as they are read
  // (savedtweenlists.h); a setting of another layer goes.
  CGameState::TweenMap* const lists[] = {&state_.charInTweens, &state_.charOutTweens, &state_.showTweens,
                                         &state_.hideTweens};
  const CGameState::TweenMap* const beforeLists[] = {&before_.charInTweens, &before_.charOutTweens,
                                                     &before_.showTweens, &before_.hideTweens};
  // Tween values have no bound here, so only judging and the layer name decide.
  for (size_t i = 0; i < 4; ++i)
    admit(kTweenFields[i], *lists[i], *beforeLists[i], [](const CVelmora::TweenInfos&) { return true; });
}

void CSettingRules::AdmitTexts() {
  // The sync sounds fall back as a whole when their count or any one text is out of bounds.
  if (Judged(kAutoModeSyncSoundsField) && !AdmitsTexts(state_.autoModeSyncSounds))
    TakeAsTheGameHadIt(kAutoModeSyncSoundsField, state_.autoModeSyncSounds, before_.autoModeSyncSounds, {});
  const auto layers = [this](int32_t field, std::set<std::string>& paths, const std::set<std::string>& was) {
    // The set is copied into a vector only so AdmitsTexts can check it.
    if (Judged(field) && !AdmitsTexts(std::vector<std::string>(paths.begin(), paths.end())))
      TakeAsTheGameHadIt(field, paths, was, {});
  };
  layers(kHideLayersField, state_.hideLayers, before_.hideLayers);
  layers(kBacklogHideLayersField, state_.backlogHideLayers, before_.backlogHideLayers);
  if (!Judged(kDefaultFontField)) return;
  // Places and sizes are held within their bound as the property is read.
  CFontProperty& font = state_.defaultFont;
  static const CFontProperty kStartFont;
  // Both faces are checked separately but noted under the single font field.
  if (!WithinTextBound(font.face))
    TakeAsTheGameHadIt(kDefaultFontField, font.face, before_.defaultFont.face, kStartFont.face);
  if (!WithinTextBound(font.rubyface))
    TakeAsTheGameHadIt(kDefaultFontField, font.rubyface, before_.defaultFont.rubyface, kStartFont.rubyface);
}

void CSettingRules::AdmitKeys() {
  // The keys of a role as the game had them: the running game's, unless a block from
  // elsewhere set them; then the engine's own defaults.
  CVelmora::CVelmoraKeyConfig start;
  // start holds only the default roles and serves as the fallback for a role that a block from
  // elsewhere had set.
  start.AddDefaultRoles();
  // The roles checked are those that had keys before the load plus every default role.
  std::set<int32_t> roles = before_.keyConfig->RolesWithKeys();
  for (int32_t role : start.RolesWithKeys()) roles.insert(role);
  CVelmora::CVelmoraKeyConfig& keys = *state_.keyConfig;
  for (int32_t role : roles) {
    const std::string key = std::to_string(role);
    // Only a judged role that now has no key is restored; a role with keys from the save keeps
    // them.
    if (!JudgedEntry(kKeyConfigField, key) || keys.HasKey(role)) continue;
    const bool itself = GameHadItselfEntry(kKeyConfigField, key);
    const CVelmora::CVelmoraKeyConfig& had = itself ? *before_.keyConfig : start;
    // When the fallback has no key for the role either, the role stays keyless and nothing is
    // noted.
    if (!had.HasKey(role)) continue;
    keys.TakeRoleKeys(role, had);
    Note(kKeyConfigField, itself ? Outcome::kAsBefore : Outcome::kAsAtStart);
  }
}

void CSettingRules::AdmitHandlers() {
  // A handler name comes back as a cursor comes back into the game's scripts: marked,
  // each call finds it only among the game's Lua functions (CVelmora::CallLuaHandler).
  for (int32_t field : kHandlerFields) {
    std::string& name = *HandlerOf(state_, field);
    // Only the length is checked here; whether the named function exists is decided at each call.
    if (Judged(field) && !WithinTextBound(name))
      TakeAsTheGameHadIt(field, name, HandlerOf(before_, field), std::string());
  }
}

bool CSettingRules::NotTaken(int32_t field) const {
  // What the player of this engine chose for debugging stays: a save would otherwise
  // trace every block into memory and onto the console.
  return (field == kDebugModeField || field == kDebugLevelField) && Judged(field);
}

CSettingMarks CSettingRules::MarksAfterLoad(const std::function<bool(int32_t)>& inArchive) const {
  if (judged_) {
    // For the player's own save, the marks it carried come back, with the debugging fields
    // unmarked because their values are not taken.
    CSettingMarks marks = *judged_;
    for (int32_t field : {kDebugModeField, kDebugLevelField}) marks.Note(field, false);
    return marks;
  }
  // For a save from elsewhere, every setting field in the archive is marked, and each per-layer
  // map gets one mark per key, so later loads judge it layer by layer.
  CSettingMarks marks;
  const auto mark = [&](int32_t field) {
    if (inArchive(field)) marks.Note(field, true);
  };
  const auto markKeys = [&](int32_t field, const auto& map) {
    if (!inArchive(field)) return;
    for (const auto& [key, value] : map) marks.NoteEntry(field, key, true);
  };
  for (const GameStateFieldRule& entry : kGameStateFields) {
    // Skips rows that are not settings and rows for sub-members, so each field is considered once.
    if (entry.rule != FieldRule::kSetting || entry.member != kWholeField) continue;
    // With judged_ null, NotTaken holds for both debugging fields, so they stay unmarked.
    if (NotTaken(entry.field)) continue;
    switch (entry.field) {
      case kAutoModeIconsField:
        markKeys(entry.field, state_.autoModeIcons);
        break;
      case kBacklogIconsField:
        markKeys(entry.field, state_.backlogIcons);
        break;
      case kGlyphsField:
        markKeys(entry.field, state_.glyphs);
        break;
      case kCharInTweensField:
        markKeys(entry.field, state_.charInTweens);
        break;
      case kCharOutTweensField:
        markKeys(entry.field, state_.charOutTweens);
        break;
      case kShowTweensField:
        markKeys(entry.field, state_.showTweens);
        break;
      case kHideTweensField:
        markKeys(entry.field, state_.hideTweens);
        break;
      default:
        mark(entry.field);
    }
  }
  // One entry mark per role that has keys, keyed by the role's number as text, which is the key
  // that AdmitKeys looks up.
  if (inArchive(kKeyConfigField))
    for (const auto& [role, keys] : state_.keyConfig->GetKeys())
      marks.NoteEntry(kKeyConfigField, std::to_string(role), true);
  // Only non-empty backlog tween lists are marked, each under its scetween type.
  if (inArchive(kBacklogField))
    for (const BacklogTweenList& list : kBacklogTweenLists)
      if (!backlog_.GetTweenList(list.up, list.out).empty()) marks.NoteEntry(kBacklogField, list.type, true);
  return marks;
}

void CSettingRules::LogChanges(CVelmora& engine, const std::string& saveName) const {
  // Writes one level 1 line per recorded change, telling whether the setting came back as before
  // the load, as at the start, or had parts dropped.
  for (const Change& change : changes_) {
    switch (change.outcome) {
      case Outcome::kAsBefore:
        engine.Log(1, "%s: セーブデータの設定（フィールド%d）は受け取れないため、ロード前のものを使います。",
                   saveName.c_str(), static_cast<int>(change.field));
        break;
      case Outcome::kAsAtStart:
        engine.Log(1, "%s: セーブデータの設定（フィールド%d）は受け取れないため、始めのものを使います。",
                   saveName.c_str(), static_cast<int>(change.field));
        break;
      case Outcome::kCut:
        engine.Log(1, "%s: セーブデータの設定（フィールド%d）のうち、受け取れないものを使いません。",
                   saveName.c_str(), static_cast<int>(change.field));
        break;
    }
  }
}

std::vector<int32_t> InadmissibleSettings(CVelmora& engine, bool all) {
  // A copy of the running game's settings, judged against the game itself: a setting
  // kept as it was stays, so that only what a rule would change is told.
  CGameState settings;
  // The music block is visited only while music is recorded: the copy visits the same
  // fields as the game, so that each member pairs with its own.
  settings.musicRecorded = engine.saveData->musicRecorded;
  // Records each field of the copy by type and address, in the order the fields are visited.
  struct Member {
    const std::type_info* type;
    void* value;
  };
  std::vector<Member> members;
  VisitGameStateFields(settings, settings, [&members](int32_t, auto& value) {
    members.push_back({&typeid(value), &value});
  });
  size_t next = 0;
  // The second walk goes over the live game in the same order and copies only the setting fields
  // into their paired members.
  VisitGameStateFields(engine, *engine.saveData, [&](int32_t id, auto& value) {
    using Value = std::remove_const_t<std::remove_reference_t<decltype(value)>>;
    const Member& member = members.at(next++);
    // A type mismatch means the two walks went out of step; the process aborts rather than write
    // through the wrong type.
    if (*member.type != typeid(Value)) std::abort();
    for (const GameStateFieldRule& entry : kGameStateFields)
      if (entry.field == id && entry.rule == FieldRule::kSetting) *static_cast<Value*>(member.value) = value;
  });
  // A detached backlog holding copies of the four tween lists, the only part of a backlog that
  // CSettingRules reads.
  CBackLog backlog(nullptr);
  for (const BacklogTweenList& list : kBacklogTweenLists)
    backlog.GetTweenList(list.up, list.out) = engine.backlog->GetTweenList(list.up, list.out);
  std::vector<std::string> layers;
  // The stage's message layers are passed as the attached layers.
  for (const auto& [name, entry] : engine.stage->messageLayers) layers.push_back(name);
  // With all, no marks are passed and every setting is judged; otherwise only the engine's marked
  // settings are.
  CSettingRules rules(engine, settings, backlog, layers, all ? nullptr : &engine.settingMarks);
  std::unique_ptr<CGameBlockIndex> index;
  // The index is built over no extra blocks, and only when a judged name needs the game's script
  // names.
  if (rules.WantsGameScriptNames())
    index = std::make_unique<CGameBlockIndex>(engine, std::vector<const CScriptBlock*>{}, true);
  rules.Admit(index ? index->Names() : nullptr);
  std::vector<int32_t> fields;
  // The caller receives only field numbers, one per changed field.
  for (const CSettingRules::Change& change : rules.Changes()) fields.push_back(change.field);
  return fields;
}

}  // namespace velmora
