// Slot saves made hostile after the engine wrote them, for the tests and benchmarks
// of loading outside data.
//
// A bomb is the engine's own state, written by its own writer, with one field written
// again as a container of empty objects: four bytes each, the least an element can
// take, so that a few megabytes of file claim millions of cursors, scopes, font
// properties or blocks. The archive's id table then points at the second value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {
class CVelmora;
}  // namespace velmora

namespace velmora::test {

enum class SaveBomb {
  kScopes,        // the variables' local scopes (field 30, its field 3)
  kFrames,        // the call stack (field 4)
  kFontStacks,    // the page-start font stack of one message layer (field 25)
  kLayerRecords,  // the replay records of one layer (field 26)
  kQueue,         // the blocks queued on the cursor (field 3, its field 6)
};

// The name of the kind, for test traces and benchmark labels.
const char* SaveBombName(SaveBomb kind);

// A slot save file (header and archive) of the engine's state with a bomb of the kind
// of about `bombBytes` bytes.
std::string MakeSaveBomb(CVelmora& engine, SaveBomb kind, size_t bombBytes);
// The same with exactly `elements` empty elements.
std::string MakeSaveBombOf(CVelmora& engine, SaveBomb kind, uint32_t elements);

// The save file of the engine's state as its own writer makes it.
std::string MakeSave(CVelmora& engine);
// A save file around an archive: the header of a slot save, then the archive.
std::string SlotSaveFile(const std::string& archive);
// `term` written `count` times, joined by `op`: the long expressions of work bombs.
std::string RepeatedTerms(const std::string& term, const std::string& op, size_t count);

}  // namespace velmora::test
