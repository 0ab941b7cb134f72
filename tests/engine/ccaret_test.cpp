/*
 * Checks how a CCaret writes and reads its run state through CSerializer. The tests fix which
 * status and previous status go under field ids 1 and 2, and show that the timed-wait end, sound
 * waits and movie waits are not kept across a save. A stack of carets, with their block queues and
 * resume block, must survive a round trip. Other tests cover the one-step status history behind
 * SetStatus and RestoreStatus, and Restart, which must leave a caret equal to one freshly built
 * with the same file and index.
 */
#include "engine/ccaret.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/support/serializer_bytes.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;
using S = EngineStatus;

// Reads an archive made by test::ArchiveBytes back into value through its Load member, so it works
// for any type with Load(CSerializer&).
template <typename T>
void Load(const Bytes& archive, T& value) {
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  value.Load(reader);
}

TEST(CCaret, SavesTheStateToResumeIn) {
  struct Case {
    const char* what;
    CCaret::STATUS status;
    CCaret::STATUS previous;
    int32_t waitUntil;
    bool waitCharTweens;
    bool waitExtraTweens;
    int32_t savedStatus;
    int32_t savedPrevious;
  };
  // Each row sets status, previous status and the wait fields, then gives the raw integers
  // expected under field ids 1 and 2; they are compared as stored, so any change to how states are
  // encoded shows up here.
  const Case cases[] = {
      {"timed wait resumes running", S::WAIT, S::RUNNING, 5000, false, false, 0, 4},
      {"wait for character tweens", S::CLICK_WAIT, S::STOP, 0, true, false, 0, 1},
      {"wait for the second tween set", S::WAIT, S::STOP, 0, false, true, 0, 4},
      {"backlog resumes the state before", S::BACKLOG, S::CLICK_WAIT, 0, false, false, 1, 1},
      {"transition", S::TRANSITION, S::STOP, 0, false, false, 3, 3},
      {"held by Lua", S::HELD, S::RUNNING, 0, false, false, 0, 0},
      {"click wait is kept", S::CLICK_WAIT, S::RUNNING, 0, false, false, 1, 0},
      {"a wait with nothing to wait for is kept", S::WAIT, S::RUNNING, 0, false, false, 4, 0},
      {"restoring is kept", S::RESTORING, S::STOP, 0, false, false, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCaret caret("main.iet", 3);
    caret.status = c.status;
    caret.previousStatus = c.previous;
    caret.waitUntil = c.waitUntil;
    caret.waitCharTweens = c.waitCharTweens;
    caret.waitExtraTweens = c.waitExtraTweens;
    // Only Save runs here, so the test sees exactly what was written rather than what Load would
    // make of it.
    const Bytes archive = test::ArchiveBytes([&](CSerializer& s) { caret.Save(s); });

    CSerializer reader;
    reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
    int32_t saved = -1, savedPrevious = -1, waitUntil = -1;
    // Fields are read by id, and an absent field leaves its -1 in place; that is how the check
    // below proves waitUntil is never written, even when it is 5000.
    reader.Read(saved, 1);
    reader.Read(savedPrevious, 2);
    reader.Read(waitUntil, 5);
    EXPECT_EQ(saved, c.savedStatus);
    EXPECT_EQ(savedPrevious, c.savedPrevious);
    EXPECT_EQ(waitUntil, -1);  // never written
  }
}

// Nothing would end a wait for a sound or a movie after loading: the sound is not
// playing any more and the wait field is not saved.
TEST(CCaret, AWaitForASoundOrAMovieResumesRunning) {
  // A plain WAIT that waits for a sound or a movie must load as RUNNING, with WAIT kept as the
  // previous status.
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound" : "movie");
    CCaret caret("main.iet", 3);
    caret.SetStatus(S::WAIT);
    caret.waitSound = sound;
    caret.waitVideo = !sound;
    CCaret loaded;
    // loaded starts default-constructed, so every value it ends with came from the archive.
    Load(test::ArchiveBytes([&](CSerializer& s) { caret.Save(s); }), loaded);
    EXPECT_EQ(loaded.status, S::RUNNING);
    EXPECT_EQ(loaded.previousStatus, S::WAIT);
  }
  // A click wait that also ends with a sound stays a click wait, which a click ends.
  CCaret clickWait("main.iet", 3);
  clickWait.SetStatus(S::CLICK_WAIT);
  clickWait.waitSound = true;
  CCaret loaded;
  Load(test::ArchiveBytes([&](CSerializer& s) { clickWait.Save(s); }), loaded);
  EXPECT_EQ(loaded.status, S::CLICK_WAIT);
}

TEST(CCaret, RoundTripsPositionQueueAndResumeBlock) {
  CCaret caret("scenario\\ch1.iet", 42);
  caret.queue.push_back(CScriptBlock("handler", "a", "1", 0));
  caret.queue.push_back(CScriptBlock("print", "data", "テキスト", -1));
  caret.glyphShown = true;
  caret.resumeBlock = CScriptBlock("lyc", "file", "bg.png", 41);
  caret.status = S::CLICK_WAIT;
  caret.previousStatus = S::RUNNING;
  // Waits are not saved.
  caret.waitSound = true;
  caret.waitSoundHandle = 9;
  caret.waitVideo = true;
  caret.waitVideoLayer = "0.movie";

  // A call stack: carets nested in a container, blocks nested in them.
  const std::deque<CCaret> stack{caret, CCaret("macro.iet", 1)};
  // The whole deque goes into one field, id 1, with each caret and its queued blocks nested
  // inside; reading into an empty deque must rebuild both carets in order.
  const Bytes archive = test::ArchiveBytes([&](CSerializer& s) { s.Write(stack, 1); });
  std::deque<CCaret> loaded;
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  reader.Read(loaded, 1);

  ASSERT_EQ(loaded.size(), 2u);
  const CCaret& back = loaded[0];
  EXPECT_EQ(back.file, caret.file);
  EXPECT_EQ(back.index, 42);
  EXPECT_EQ(back.queue, caret.queue);
  EXPECT_TRUE(back.glyphShown);
  EXPECT_EQ(back.resumeBlock, caret.resumeBlock);
  EXPECT_EQ(back.status, S::CLICK_WAIT);
  EXPECT_EQ(back.previousStatus, S::RUNNING);
  // The wait flag, handle and layer come back at their defaults although the source had them set,
  // since none of them is saved.
  EXPECT_FALSE(back.waitSound);
  EXPECT_EQ(back.waitSoundHandle, 0);
  EXPECT_FALSE(back.waitVideo);
  EXPECT_EQ(back.waitVideoLayer, "");
  EXPECT_EQ(loaded[1].file, "macro.iet");
  EXPECT_EQ(loaded[1].index, 1);
  EXPECT_TRUE(loaded[1].queue.empty());
}

TEST(CCaret, LoadTakesNoWaitEndAndIgnoresUnknownStates) {
  // A handmade archive holds an out-of-range status at field 1, a valid previous status at field
  // 2, and a value at field 5, which Save never writes.
  const Bytes archive = test::ArchiveBytes([](CSerializer& s) {
    s.Write(int32_t{99}, 1);  // no such state
    s.Write(int32_t{3}, 2);
    s.Write(int32_t{2147482647}, 5);  // a wait's end, which only a hand writes
  });
  CCaret caret("kept.iet", 7);
  caret.status = S::CLICK_WAIT;
  Load(archive, caret);
  // The unknown status 99 is not taken, so the CLICK_WAIT set before loading stays, while the
  // field-2 value is taken.
  EXPECT_EQ(caret.status, S::CLICK_WAIT);
  EXPECT_EQ(caret.previousStatus, S::STOP);
  // Field 5 is ignored on load, so waitUntil keeps its constructed value of 0.
  EXPECT_EQ(caret.waitUntil, 0);
  EXPECT_EQ(caret.file, "kept.iet");  // absent fields leave the members alone
  EXPECT_EQ(caret.index, 7);
}

// SetStatus keeps one earlier status: after CLICK_WAIT then WAIT, the first RestoreStatus returns
// to CLICK_WAIT, and a second one leaves it there.
TEST(CCaret, RestoreGoesBackOneStateOnly) {
  CCaret caret;
  caret.SetStatus(S::CLICK_WAIT);
  caret.SetStatus(S::WAIT);
  EXPECT_EQ(caret.GetStatus(), S::WAIT);
  caret.RestoreStatus();
  EXPECT_EQ(caret.GetStatus(), S::CLICK_WAIT);
  caret.RestoreStatus();
  EXPECT_EQ(caret.GetStatus(), S::CLICK_WAIT);
}

TEST(CCaret, RestartLeavesNothingOfTheOldCursor) {
  CCaret caret("old.iet", 7);
  caret.waitUntil = 100;
  caret.waitCharTweens = caret.waitExtraTweens = caret.waitSound = caret.waitVideo = true;
  caret.waitSoundHandle = 3;
  caret.waitVideoLayer = "movie";
  caret.queue.emplace_back("r");
  caret.glyphShown = true;
  caret.resumeBlock = CScriptBlock("print", "data", "text", 4);
  caret.SetStatus(S::CLICK_WAIT);
  caret.SetStatus(S::WAIT);

  // Restart is compared member by member with a caret constructed from the same file and index;
  // old waits, queue, glyph flag, resume block and status all have to go.
  caret.Restart("new.iet", 2);

  const CCaret fresh("new.iet", 2);
  EXPECT_EQ(caret.file, fresh.file);
  EXPECT_EQ(caret.index, fresh.index);
  EXPECT_EQ(caret.waitUntil, fresh.waitUntil);
  EXPECT_EQ(caret.waitCharTweens, fresh.waitCharTweens);
  EXPECT_EQ(caret.waitExtraTweens, fresh.waitExtraTweens);
  EXPECT_EQ(caret.waitSound, fresh.waitSound);
  EXPECT_EQ(caret.waitSoundHandle, fresh.waitSoundHandle);
  EXPECT_EQ(caret.waitVideo, fresh.waitVideo);
  EXPECT_EQ(caret.waitVideoLayer, fresh.waitVideoLayer);
  EXPECT_TRUE(caret.queue.empty());
  EXPECT_EQ(caret.glyphShown, fresh.glyphShown);
  EXPECT_EQ(caret.resumeBlock, fresh.resumeBlock);
  EXPECT_EQ(caret.GetStatus(), fresh.GetStatus());
  // Restoring after Restart gives RUNNING, so the earlier WAIT and CLICK_WAIT history is gone as
  // well.
  caret.RestoreStatus();
  EXPECT_EQ(caret.GetStatus(), S::RUNNING);
}

}  // namespace
}  // namespace velmora
