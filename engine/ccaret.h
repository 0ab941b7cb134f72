// The script cursor: which file runs, which block comes next, what the engine waits
// for, which blocks are queued to run first, and the engine state.
//
// The engine object owns one current cursor and names this class CVelmora::CCaret;
// copies of cursors form its call stack and are written into save data.
#pragma once

#include <cstdint>
#include <string>
#include "classes/serialize/iserializable.h"
#include "engine/cblockqueue.h"
#include "engine/cscriptblock.h"
#include "engine/enginestatus.h"

namespace velmora {

class CCaret : public ISerializable {
 public:
  using STATUS = EngineStatus::STATUS;

  CCaret() = default;
  CCaret(const std::string& file, int32_t index);
  CCaret(const CCaret& other) = default;
  CCaret& operator=(const CCaret& other) = default;
  CCaret(CCaret&& other) = default;
  CCaret& operator=(CCaret&& other) = default;
  ~CCaret() override = default;

  // Becomes a new cursor at `newFile`, block `newIndex`, as CCaret(newFile, newIndex)
  // would be, but keeps the queue's storage: jumps and calls happen on nearly every
  // pass of a script loop.
  void Restart(const std::string& newFile, int32_t newIndex);

  STATUS GetStatus() const { return status; }
  // Remembers the state being left, so that RestoreStatus can go back to it.
  void SetStatus(STATUS newStatus);
  void RestoreStatus() { status = previousStatus; }

  // Field ids 1 the state to resume in, 2 the previous state, 3 file, 4 index, 6 queue,
  // 7 glyphShown, 8 resumeBlock; they are part of the save format. No wait is saved: a
  // cursor saved in a timed wait, a wait for message-layer tweens or a wait (state 4)
  // for a sound or a movie resumes running, one saved in a transient state
  // (transition, hidden window, backlog, video, HTTP, dialog, held by Lua) resumes in
  // the state before it.
  void Save(CSerializer& into) const override;
  // Field 5, a wait's end, is not taken from any archive: the saver never writes one,
  // so one there was made by hand, and a clock time from another run means nothing in
  // this one (a far one held the game for weeks). A cursor restored in a wait goes on
  // as one without an end does. A queue longer than kMaxQueuedBlocks is not read and
  // damages the archive.
  void Load(CSerializer& from) override;

  // Far more blocks than the engine queues at a time (a page break queues three, an
  // event one): a longer queue in save data is not one of the engine's.
  static constexpr uint32_t kMaxQueuedBlocks = 256;

  // The script as it was loaded (with ".iet" when the lookup added it); empty: none.
  std::string file;
  // The next block to run in the file's block list.
  int32_t index = 0;
  // Clock time (ms) at which a timed wait ends; 0 for none.
  int32_t waitUntil = 0;
  bool waitCharTweens = false;   // until the message layer has no per-character tween
  bool waitExtraTweens = false;  // until the message layer's second tween set is empty
  bool waitSound = false;
  uint32_t waitSoundHandle = 0;
  bool waitVideo = false;
  std::string waitVideoLayer;
  // Blocks to run before the next block of the file, front first. Empty nearly always:
  // it copies without allocating then, as the cursor is copied on every call.
  CBlockQueue queue;
  // The click-wait glyph is shown for the current wait.
  bool glyphShown = false;
  // Copy of the block at `index` when save data was written, to find the position
  // again after the script has changed.
  CScriptBlock resumeBlock;
  STATUS status = EngineStatus::RUNNING;
  STATUS previousStatus = EngineStatus::RUNNING;
};

}  // namespace velmora
