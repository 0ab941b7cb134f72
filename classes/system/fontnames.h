// The installed font families, as the engine lists them for scripts.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// Appends to `names` the installed font family names, in the game's character set,
// that pass every filter that is on, each name once (names already in the list are
// not added again), in the system's enumeration order:
// - skipVertical: no name that begins with "@" (the vertical-writing faces);
// - trueTypeOnly: TrueType or CFF outline fonts only;
// - fixedPitchOnly: fixed-pitch fonts only;
// - shiftJisOnly: fonts that cover Japanese only.
// A name that cannot be written in the game's character set is left out: no script
// could name it.
void EnumFontNames(std::vector<std::string>& names, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                   bool shiftJisOnly);

}  // namespace velmora
