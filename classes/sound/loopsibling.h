// The intro and loop pairs of sound files: "name_a.ext" goes on with "name_b.ext".
#pragma once

#include <memory>
#include <string>

namespace velmora {

class CFile;

// The name of the loop part that follows `path`, or the empty text when its base name
// does not end in "_a". The dot is always written: "voice_a" gives "voice_b.".
std::string LoopSiblingName(const std::string& path);

// The loop part of the file `current` was opened as, opened as a new file of the same
// kind; null when there is none.
std::shared_ptr<CFile> OpenLoopSibling(CFile& current);

}  // namespace velmora
