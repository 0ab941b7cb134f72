#include "engine/savedata/foreign/inerttags.h"

#include <string>
#include <unordered_set>

namespace velmora {
namespace {

const std::unordered_set<std::string>& InertTags() {
  static const std::unordered_set<std::string> kTags = {
      // The cursor, within the game's scripts (the names are checked apart).
      "jump", "call", "return", "stop", "@", "wait", "if", "elseif", "loop", "\vgoto",
      // Text and its layers.
      "print", "rt", "rp", "scein", "sceout", "fontdefault", "fontinit", "font", "/font", "scetween",
      "prohibit", "indent", "ruby", "/ruby", "link", "/link", "linkreset", "linkenable", "linkdisable",
      "chgmsg", "/chgmsg", "glyph", "writebacklog", "backloglayer",
      // Layers, tweens, animations and the screen.
      "lyc", "lydel", "animedel", "lyprop", "lyevent", "lydrag", "lyedit", "lytween", "lytweendel",
      "tweenset", "/tweenset", "anime", "flip", "trans", "takess", "slider", "uidel", "caption", "statusbar",
      "direction",
      // Event bindings: what they run is their handler or their jump, checked apart.
      "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "setonpush",
      "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout",
      "setoncontrolskipin", "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin",
      "setonbacklogout", "setondirchg", "setonsoundfinish", "delonclick", "delonrollover", "delonrollout",
      "delondragin", "delondrag", "delondragout", "delonpush", "delonautomodein", "delonautomodeout",
      "deloncommandskipin", "deloncommandskipout", "deloncontrolskipin", "deloncontrolskipout", "delonhidein",
      "delonhideout", "delonbacklogin", "delonbacklogout", "delondirchg", "delonsoundfinish",
      // Sound and movies.
      "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "seplay", "sefadein", "sefadeout", "sestop",
      "sefade", "voice", "/voice", "video", "vibrate",
      // Variables (but its operations on files, below).
      "var"};
  return kTags;
}

// The var tag's operations that open files: their names and contents leave the game.
// An operation chosen by a variable may be any of them, whatever the variable holds
// now: it is judged by its text, never evaluated here.
bool TouchesFiles(const CScriptBlock& block) {
  if (block.params.count("data")) return false;
  auto system = block.params.find("system");
  if (system == block.params.end()) return false;
  const std::string& operation = system->second;
  return operation == "file_crc" || operation == "file_exist" || operation == "file_update_time" ||
         (!operation.empty() && operation[0] == '$');
}

bool IsInertTag(const std::string& command, const CScriptBlock& block) {
  if (!InertTags().count(command)) return false;
  return command != "var" || !TouchesFiles(block);
}

}  // namespace

bool IsInertCommand(const CScriptBlock& block) {
  return IsInertTag(block.command, block);
}

bool HasInertHandler(const CScriptBlock& block) {
  auto handler = block.params.find("handler");
  return handler == block.params.end() || IsInertTag(handler->second, block);
}

bool NamesScriptFile(const CScriptBlock& block) {
  const std::string& command = block.command;
  static const std::unordered_set<std::string> kScriptReaders = {"jump",    "call",     "link",     "lyevent",
                                                                 "lytween", "macroadd", "macrodel", "rclick"};
  return kScriptReaders.count(command) || command.rfind("seton", 0) == 0 || block.params.count("label") ||
         block.params.count("handler");
}

}  // namespace velmora
