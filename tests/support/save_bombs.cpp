/*
 * Builds slot save files from the engine's own state writer. The result is either a plain save or
 * one where, after the full state, a chosen field is written again as a long run of empty objects,
 * directly under a top-level id or inside a rewritten copy of the object that owns it. Each result
 * is the slot save header followed by the archive's bytes.
 */
#include "tests/support/save_bombs.h"

#include <map>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora::test {
namespace {

// Empty objects in a container: each is its length, 0. A vector of zero numbers is
// the same bytes, written at once.
using EmptyObjects = std::vector<uint32_t>;

// The first four are top-level game state ids; kScopesField and kQueueField are ids inside the
// variables object and the caret.
constexpr int32_t kCaretField = 3;
constexpr int32_t kCallStackField = 4;
constexpr int32_t kPageStartPropertiesField = 25;
constexpr int32_t kLayerRecordsField = 26;
constexpr int32_t kScopesField = 3;
constexpr int32_t kQueueField = 6;

// An object written as another one is, with one of its fields written again.
class WithField : public ISerializable {
 public:
  WithField(const ISerializable& object, int32_t id, const EmptyObjects& value)
      : object_(object), id_(id), value_(value) {}
  // The wrapped object saves all its fields first and then the extra value under id_, so that id
  // appears twice. Both references must outlive the wrapper, which here lasts for one Write call.
  void Save(CSerializer& into) const override {
    object_.Save(into);
    into.Write(value_, id_);
  }
  void Load(CSerializer&) override {}

 private:
  const ISerializable& object_;
  int32_t id_;
  const EmptyObjects& value_;
};

std::string ArchiveOf(CSerializer& state) {
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  // A writer with no data gives an empty archive.
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

}  // namespace

const char* SaveBombName(SaveBomb kind) {
  switch (kind) {
    case SaveBomb::kScopes:
      return "scopes";
    case SaveBomb::kFrames:
      return "frames";
    case SaveBomb::kFontStacks:
      return "font_stacks";
    case SaveBomb::kLayerRecords:
      return "layer_records";
    case SaveBomb::kQueue:
      return "queue";
  }
  // Reached only for a value outside the listed kinds.
  return "?";
}

std::string SlotSaveFile(const std::string& archive) {
  std::string file;
  CSaveFileHeader('S').AppendTo(file);
  return file + archive;
}

std::string MakeSave(CVelmora& engine) {
  CSerializer state;
  engine.saveData->WriteState(state, true);
  return SlotSaveFile(ArchiveOf(state));
}

std::string MakeSaveBomb(CVelmora& engine, SaveBomb kind, size_t bombBytes) {
  // Four bytes per element, so 4 MiB gives 1048576 elements; counts beyond 2^32 - 1 wrap in the
  // cast.
  return MakeSaveBombOf(engine, kind, static_cast<uint32_t>(bombBytes / 4));
}

std::string MakeSaveBombOf(CVelmora& engine, SaveBomb kind, uint32_t elements) {
  CSerializer state;
  engine.saveData->WriteState(state, true);
  const EmptyObjects bomb(elements, 0);
  switch (kind) {
    case SaveBomb::kScopes:
      state.Write(WithField(*engine.variables, kScopesField, bomb), kVariablesField);
      break;
    case SaveBomb::kFrames:
      state.Write(bomb, kCallStackField);
      break;
    case SaveBomb::kFontStacks:
      // The map has one entry, so one layer (with an empty name here, "bomb" below) carries the
      // whole container.
      state.Write(std::map<std::string, EmptyObjects>{{"", bomb}}, kPageStartPropertiesField);
      break;
    case SaveBomb::kLayerRecords:
      state.Write(std::map<std::string, EmptyObjects>{{"bomb", bomb}}, kLayerRecordsField);
      break;
    case SaveBomb::kQueue:
      state.Write(WithField(engine.caret, kQueueField, bomb), kCaretField);
      break;
  }
  return SlotSaveFile(ArchiveOf(state));
}

std::string RepeatedTerms(const std::string& term, const std::string& op, size_t count) {
  std::string text;
  text.reserve(count * (term.size() + op.size()));
  // Zero count gives an empty string; term "1", op "+" and count 3 give "1+1+1".
  for (size_t i = 0; i < count; ++i) {
    if (i) text += op;
    text += term;
  }
  return text;
}

}  // namespace velmora::test
