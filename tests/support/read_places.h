// A game whose files stand in three places, for tests of what the engine's reads may
// reach: the game folder (loose, and under "packed\" in its default archive), its save
// folder, and a folder outside both, which the game folder's link "linkdir" leads to
// and whose files its links "leak_<name>" lead to.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {

class ReadPlacesFixture : public EngineFixture {
 public:
  // File names and their bytes.
  using Files = std::vector<std::pair<std::string, std::string>>;

 protected:
  // Sounds keep time by the audio clock, so that a test can wait for them.
  ReadPlacesFixture();
  ~ReadPlacesFixture() override;

  // Puts each of `files` in every place with its links, and names the game and save
  // folders.
  void PlaceFiles(const Files& files);
  // The names of a file outside: absolute, climbing out with "..", through the folder
  // link and as a link itself.
  std::vector<std::string> OutsideNames(const std::string& file) const;
  // The pixels of the top left of the screen drawn now (16 rows of 32), where the
  // tests' text stands.
  std::string TopLeftPixels();

  TempDir saves;
  TempDir outside;
};

}  // namespace velmora::test
