// What the save transfer may write from a server's copy: only a save file of this
// engine of the kind that the local name holds, whole by the readers' checks. A server
// that sends anything else (an error page, junk, a slot save in the place of the
// game-wide data) would cost the player the save it replaces, and a file that is no
// save would refuse every later save of its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// The kind of save file that the name holds in the save folder: 'G' saveg.dat, 'X'
// system.dat, 'S' (a slot save) any other name, as the reader takes them.
char SaveKindOfName(const std::string& name);

// True when `data` is a save file that may be written as `name`: this engine's header
// of a version it reads, of the kind the name holds, and an archive that its reader
// takes whole: the game-wide data as it is read at a start, a slot save as a load reads
// it before it judges what the save may bring (stagedgamestate.h). The mark is not
// asked for: the player's own saves come back from the server marked, those of
// another machine without it.
bool IsSaveFileFor(const std::string& name, const uint8_t* data, size_t size);

}  // namespace velmora
