// Marks and tells slot files as the player's own for the slot-save target, as the
// engine's mark is made (savemark.h: an HMAC-SHA-256 of the whole file, header included,
// with the mark's 32 bytes taken as zeros, under the user's key), but by the target's
// own reading of the archive and under a key the target knows: the target then judges
// the engine's CSaveMark rather than agreeing with it. Its inputs are archives that the
// fuzzer changes, so the mark is made after each change.
#pragma once

#include <cstddef>
#include <string>

#include "engine/savedata/savemark.h"

namespace velmora::fuzz {

// `archive` with the mark's field (CSaveMark::kField, 32 zero bytes) added to its id
// table, unless it has one already. An archive whose id table does not fit in it is
// returned as it is: no reader finds a field there.
std::string WithMarkField(const std::string& archive);

// Where the mark's 32 bytes lie in `archive`: after the length of the id table's first
// field of the mark's id, when that is a text of the mark's size that fits; kNoMark
// otherwise.
inline constexpr size_t kNoMark = static_cast<size_t>(-1);
size_t MarkPlace(const std::string& archive);

// The slot file of `header` and `archive`, marked under `key`: with the mark's field
// added where it is missing. A file whose mark cannot be placed is returned unmarked.
std::string MarkAsOwn(const std::string& key, const std::string& header, const std::string& archive);

// True when the slot file `file` (the header of `headerSize` bytes, then the archive)
// carries a mark made under `key`.
bool CarriesMark(const std::string& key, const std::string& file, size_t headerSize);

}  // namespace velmora::fuzz
