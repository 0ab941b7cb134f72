/*
 * Lays out the same files in the game, save and outside folders and packs the game copies into the
 * default archive. It then links the game folder to the outside ones and points the engine's game
 * and save paths at the first two.
 */
#include "tests/support/read_places.h"

#include <filesystem>

#include "classes/file/cpackfile.h"
#include "classes/graphics/csurface.h"
#include "platform/audio/audio_system.h"
#include "tests/support/pack_writer.h"

namespace velmora::test {

namespace fs = std::filesystem;

ReadPlacesFixture::ReadPlacesFixture() {
  platform::ForceAudioClock(true);
}

ReadPlacesFixture::~ReadPlacesFixture() {
  engine.reset();
  platform::ForceAudioClock(false);
  ClearFileCaches();
  CPackFile::s_defaultPackName = "root.pfs";
}

void ReadPlacesFixture::PlaceFiles(const Files& files) {
  std::vector<PackEntry> packed;
  for (const auto& [name, bytes] : files) {
    game.Write(name, bytes);
    saves.Write(name, bytes);
    outside.Write(name, bytes);
    packed.push_back({"packed\\" + name, bytes});
    // create_symlink throws when the link already exists, as does the folder link below, so each
    // name may appear once and PlaceFiles can run only once per fixture.
    fs::create_symlink(outside.path() / name, game.path() / ("leak_" + name));
  }
  game.Write("root.pfs", BuildPack(PackFormat::kPf2, packed));
  fs::create_directory_symlink(outside.path(), game.path() / "linkdir");
  // Caches are cleared after the files change, so that no earlier lookup answers for them.
  ClearFileCaches();
  CPackFile::s_defaultPackName = "root.pfs";
  Set("GameDataPath", game.Game());
  Set("SaveDataPath", saves.Game());
}

std::vector<std::string> ReadPlacesFixture::OutsideNames(const std::string& file) const {
  const std::string folder = outside.path().filename().string();
  return {outside.Game(file), "..\\" + folder + "\\" + file, "../" + folder + "/" + file, "linkdir\\" + file,
          "leak_" + file};
}

std::string ReadPlacesFixture::TopLeftPixels() {
  engine->Draw();
  CSurface picture;
  CaptureScreen(picture);
  std::string pixels;
  // 4 bytes per pixel times 32 pixels per row over 16 rows gives 2048 bytes.
  for (int32_t y = 0; y < 16; ++y) pixels.append(reinterpret_cast<const char*>(picture.GetRow(y)), 4 * 32);
  return pixels;
}

}  // namespace velmora::test
