/*
 * Judges the engine's settings after a load against a snapshot of them taken before it. The
 * constructor collects the right-click scripts that the game's scripts name. Note copies each
 * setting, and for tween lists only their sizes. Judge walks the settings in a fixed order and
 * returns the first refusal, or "" when none. Each check passes a value equal to the noted one;
 * any other value must keep within kMostTextBytes or kMostEntries, or be one of a known set. The
 * calls go: construct, Note before the load, Judge after it.
 */
#include "tests/fuzz/setting_checks.h"

#include <algorithm>

#include "engine/backlog/cbacklog.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/stage/cstage.h"

namespace velmora::fuzz {
namespace {

// The fields of the game state, as the finding names them.
constexpr int32_t kAutoSaveMode = 5;
// Each number shows in a finding as "field N"; the test compares the whole text, so changing a
// number changes what it expects.
constexpr int32_t kMessageLayerStack = 12;
constexpr int32_t kCharInTweens = 13;
constexpr int32_t kCharOutTweens = 14;
constexpr int32_t kHideLayers = 16;
constexpr int32_t kGlyphs = 18;
constexpr int32_t kAutoModeIcons = 19;
constexpr int32_t kBacklogIcons = 20;
constexpr int32_t kBacklog = 31;
constexpr int32_t kSyncSounds = 35;
constexpr int32_t kBacklogHideLayers = 37;
constexpr int32_t kRClickFile = 51;
constexpr int32_t kShowTweens = 59;
constexpr int32_t kHideTweens = 60;
constexpr int32_t kBacklogMessageLayer = 62;
constexpr int32_t kDefaultFont = 63;
constexpr int32_t kKeys = 65;

// The bound is inclusive: 256 bytes pass and 257 are refused.
bool ShortText(const std::string& text) {
  return text.size() <= SettingChecks::kMostTextBytes;
}

// Bounds both the entry count and each entry's length, so one 300-byte entry fails as surely as
// 300 short ones; an empty list passes.
template <typename Texts>
bool ShortList(const Texts& texts) {
  return texts.size() <= SettingChecks::kMostEntries && std::all_of(texts.begin(), texts.end(), ShortText);
}

// The field and the short description go in the detail; the test expects them after ": field "
// following the reason.
Finding Refused(int32_t field, const std::string& what) {
  return Found("a save from elsewhere left a setting its rule refuses",
               "field " + std::to_string(field) + " (" + what + ")");
}

// The tween lists of the message layers, by field.
std::vector<std::pair<int32_t, const std::map<std::string, CVelmora::TweenInfos>*>> TweenLists(
    const CVelmora& engine) {
  // The pointers point into the engine, so the result must not outlive it. Note and Judge both
  // iterate this list, so they agree on which field each map belongs to.
  return {{kCharInTweens, &engine.charInTweens},
          {kCharOutTweens, &engine.charOutTweens},
          {kShowTweens, &engine.showTweens},
          {kHideTweens, &engine.hideTweens}};
}

// Counts come out in (up, out) order: (false,false), (false,true), (true,false), (true,true). For
// example, GetTweenList(true, false) is index 2. Note and Judge use the same order, so index i
// compares like with like.
std::vector<size_t> BacklogTweenCounts(CVelmora& engine) {
  std::vector<size_t> counts;
  for (const bool up : {false, true})
    for (const bool out : {false, true}) counts.push_back(engine.backlog->GetTweenList(up, out).size());
  return counts;
}

// Shown cut to a line.
std::string Shown(const std::string& text) {
  // Text over 40 bytes keeps its first 40 and adds the full size. A 300-byte name shows as 40
  // bytes, then "... (300 bytes)". Text of exactly 40 bytes is shown whole.
  return text.size() > 40 ? text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)" : text;
}

}  // namespace

// Only blocks whose command is "rclick" and that carry a "file" parameter add a name. An rclick
// without a file adds nothing, and a duplicate name collapses in the set.
SettingChecks::SettingChecks(const CVelmora& game) {
  for (const auto& [name, script] : game.scripts)
    for (const CScriptBlock* block : script) {
      if (block->command != "rclick") continue;
      const auto file = block->params.find("file");
      if (file != block->params.end()) rclickFiles_.insert(file->second);
    }
}

// Each call replaces the whole snapshot. The collections rebuilt from maps are cleared first, so a
// second Note never keeps entries of a layer that has since gone.
void SettingChecks::Note(CVelmora& engine) {
  autoSaveMode_ = engine.autoSaveMode;
  messageLayerStack_ = engine.messageLayerStack;
  backlogMessageLayer_ = engine.backlogMessageLayer;
  layers_.clear();
  for (const auto& [name, shown] : engine.stage->messageLayers) layers_.insert(name);
  syncSounds_ = engine.autoModeSyncSounds;
  hideLayers_ = engine.hideLayers;
  backlogHideLayers_ = engine.backlogHideLayers;
  autoModeIcons_ = engine.autoModeIcons;
  backlogIcons_ = engine.backlogIcons;
  glyphPaths_.clear();
  // Only the two paths of each glyph are kept; the glyph comparison uses nothing else.
  for (const auto& [layer, glyph] : engine.glyphs) glyphPaths_[layer] = {glyph.linePath, glyph.pagePath};
  tweenCounts_.clear();
  // Keeps only list sizes per field and layer, so a later list of equal length counts as unchanged
  // whatever its records hold.
  for (const auto& [field, lists] : TweenLists(engine))
    for (const auto& [layer, list] : *lists) tweenCounts_[field][layer] = list.size();
  backlogTweenCounts_ = BacklogTweenCounts(engine);
  face_ = engine.defaultFont.face;
  rubyFace_ = engine.defaultFont.rubyface;
  rclickFile_ = engine.rclickFile;
  // Only the roles that have keys now are kept; Judge later demands that each still has one.
  rolesWithKeys_ = engine.keyConfig->RolesWithKeys();
}

// The length bound applies even to a layer the stage holds. Past that, the name may be "" (the
// current layer), "backlog", a layer noted before the load, or one that exists now.
bool SettingChecks::KnownLayer(const CVelmora& engine, const std::string& name) const {
  return ShortText(name) && (name.empty() || name == "backlog" || layers_.count(name) != 0 ||
                             engine.stage->messageLayers.count(name) != 0);
}

// Order matters: the first refusal found is returned, so a value breaking two rules is reported
// under the earlier check.
Finding SettingChecks::Judge(CVelmora& engine) const {
  // Checked only when the mode changed: 9 is refused, while 0, 1 and 2 pass.
  if (engine.autoSaveMode != autoSaveMode_ && (engine.autoSaveMode < 0 || engine.autoSaveMode > 2))
    return Refused(kAutoSaveMode, "the automatic save mode " + std::to_string(engine.autoSaveMode));
  if (engine.messageLayerStack != messageLayerStack_) {
    // The stack size is checked before its names, so a 300-entry stack reports "300 layers" rather
    // than a bad name.
    if (engine.messageLayerStack.size() > kMostEntries)
      return Refused(kMessageLayerStack, std::to_string(engine.messageLayerStack.size()) + " layers");
    for (const std::string& name : engine.messageLayerStack)
      if (!KnownLayer(engine, name)) return Refused(kMessageLayerStack, "the layer " + Shown(name));
  }
  // Only the length is bounded: any short name passes, even one the stage never held.
  if (engine.backlogMessageLayer != backlogMessageLayer_ && !ShortText(engine.backlogMessageLayer))
    return Refused(kBacklogMessageLayer, "the layer " + Shown(engine.backlogMessageLayer));
  // The settings of each message layer: of a layer that may be named, or as they were.
  const auto layersOf = [&](int32_t field, const auto& settings, const auto& asBefore) -> Finding {
    // An entry passes if its layer is known, or if asBefore says that layer's entry is the same as
    // noted; "" means every entry passed.
    for (const auto& [layer, setting] : settings)
      if (!KnownLayer(engine, layer) && !asBefore(layer, setting))
        return Refused(field, "a setting of the layer " + Shown(layer));
    return "";
  };
  // An icon entry as noted passes untouched. Otherwise its path must be short, and then its layer
  // must be one KnownLayer accepts.
  const auto iconsOf = [&](int32_t field, const std::map<std::string, CVelmora::CIconInfo>& icons,
                           const std::map<std::string, CVelmora::CIconInfo>& before) -> Finding {
    const auto asBefore = [&before](const std::string& layer, const CVelmora::CIconInfo& icon) {
      const auto was = before.find(layer);
      return was != before.end() && was->second.path == icon.path;
    };
    for (const auto& [layer, icon] : icons)
      if (!asBefore(layer, icon) && !ShortText(icon.path))
        return Refused(field, "the icon " + Shown(icon.path));
    return layersOf(field, icons, asBefore);
  };
  Finding finding = iconsOf(kAutoModeIcons, engine.autoModeIcons, autoModeIcons_);
  // Backlog icons are judged only when the automatic-mode icons found nothing, keeping the first
  // refusal.
  if (finding.empty()) finding = iconsOf(kBacklogIcons, engine.backlogIcons, backlogIcons_);
  if (!finding.empty()) return finding;
  // A glyph counts as before only when both its line and page paths equal those noted for the same
  // layer.
  const auto glyphAsBefore = [this](const std::string& layer, const CVelmora::CGlyphInfo& glyph) {
    const auto was = glyphPaths_.find(layer);
    return was != glyphPaths_.end() && was->second.first == glyph.linePath &&
           was->second.second == glyph.pagePath;
  };
  for (const auto& [layer, glyph] : engine.glyphs)
    if (!glyphAsBefore(layer, glyph) && !(ShortText(glyph.linePath) && ShortText(glyph.pagePath)))
      return Refused(kGlyphs, "a glyph of the layer " + Shown(layer));
  // Not returned here: the tween loop below runs each step only while finding is empty, so a glyph
  // refusal still wins over any tween refusal.
  finding = layersOf(kGlyphs, engine.glyphs, glyphAsBefore);
  for (const auto& [field, lists] : TweenLists(engine)) {
    const auto counted = tweenCounts_.find(field);
    // True only when this field and layer were both counted by Note with the same size; a field
    // absent from the snapshot never counts as before.
    const auto asBefore = [&counted, this](const std::string& layer, const CVelmora::TweenInfos& list) {
      if (counted == tweenCounts_.end()) return false;
      const auto was = counted->second.find(layer);
      return was != counted->second.end() && was->second == list.size();
    };
    // Within each field the layer check runs before the count check.
    if (finding.empty()) finding = layersOf(field, *lists, asBefore);
    // More than 256 records is refused unless the count is unchanged. For example, showTweens[""]
    // with 300 records gives "300 tweens of the layer " with an empty layer name.
    for (const auto& [layer, list] : *lists)
      if (finding.empty() && list.size() > kMostEntries && !asBefore(layer, list))
        finding = Refused(field, std::to_string(list.size()) + " tweens of the layer " + Shown(layer));
  }
  if (!finding.empty()) return finding;
  const std::vector<size_t> backlogTweens = BacklogTweenCounts(engine);
  // Both vectors hold four counts, so at(i) stays in range. A list over the bound is refused only
  // if its count differs from the noted one.
  for (size_t i = 0; i < backlogTweens.size(); ++i)
    if (backlogTweens[i] > kMostEntries && backlogTweens[i] != backlogTweenCounts_.at(i))
      return Refused(kBacklog, std::to_string(backlogTweens[i]) + " tweens of the backlog's pages");
  // These three lists are bounded only when they differ from the snapshot, so a long list the game
  // already had may stay.
  if (engine.autoModeSyncSounds != syncSounds_ && !ShortList(engine.autoModeSyncSounds))
    return Refused(kSyncSounds, std::to_string(engine.autoModeSyncSounds.size()) + " sounds");
  if (engine.hideLayers != hideLayers_ && !ShortList(engine.hideLayers))
    return Refused(kHideLayers, std::to_string(engine.hideLayers.size()) + " layers");
  if (engine.backlogHideLayers != backlogHideLayers_ && !ShortList(engine.backlogHideLayers))
    return Refused(kBacklogHideLayers, std::to_string(engine.backlogHideLayers.size()) + " layers");
  const CFontProperty& font = engine.defaultFont;
  // Either face can fail; the message gives the larger of the two sizes. A 300-byte ruby face
  // gives "a face of 300 bytes".
  if ((font.face != face_ && !ShortText(font.face)) ||
      (font.rubyface != rubyFace_ && !ShortText(font.rubyface)))
    return Refused(
        kDefaultFont,
        "a face of " + std::to_string(std::max(font.face.size(), font.rubyface.size())) + " bytes");
  // Accepted as noted, as "rclick.iet", or as any file an rclick block of the game's scripts
  // names; "main.iet" fails when no such block names it.
  if (engine.rclickFile != rclickFile_ && engine.rclickFile != "rclick.iet" &&
      !rclickFiles_.count(engine.rclickFile))
    return Refused(kRClickFile, "the script " + Shown(engine.rclickFile));
  // Only roles that had keys at Note are checked; a role that gains keys is never refused.
  for (const int32_t role : rolesWithKeys_)
    if (!engine.keyConfig->HasKey(role))
      return Refused(kKeys, "the role " + std::to_string(role) + " without a key");
  // An empty finding means every setting passed.
  return "";
}

}  // namespace velmora::fuzz
