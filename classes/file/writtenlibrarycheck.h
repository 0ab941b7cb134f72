// Every native library the engine loads (the modules of callnative, the movie decoder,
// the C modules of the game's Lua) is first judged by the record of what the engine's
// writers made (writtenfiles.h), as the very file that will be loaded: one a writer
// made is refused, and its path noted for the log (writtencodenotes.h).
#pragma once

namespace velmora {

// Installs the judgment for every load from now on (platform::SetLibraryFileCheck).
void InstallWrittenLibraryCheck();

}  // namespace velmora
