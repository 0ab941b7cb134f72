/*
 * Starts a game from a boot script it writes, adds a Lua `mark` function to the engine, and loads
 * saves, returning only what each load logged.
 */
#include "tests/support/hostile_save_fixture.h"

#include <gtest/gtest.h>

#include "engine/cvelmora.h"

namespace velmora::test {

void HostileSaveFixture::Start(const std::string& script) {
  game.Write("main.iet", script);
  ASSERT_FALSE(EngineFixture::Start());
  ASSERT_FALSE(engine->lua->DoString("function mark(host) host:tag{'var', name='t.ran', data='1'} end"));
  RunFrames(1);
  // Read only to empty the log, so that Load returns just the lines of the save.
  Log();
}

std::vector<std::string> HostileSaveFixture::Load(const std::string& name) {
  Tag("load", {{"file", name}});
  return Log();
}

}  // namespace velmora::test
