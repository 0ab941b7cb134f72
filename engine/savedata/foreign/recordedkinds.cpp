#include "engine/savedata/foreign/recordedkinds.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

bool IsOneOf(const std::string& command, std::initializer_list<std::string_view> commands) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// What RecordPageBlock and the voice tags store in a page.
bool IsPageKind(const std::string& command) {
  return IsOneOf(command, {"print", "rt", "ruby", "/ruby", "prohibit", "indent", "scein", "sceout", "font",
                           "/font", "fontinit", "link", "/link", "voice", "/voice"});
}

// The layer events that setonclick and its kin bind, and that lyevent names.
bool IsLayerEventBinding(const std::string& command) {
  return IsOneOf(command,
                 {"setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout"});
}

bool IsLayerEventRemoval(const std::string& command) {
  return IsOneOf(command,
                 {"delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout"});
}

// The layer tags that record themselves under their id (a tween that comes to rest
// records a lyprop).
bool IsLayerKind(const std::string& command) {
  return IsOneOf(command, {"lyc", "lyprop", "lyevent", "lyedit", "lytween", "anime", "video"}) ||
         IsLayerEventBinding(command) || IsLayerEventRemoval(command);
}

bool HasId(const CScriptBlock& block, const std::string& id) {
  auto found = block.params.find("id");
  return found != block.params.end() && found->second == id;
}

// A sound effect's record: the looping block under its id ("" when it has none), or
// what a single play (nothing) and a volume change (a gain) leave.
bool IsSoundRecord(const std::string& id, const CScriptBlock& block) {
  if (block.command.empty())
    return std::all_of(block.params.begin(), block.params.end(),
                       [](const auto& param) { return param.first == "gain"; });
  if (!IsOneOf(block.command, {"seplay", "sefadein", "voice"})) return false;
  auto found = block.params.find("id");
  return found == block.params.end() ? id.empty() : found->second == id;
}

// The parameters that a link, or a layer's event binding, reads itself: its jump, and
// what the binding needs to find its layer and event.
bool ReadByItself(const std::string& command, const std::string& key) {
  if (key == "file" || key == "label" || key == "call") return true;
  if (command == "link") return false;
  if (key == "id" || key == "penetration") return true;
  return command == "lyevent" && (key == "type" || key == "mode");
}

}  // namespace

bool RecordedThere(int32_t field, const std::string& key, const CScriptBlock& block) {
  switch (field) {
    case kPageBlocksField:
    case kBacklogField:
      return IsPageKind(block.command);
    case kPageStartSettingsField:
    case kPendingSettingsField:
      return IsOneOf(block.command, {"prohibit", "indent"});
    case kLayerRecordsField:
      return IsLayerKind(block.command) && HasId(block, key);
    case kMusicBlockField:
      return IsOneOf(block.command, {"splay", "sfadein", "sxfade"});
    case kSoundEffectsField:
      return IsSoundRecord(key, block);
    default:
      return true;
  }
}

bool HandsToAHandler(int32_t field, const CScriptBlock& block) {
  const std::string& command = block.command;
  if (field == kPageBlocksField || field == kBacklogField) {
    return command == "link" && std::any_of(block.params.begin(), block.params.end(), [](const auto& param) {
             return !ReadByItself("link", param.first);
           });
  }
  if (field != kLayerRecordsField || !block.params.count("handler")) return false;
  return command == "lytween" || command == "lyevent" || IsLayerEventBinding(command);
}

void DropHandler(CScriptBlock& block) {
  // A tween reads its other parameters itself.
  if (block.command == "lytween") {
    block.params.erase("handler");
    return;
  }
  for (auto param = block.params.begin(); param != block.params.end();)
    param = ReadByItself(block.command, param->first) ? param + 1 : block.params.erase(param);
}

}  // namespace velmora
