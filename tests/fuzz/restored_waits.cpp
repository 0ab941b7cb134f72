#include "tests/fuzz/restored_waits.h"

#include <cstdint>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/serialize/iserializable.h"

namespace velmora::fuzz {
namespace {

constexpr int32_t kCursorField = 3;
constexpr int32_t kCallFramesField = 4;
constexpr int32_t kWaitEndField = 5;

// A cursor of the archive, of which only the wait end is read.
struct SavedWaitEnd : ISerializable {
  int32_t end = 0;
  void Save(CSerializer&) const override {}
  void Load(CSerializer& from) override { from.Read(end, kWaitEndField); }
};

// The state a cursor goes on in: a transient one (a transition, a hidden window, the
// backlog, ..., the load itself) returns to the state before it.
CVelmora::STATUS GoesOnIn(const CCaret& cursor) {
  const int32_t status = cursor.status;
  const bool transient =
      status == CVelmora::TRANSITION || (status >= CVelmora::HIDDEN && status <= CVelmora::RESTORING);
  return transient ? cursor.previousStatus : cursor.status;
}

// A wait on nothing: no end and none of the other things a wait may wait for.
bool WaitsForNothing(const CCaret& cursor) {
  return cursor.waitUntil == 0 && !cursor.waitCharTweens && !cursor.waitExtraTweens && !cursor.waitSound &&
         !cursor.waitVideo;
}

}  // namespace

std::set<int32_t> SavedWaitEnds(const std::string& archive) {
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  std::vector<SavedWaitEnd> cursors(1);
  reader.Read(cursors[0], kCursorField);
  std::vector<SavedWaitEnd> frames;
  reader.Read(frames, kCallFramesField);
  cursors.insert(cursors.end(), frames.begin(), frames.end());
  std::set<int32_t> ends;
  for (const SavedWaitEnd& cursor : cursors)
    if (cursor.end != 0) ends.insert(cursor.end);
  return ends;
}

Finding RestoredWaitFinding(const CVelmora& engine, const std::string& archive) {
  const std::set<int32_t> savedEnds = SavedWaitEnds(archive);
  std::vector<std::pair<std::string, const CCaret*>> cursors = {{"the cursor", &engine.caret}};
  for (size_t i = 0; i < engine.callStack.size(); ++i)
    cursors.push_back({"call frame " + std::to_string(i), &engine.callStack[i]});
  for (const auto& [name, cursor] : cursors) {
    const std::string where = name + " (state " + std::to_string(cursor->status) + ", before it " +
                              std::to_string(cursor->previousStatus) + ", end " +
                              std::to_string(cursor->waitUntil) + ")";
    // The loaded game has not run yet: an end that the save holds was read from it (a
    // load with a transition sets an end of its own, now). A click wait in the automatic
    // mode would take it too, as its time-out.
    if (cursor->waitUntil != 0 && savedEnds.count(cursor->waitUntil))
      return Found("a restored wait has an end that the loaded game did not set", where + ", from the save");
    if (GoesOnIn(*cursor) == CVelmora::WAIT && WaitsForNothing(*cursor))
      return Found("a restored wait has an end that the loaded game did not set", where + ", none");
  }
  return "";
}

}  // namespace velmora::fuzz
