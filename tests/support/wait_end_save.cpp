/*
 * Writes the game state field by field through VisitGameStateFields. Each cursor, alone or in a
 * list of callers' cursors, is swapped for a wrapper that writes the cursor and then the wait end
 * as field 5. Other fields and the variables are written unchanged.
 */
#include "tests/support/wait_end_save.h"

#include <type_traits>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/serialize/iserializable.h"
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora::test {
namespace {

// A cursor as the engine writes it, with a wait's end beside it.
class CursorWithWaitEnd : public ISerializable {
 public:
  CursorWithWaitEnd(const CCaret& cursor, int32_t end) : cursor_(cursor), end_(end) {}
  void Save(CSerializer& into) const override {
    cursor_.Save(into);
    into.Write(end_, 5);
  }
  // Only saving is used, so Load reads nothing.
  void Load(CSerializer&) override {}

 private:
  CCaret cursor_;
  int32_t end_;
};

}  // namespace

void WriteStateWithWaitEnds(CVelmora& engine, CSerializer& into, int32_t end) {
  VisitGameStateFields(engine, *engine.saveData, [&into, end](int32_t id, const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, CCaret>) {
      into.Write(CursorWithWaitEnd(value, end), id);
    } else if constexpr (std::is_same_v<Value, std::vector<CCaret>>) {
      std::vector<CursorWithWaitEnd> frames;
      for (const CCaret& frame : value) frames.emplace_back(frame, end);
      into.Write(frames, id);
    } else {
      into.Write(value, id);
    }
  });
  into.Write(*engine.variables, kVariablesField);
}

}  // namespace velmora::test
