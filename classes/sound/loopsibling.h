// The intro and loop pairs of sound files: "name_a.ext" goes on with "name_b.ext".
#pragma once

#include <cstdint>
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

// The switch of a source whose data ran out after `written` bytes of this read: when
// the loop part opens as a source of the same kind, `source` becomes it and reads the
// rest of the caller's buffer from it. A loop part that is missing or no sound leaves
// `source` as it was, at the end of its own file. Returns the bytes of the whole read.
template <typename Source>
int32_t ContinueWithLoopPart(Source& source, CFile& current, uint8_t* buffer, uint32_t count,
                             uint32_t written) {
  std::shared_ptr<CFile> sibling = OpenLoopSibling(current);
  if (!sibling) return static_cast<int32_t>(written);
  Source loop;
  // It opens under the terms the source opened under.
  source.PrepareLoopPart(loop);
  if (loop.Open(std::move(sibling))) return static_cast<int32_t>(written);
  source = std::move(loop);
  const int32_t more = source.Read(buffer + written, count - written);
  return more < 0 ? static_cast<int32_t>(written) : static_cast<int32_t>(written) + more;
}

}  // namespace velmora
