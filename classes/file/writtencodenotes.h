// The names under which an open of code found nothing but files that the engine's
// writers made (writtenfiles.h). Such an open fails as a missing file does, and the
// opener says nothing at its level; the engine tells each name once in its log, from
// whatever opener it came (a script, an include, a Lua loader, a native module, the
// settings read before the engine exists).
#pragma once

#include <string>
#include <vector>

namespace velmora {

// Notes `name`, unless it was told already.
void NoteWrittenCodeRefused(const std::string& name);
// The names noted and not yet taken, in order; they count as told from now on.
std::vector<std::string> TakeWrittenCodeRefusals();
// A new engine tells every name again; what was noted before it and not yet taken (at
// the start, system.ini) stays to be told. With `pending`, that goes as well.
void ForgetWrittenCodeRefusals(bool pending);

}  // namespace velmora
