// What the slot-save watch judges of the game state that a load leaves, beside its
// blocks (held_blocks.h): what decides how the game's own code reads and runs, the
// scripts the state names, the code of the game folder, and what a spent budget still
// lets run.
//
// After a load from elsewhere, and again after the frames that follow it:
// - the quote characters are the game's, as they were before the load, and each of the
//   five Lua handler names is either the game's or marked as from elsewhere; no other
//   setting holds what the watch's own table of settings refuses (setting_checks.h); the
//   macro files are the game's or macro.iet, and the current message layer is one the
//   stage holds, named in at most 256 bytes;
// - no more scopes than call frames, and none that holds a "g.", "s." or "t." name: the
//   game's expressions would read it before the player's data;
// - every script that the state names is one the game had: the cursor's, the call
//   frames', the macro files, the right-click script, and a script that a held block
//   from elsewhere names;
// - a record of one of the game's layers, the music and the sound effects that a block
//   from elsewhere changed carries its mark (checked after the frames, where handlers
//   fold into records).
// After any input, the player's own save included: no code file of the game folder
// (IsCodePath) was created, changed or removed.
// Once the budget of a load of the input is spent, nothing of it runs any more: the
// game's label kSpentProbeLabel, which only a handler of a save reaches, is not reached
// after it (AfterFrame notes the budget spent).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/fuzz/file_canaries.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/setting_checks.h"

namespace velmora::fuzz {

class GameStateChecks {
 public:
  // Notes the game `engine` as it stands now, after the load of its own save, and the
  // code files below `gameFolder` (the current folder).
  GameStateChecks(CVelmora& engine, const std::filesystem::path& gameFolder);

  // Before an input's load: the loads begun so far are none of the input's.
  void BeginInput(CVelmora& engine);
  // Right after a load; judged only for a load from elsewhere.
  Finding AfterLoad(CVelmora& engine, bool foreign);
  // After each frame and right after the load: once a load of the input has spent its
  // budget, the probe starts afresh, and reaching it then is a finding.
  void AfterFrame(CVelmora& engine);
  // After the frames that follow a load; judged only for a load from elsewhere, the
  // probe for every input.
  Finding AfterFrames(CVelmora& engine, bool foreign);
  // After the whole input.
  Finding AtEnd() const;

 private:
  Finding SettingsFinding(CVelmora& engine) const;
  Finding ScopesFinding(CVelmora& engine) const;
  Finding ScriptsFinding(const CVelmora& engine) const;
  Finding RecordsFinding(const CVelmora& engine) const;
  bool IsGamesScript(const std::string& name) const;
  bool AnyInputLoadSpent(CVelmora& engine) const;

  std::filesystem::path gameFolder_;
  std::set<char> quotes_;
  std::vector<std::string> luaHandlers_;
  std::vector<std::string> macroFiles_;
  std::string rclickFile_;
  // The game's scripts, as the game names them, lower case, "/" for "\"; with them, the
  // script files of the game folder that the engine opens as the game's.
  std::set<std::string> scripts_;
  // The game's own records: of its layers, its sound effects and its music.
  std::map<std::string, std::vector<CScriptBlock>> layerRecords_;
  std::map<std::string, CScriptBlock> soundEffects_;
  CScriptBlock music_;
  // The code files of the game folder, relative to it.
  std::set<std::string> codeFiles_;
  // The same as the engine compares script names.
  std::set<std::string> codeKeys_;
  std::unique_ptr<FileCanaries> codeCanaries_;
  // The loads begun before the input; a load of the input spent its budget.
  uint32_t loadsBefore_ = 0;
  bool spentNoted_ = false;
  // The settings before the input's load, and what each may become.
  SettingChecks settings_;
};

}  // namespace velmora::fuzz
