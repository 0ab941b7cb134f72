#include "engine/ccaret.h"

#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

bool IsTransient(int32_t status) {
  return status == EngineStatus::TRANSITION ||
         (status >= EngineStatus::HIDDEN && status <= EngineStatus::HELD);
}

// A state read from save data; anything outside the known states leaves `status` as it
// was, as an absent field does.
void ReadStatus(CSerializer& from, int32_t id, CCaret::STATUS& status) {
  int32_t value = -1;
  from.Read(value, id);
  if (value >= EngineStatus::RUNNING && value <= EngineStatus::EXIT)
    status = static_cast<CCaret::STATUS>(value);
}

}  // namespace

CCaret::CCaret(const std::string& file, int32_t index) : file(file), index(index) {}

void CCaret::Restart(const std::string& newFile, int32_t newIndex) {
  file = newFile;
  index = newIndex;
  waitUntil = 0;
  waitCharTweens = false;
  waitExtraTweens = false;
  waitSound = false;
  waitSoundHandle = 0;
  waitVideo = false;
  waitVideoLayer.clear();
  queue.clear();
  glyphShown = false;
  // Emptied in place, keeping its storage.
  resumeBlock.command.clear();
  resumeBlock.params.clear();
  resumeBlock.line = 0;
  status = EngineStatus::RUNNING;
  previousStatus = EngineStatus::RUNNING;
}

void CCaret::SetStatus(STATUS newStatus) {
  previousStatus = status;
  status = newStatus;
}

void CCaret::Save(CSerializer& into) const {
  int32_t resumeStatus = status;
  int32_t savedPrevious = previousStatus;
  // The wait fields are not saved. A wait for a sound or a movie would then have
  // nothing to end it after loading (the sound is gone with the old game), so it
  // resumes running like a timed wait.
  const bool waitsForMedia = status == EngineStatus::WAIT && (waitSound || waitVideo);
  if (waitUntil != 0 || waitCharTweens || waitExtraTweens || waitsForMedia) {
    resumeStatus = EngineStatus::RUNNING;
    savedPrevious = status;
  } else if (IsTransient(status)) {
    resumeStatus = previousStatus;
  }
  into.Write(resumeStatus, 1);
  into.Write(savedPrevious, 2);
  into.Write(file, 3);
  into.Write(index, 4);
  into.Write(queue.ToVector(), 6);
  into.Write(glyphShown, 7);
  into.Write(resumeBlock, 8);
}

void CCaret::Load(CSerializer& from) {
  ReadStatus(from, 1, status);
  ReadStatus(from, 2, previousStatus);
  from.Read(file, 3);
  from.Read(index, 4);
  // As any field the archive lacks, a missing queue leaves the one there.
  if (from.HasField(6)) {
    std::vector<CScriptBlock> queued;
    from.ReadAtMost(queued, 6, kMaxQueuedBlocks);
    queue.Assign(std::move(queued));
  }
  from.Read(glyphShown, 7);
  from.Read(resumeBlock, 8);
}

}  // namespace velmora
