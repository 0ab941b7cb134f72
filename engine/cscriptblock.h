// One compiled script command: a tag name, its parameters and the source line.
//
// The compiler makes them, the engine keeps one list per script file, tag handlers
// receive them, and copies travel in the script cursor's queue and in save data.
// Commands and parameter keys that begin with the vertical tab (0x0B), such as
// "\vgoto" and "\vindex", are made only by the compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "classes/script/cscriptparams.h"
#include "classes/serialize/iserializable.h"

namespace velmora {

// A command or parameter key only the compiler makes.
inline bool IsCompilerMadeName(std::string_view name) {
  return !name.empty() && name[0] == '\v';
}

class CScriptBlock : public ISerializable {
 public:
  using Params = CScriptParams;

  CScriptBlock() = default;
  explicit CScriptBlock(const std::string& command);
  CScriptBlock(const std::string& command, int32_t line);
  CScriptBlock(const std::string& command, const std::string& key, const std::string& value);
  CScriptBlock(const std::string& command, const std::string& key, const std::string& value, int32_t line);
  // Takes `params` for itself.
  CScriptBlock(std::string_view command, int32_t line, Params&& params);
  CScriptBlock(const CScriptBlock& other) = default;
  CScriptBlock& operator=(const CScriptBlock& other) = default;
  ~CScriptBlock() override = default;

  // Same line, command and parameters.
  bool operator==(const CScriptBlock& other) const;
  bool operator!=(const CScriptBlock& other) const { return !(*this == other); }

  // Field ids 2 line, 3 command, 4 params, 5 (a bool, true) only for a block that
  // carries a load from elsewhere (foreignLoad), and 6 (a bool, true) only for a block
  // whose names were chosen (namesChosen); they are part of the save format.
  void Save(CSerializer& into) const override;
  // Also reads the legacy field 1, never written: 0 marks an old text block, whose
  // text stood in the command. A block with field 5 carries kMarkedInSave until its load
  // gives it its own number; a block without it keeps the foreignLoad it had.
  void Load(CSerializer& from) override;

  // `file`(line): [command key="value" ...] message
  std::string MakeErrorMessage(const std::string& file, const std::string& message) const;
  // The block as one line of tag text for scripts that rebuild a page: the command,
  // then ",key,value" per parameter in key order, each escaped (splitescape.h) so that
  // the tag tag reads back this command with these keys and values, whatever bytes
  // they hold, as long as ReadsBackFromTagText.
  std::string ToTagText() const;
  // The block that the tag tag builds from `text` (a command and pairs of key and value,
  // split at commas with backslash escapes; of two equal keys the last stays), line 0;
  // false, leaving `block` unspecified, for a text with no command or a key without its
  // value.
  static bool FromTagText(const std::string& text, CScriptBlock& block);
  // True when ToTagText reads back through FromTagText as this command and these
  // parameters: the command is not empty and no text holds a NUL byte, where the tag
  // tag's text ends.
  bool ReadsBackFromTagText() const;

  // The tag name; "print" for a run of text, "@" for the at sign, empty for nothing.
  std::string command;
  // Bare words are stored under "0", "1", ... in their order.
  Params params;
  // 1-based source line; 0 for blocks the compiler adds for control flow or the engine
  // builds itself, -1 for blocks issued from Lua.
  int32_t line = 0;
  // The load of a save from elsewhere that brought the block back (CForeignLoadWork::Load),
  // or that a block of such a load left, whose budget its run is weighed against; 0 for
  // any other block. The number lives with the load; the saves the engine writes keep
  // only that the block came from elsewhere (field 5), so that a load of the player's
  // own save weighs it again (CSaveData::ReadState).
  uint32_t foreignLoad = 0;
  // What a block read with field 5 carries until its load numbers it: as a load's
  // number, one never given, whose budget is spent (foreignloads.h), so that such a
  // block left unnumbered never runs unweighed.
  static constexpr uint32_t kMarkedInSave = UINT32_MAX;
  // Every name that the block's parameters give was chosen when the game ran, not
  // written in a script as it stands: a block that tag built from a text an expression
  // made, one that the game's Lua gave, and each copy that such a block left to run
  // later (a link's, an event's, a key's or a tween's handler). Its writers touch only
  // what writers made (filewrites.h).
  bool namesChosen = false;
};

}  // namespace velmora
