// A game that loads saves from its own folder, with a Lua function of its own, `mark`,
// that sets t.ran: a test sees in that variable whether a save's blocks ran the game's
// Lua.
#pragma once

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace velmora::test {

class HostileSaveFixture : public EngineFixture {
 protected:
  void SetUp() override { KeepSavesInTheGameFolder(); }
  // Starts the game of `script` and runs its first frame; the log is then empty.
  void Start(const std::string& script);
  // Loads the save `name`: what it logged.
  std::vector<std::string> Load(const std::string& name);
};

}  // namespace velmora::test
