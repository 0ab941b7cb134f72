// The steps of the program's start that prepare the process before the main window:
// the program's folders, the default archive, the game's character set, the
// screen-saver requests and the save folder. Each reads and writes the configuration
// store.
#pragma once

#include <cstdint>

#include "classes/config/cdynamicvariables.h"

namespace velmora {

// Stores ApplicationPath (the program file) and GameDataPath (the current folder). The
// release build first makes the program's folder current; the debug build keeps the
// folder it was started in.
void StoreProgramPaths();

// The default archive: the program's path with ".pfs" in place of its extension when
// that file opens, else "root.pfs" in the game folder when that opens, else the
// program file itself (an archive appended to it). A file an engine writer made
// (writtenfiles.h) is passed over.
void ChooseDefaultArchive();

// Sets the game's character set from ini.Charset ("utf-8" in any case: UTF-8, else
// Shift_JIS). The folder names read before are stored again in that character set.
void ApplyGameCharset();

// In screen-saver mode (ini.ScreenSaver): true when the start ends here, for a preview
// request ("p" or "P") at once, and without a run request ("s" or "S") after the box
// with ini.ScreenSaverTitle.
bool ScreenSaverEndsStart(const CDynamicVariables::StringMap& arguments);

// Stores SaveDataPath, from ini.SavePath and ini.SavePathCSIDL, and makes its folders.
void PrepareSaveDataPath();

// The main window's style: WS_POPUP when frameless, else with or without the sizing
// frame and maximise box as ini.Resizable says.
uint32_t MainWindowStyle();

}  // namespace velmora
