// Where the game's names may lead: the game folder and the save folder.
//
// Names reach the engine from scripts, which build them from variables that HTTP
// replies and the player's input fill, and from save files that players pass around;
// such a name must not reach files of the system or of the user elsewhere, to read
// them or to write them. Relative paths are taken in the current folder (the game
// folder while scripts run).
#pragma once

#include <string>

namespace velmora {

// True when `path` (engine form, "\" or "/" between folders) names something strictly
// inside the game folder ("GameDataPath", else the current folder) or the save folder
// ("SaveDataPath"). A drive or other colon is refused. The names must lie inside once
// "." and ".." are resolved, and so must the path once the system has resolved its
// links: a link a game ships (to a folder or as the file itself, even one that leads
// nowhere yet) cannot lead a write or a deletion elsewhere.
bool IsInsideGameOrSaveFolder(const std::string& path);

// True when `nativePath`, a Linux path as the system resolves it (absolute, without
// links, "." or ".."; an open file's, platform::GetOpenFilePath), lies strictly below
// the game folder ("GameDataPath", else the current folder) or the save folder
// ("SaveDataPath") as the system resolves them. Every loose file the game reads asks
// this: a folder that exists is resolved once per name, until ForgetResolvedFolders.
bool IsResolvedPathInsideGameOrSaveFolder(const std::string& nativePath);
// Forgets the folders resolved for IsResolvedPathInsideGameOrSaveFolder, so that
// links changed since are followed anew.
void ForgetResolvedFolders();

// True when `name`, a file name taken in the save folder ("SaveDataPath") as slot saves
// and transferred save files are, names something strictly inside that folder: not
// absolute, no drive or other colon, no ".." that climbs out, and no link the folder
// holds leading elsewhere. Folders below the save folder are fine.
bool IsInsideSaveFolder(const std::string& name);

// True when `name` names one of the game's own files: a relative name, without a drive
// or other colon, that stays inside the game folder ("GameDataPath", else the current
// folder) once "." and ".." are resolved, and once the system has resolved the links of
// the part that exists. Names of archive entries pass as well: they are names inside
// the game folder that no file holds.
bool IsGameFileName(const std::string& name);

// True when `name` may be loaded as one of the game's own scripts: a game file name
// (IsGameFileName), where the scripts lie loose or in the archives, that does not lead
// into a save folder of the game's own ("SaveDataPath" neither the game folder nor a
// folder that holds it), whose files come from players and from servers, nor names
// that folder itself.
bool IsGameScriptName(const std::string& name);

}  // namespace velmora
