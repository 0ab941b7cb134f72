/*
 * Checks each record a loaded game left in the engine's save data, and in the backlog when there
 * is one, against the kinds of block its place may hold. The walk goes in a fixed order: page
 * blocks, backlog pages, start and pending settings, layer records, music, then sound records. It
 * reports the first misfit together with where it was found. Each place has its own predicate over
 * a block's command and params, and Unrecorded turns a misfit into the report.
 */
#include "tests/fuzz/recorded_kinds_watch.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "engine/savedata/csavedata.h"

namespace velmora::fuzz {
namespace {

// Exact, case-sensitive match against the listed commands.
bool OneOf(const std::string& command, std::initializer_list<std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), command) != kinds.end();
}

bool PageHolds(const CScriptBlock& block) {
  return OneOf(block.command, {"print", "rt", "ruby", "/ruby", "prohibit", "indent", "scein", "sceout",
                               "font", "/font", "fontinit", "link", "/link", "voice", "/voice"});
}

// An empty command passes only with no params at all; any other block must be prohibit or indent,
// whatever its params.
bool SettingHolds(const CScriptBlock& block) {
  // A layer with no setting recorded holds an empty block.
  return (block.command.empty() && block.params.empty()) || OneOf(block.command, {"prohibit", "indent"});
}

bool IdIs(const CScriptBlock& block, const std::string& id) {
  const auto found = block.params.find("id");
  return found != block.params.end() && found->second == id;
}

// Besides its kind, a layer block must name in its id param the very layer it is recorded under; a
// block without an id fails.
bool LayerHolds(const std::string& id, const CScriptBlock& block) {
  const bool kind = OneOf(block.command, {"lyc", "lyprop", "lyevent", "lyedit", "lytween", "anime", "video",
                                          "setonclick", "setonrollover", "setonrollout", "setondragin",
                                          "setondrag", "setondragout", "delonclick", "delonrollover",
                                          "delonrollout", "delondragin", "delondrag", "delondragout"});
  return kind && IdIs(block, id);
}

bool OnlyGain(const CScriptBlock& block) {
  // Also true for a block with no params, so an entirely empty block passes wherever a gain-only
  // one does.
  return std::all_of(block.params.begin(), block.params.end(),
                     [](const auto& param) { return param.first == "gain"; });
}

// A fade folds its gain into the music's record, a block without command where no
// music started.
bool MusicHolds(const CScriptBlock& block) {
  return (block.command.empty() && OnlyGain(block)) || OneOf(block.command, {"splay", "sfadein", "sxfade"});
}

bool SoundHolds(const std::string& id, const CScriptBlock& block) {
  // A block without a command passes when it carries nothing but gain, or nothing at all.
  if (block.command.empty()) return OnlyGain(block);
  if (!OneOf(block.command, {"seplay", "sefadein", "voice"})) return false;
  const auto found = block.params.find("id");
  // A block without an id param belongs only under the empty id; otherwise its id must equal the
  // key it is stored under.
  return found == block.params.end() ? id.empty() : found->second == id;
}

Finding Unrecorded(const std::string& where, const CScriptBlock& block) {
  std::string text = block.ToTagText();
  // Long tag texts are cut to 80 characters plus "..." so a report stays short.
  if (text.size() > 80) text = text.substr(0, 80) + "...";
  return Found("a record of a load from elsewhere holds a block the engine does not record there",
               where + ": " + text);
}

}  // namespace

Finding UnrecordedKindFinding(const CVelmora& engine) {
  // The engine must hold save data; it is dereferenced without a check.
  const CSaveData& saved = *engine.saveData;
  for (const auto& [layer, blocks] : saved.pageBlocks)
    for (const CScriptBlock& block : blocks)
      if (!PageHolds(block)) return Unrecorded("the page of " + layer, block);
  if (engine.backlog)
    for (const auto& page : engine.backlog->GetPageBlocks())
      for (const CScriptBlock& block : page)
        if (!PageHolds(block)) return Unrecorded("a backlog page", block);
  // Start and pending settings take the same check, so both maps are walked in one loop.
  for (const auto* settings : {&saved.pageStartSettings, &saved.pendingSettings})
    for (const auto& [layer, block] : *settings)
      if (!SettingHolds(block)) return Unrecorded("the page settings of " + layer, block);
  for (const auto& [id, blocks] : saved.layerRecords)
    for (const CScriptBlock& block : blocks)
      if (!LayerHolds(id, block)) return Unrecorded("the layer " + id, block);
  // The music block is judged only when music was recorded.
  if (saved.musicRecorded && !MusicHolds(saved.musicBlock)) return Unrecorded("the music", saved.musicBlock);
  for (const auto& [id, block] : saved.soundEffectBlocks)
    if (!SoundHolds(id, block)) return Unrecorded("the sound " + id, block);
  // An empty finding means every record held only its allowed kinds.
  return "";
}

}  // namespace velmora::fuzz
