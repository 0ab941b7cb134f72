// Where scripts may write and delete files: inside the game folder or the save folder.
//
// The file tag's paths are script texts, and scripts build texts from variables that
// HTTP replies and the player's input fill; such a text must not reach files of the
// system or of the user elsewhere. Relative paths are taken in the current folder
// (the game folder while scripts run).
#pragma once

#include <string>

namespace velmora {

// True when `path` (engine form, "\" or "/" between folders) names something strictly
// inside the game folder ("GameDataPath", else the current folder) or the save folder
// ("SaveDataPath") once "." and ".." are resolved. A drive or other colon is refused.
// The test is on the names: symbolic links inside these folders are trusted as the
// game ships them.
bool IsInsideGameOrSaveFolder(const std::string& path);

}  // namespace velmora
