// Marks a slot file as the player's own, as the engine's writer does (savemark.h), for
// the slot-save target: its inputs are archives that the fuzzer changes, so the mark is
// made after each change.
#pragma once

#include <string>

#include "engine/savedata/savemark.h"

namespace velmora::fuzz {

// `archive` with the mark's field (CSaveMark::kField, 32 zero bytes) added to its id
// table, unless it has one already. An archive whose id table does not fit in it is
// returned as it is: no reader finds a field there.
std::string WithMarkField(const std::string& archive);

// The slot file of `header` and `archive`, marked under the key that `mark` took: with
// the mark's field added where it is missing. A file whose mark cannot be placed (no
// field of the mark's size is found) is returned unmarked.
std::string MarkAsOwn(const CSaveMark& mark, const std::string& header, const std::string& archive);

}  // namespace velmora::fuzz
