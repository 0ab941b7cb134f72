/*
 * Checks that ShowMessageBox turns game text such as Shift_JIS into UTF-8. While a
 * ScopedMessageBoxRecorder lives, boxes are recorded. Without a display the text goes to standard
 * error, and in every case the call answers IDOK.
 */
#include "platform/messagebox/message_box.h"

#include <gtest/gtest.h>

#include "platform/charset/charset.h"

namespace velmora::platform {
namespace {

// The Shift_JIS bytes of "起動エラー".
const char kCaptionShiftJis[] = "\x8B\x4E\x93\xAE\x83\x47\x83\x89\x81\x5B";

TEST(MessageBox, TextsTurnFromGameTextIntoUtf8) {
  SetGameCharsetKind(0);
  ScopedMessageBoxRecorder recorder;
  // While the recorder lives the box is recorded, not shown, and IDOK is returned.
  EXPECT_EQ(ShowMessageBox(nullptr, "text", kCaptionShiftJis, MB_OK | MB_ICONERROR), IDOK);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "text");
  EXPECT_EQ(recorder.boxes[0].caption, "起動エラー");
  EXPECT_EQ(recorder.boxes[0].flags, MB_OK | MB_ICONERROR);
}

TEST(MessageBox, WithoutADisplayTheBoxGoesToStandardError) {
  // The test environment runs SDL's offscreen driver: nobody could see a box.
  SetGameCharsetKind(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox(nullptr, "no window", kCaptionShiftJis, MB_OK), IDOK);
  EXPECT_EQ(ShowMessageBox(nullptr, "title only", "", MB_OK), IDOK);
  // The caption, a colon and the text form one line; an empty caption leaves the text on its own.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "起動エラー: no window\ntitle only\n");
}

}  // namespace
}  // namespace velmora::platform
