/*
 * Tests text input through a window procedure that records each message along with the composition
 * strings at the moment of delivery. Holding an input context switches text input on. Typed UTF-8
 * text then arrives as one-byte WM_CHAR messages in the form the kSjis constants hold, and
 * compositions arrive as WM_IME_* messages. The focused child receives its top-level window's
 * keys, and changing the IME open status notifies once per change. The text input area is kept in
 * top-level client coordinates, and the clipboard round-trips game text. A second GetInputContext
 * keeps text input on after the first is released.
 */
#include "platform/window/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora::platform {
namespace {

// A message as the procedure saw it, with the composition strings readable then.
struct Seen {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  std::string composition;
  std::string result;
};
// Filled by the procedure and emptied by SetUp and Take; it is global because the procedure is a
// plain function pointer.
std::vector<Seen> g_seen;
// The context whose strings the procedure records; only the composition test sets it.
InputContext g_context = nullptr;

intptr_t TextRecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Both strings are read while the message is delivered, because later editing replaces them.
  g_seen.push_back(Seen{window, message, wParam, lParam, GetCompositionString(g_context, GCS_COMPSTR),
                        GetCompositionString(g_context, GCS_RESULTSTR)});
  return DefaultWindowProcedure(window, message, wParam, lParam);
}

const std::string kAUtf8 = "\xe3\x81\x82";  // hiragana a
// What kAUtf8 arrives as: two WM_CHAR bytes.
const std::string kASjis = "\x82\xa0";
const std::string kKanUtf8 = "\xe6\xbc\xa2";  // the kanji kan
// What kKanUtf8 arrives as in the composition and result strings, and as two WM_CHAR bytes.
const std::string kKanSjis = "\x8a\xbf";

class TextInput : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_seen.clear();
    g_context = nullptr;
    // A false return means the class was registered.
    ASSERT_FALSE(RegisterWindowClass("Test", &TextRecordingProcedure, nullptr));
    window_ = CreateNativeWindow("Test", "", WS_CAPTION, 100, 50, 320, 240, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowNativeWindow(window_, SW_SHOWNORMAL);
    // Delivers the creation and show messages and then forgets them, so tests see only what they
    // push.
    DispatchPending();
    g_seen.clear();
  }

  // The messages seen, of the codes given (all when none), and forgets them.
  std::vector<Seen> Take(const std::vector<uint32_t>& codes = {}) {
    // Injected events stay queued until they are dispatched, so dispatching first makes g_seen
    // complete. Every recorded message is then discarded, whether it was taken or not.
    DispatchPending();
    std::vector<Seen> taken;
    for (const Seen& seen : g_seen) {
      bool wanted = codes.empty();
      for (uint32_t code : codes) wanted = wanted || seen.message == code;
      if (wanted) taken.push_back(seen);
    }
    g_seen.clear();
    return taken;
  }

  static std::string Characters(const std::vector<Seen>& seen) {
    std::string text;
    for (const Seen& message : seen)
      if (message.message == WM_CHAR) text += static_cast<char>(message.wParam);
    return text;
  }

  WindowHandle window_ = nullptr;
};

TEST_F(TextInput, TypedTextBecomesCharactersOnlyWhileAContextIsHeld) {
  PushTextInput(window_, "a");
  PushKeyEvent(window_, VK_BACK, true);
  // With no context held, the text and Backspace produce no WM_CHAR at all.
  EXPECT_EQ(Characters(Take()), "");
  EXPECT_FALSE(IsTextInputOn());

  InputContext first = GetInputContext(window_);
  // Two contexts are taken on the same window; text input stays on until both are released.
  InputContext second = GetInputContext(window_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsTextInputOn());
  PushTextInput(window_, "a" + kAUtf8);
  PushKeyEvent(window_, VK_BACK, true);
  PushKeyEvent(window_, VK_RETURN, true);
  std::vector<Seen> seen = Take({WM_KEYDOWN, WM_CHAR});
  // a stays a, kAUtf8 becomes the two bytes of kASjis, and Backspace and Return yield 0x08 and
  // 0x0D.
  EXPECT_EQ(Characters(seen), "a" + kASjis + "\x08\x0d");
  // Each character follows its key.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[3].message, WM_KEYDOWN);
  EXPECT_EQ(seen[4].message, WM_CHAR);

  ReleaseInputContext(window_, first);
  EXPECT_TRUE(IsTextInputOn());
  ReleaseInputContext(window_, second);
  EXPECT_FALSE(IsTextInputOn());
  PushTextInput(window_, "b");
  EXPECT_EQ(Characters(Take()), "");
}

TEST_F(TextInput, ACompositionArrivesAsImeMessagesWithItsStringsAndItsResultAsCharacters) {
  // Setting g_context makes the procedure record this context's strings.
  g_context = GetInputContext(window_);
  PushTextEditing(window_, "k");
  PushTextEditing(window_, kKanUtf8);
  PushTextInput(window_, kKanUtf8);
  // Keys that edit a composition give no characters.
  PushTextEditing(window_, "x");
  PushKeyEvent(window_, VK_BACK, true);
  PushTextEditing(window_, "");
  std::vector<Seen> seen =
      Take({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_CHAR});
  // Ten messages. Start and composition for k, then a composition for the kanji. Then a result
  // composition, its two WM_CHAR bytes and the end. Then start and composition for x, and an end
  // when the editing text is cleared. Backspace during the composition adds no WM_CHAR.
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[0].message, WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(seen[1].message, WM_IME_COMPOSITION);
  // lParam names the string that changed: GCS_COMPSTR for an edit, GCS_RESULTSTR for committed
  // text.
  EXPECT_EQ(seen[1].lParam, GCS_COMPSTR);
  EXPECT_EQ(seen[1].composition, "k");
  EXPECT_EQ(seen[2].composition, kKanSjis);
  EXPECT_EQ(seen[3].lParam, GCS_RESULTSTR);
  EXPECT_EQ(seen[3].result, kKanSjis);
  // The default procedure hands the result on as characters, before the end.
  EXPECT_EQ(seen[4].message, WM_CHAR);
  EXPECT_EQ(seen[4].wParam, 0x8Au);
  EXPECT_EQ(seen[5].wParam, 0xBFu);
  EXPECT_EQ(seen[6].message, WM_IME_ENDCOMPOSITION);
  // New editing after an end opens a fresh composition.
  EXPECT_EQ(seen[7].message, WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(seen[8].composition, "x");
  // Cleared without a result.
  EXPECT_EQ(seen[9].message, WM_IME_ENDCOMPOSITION);
  ReleaseInputContext(window_, g_context);
}

TEST_F(TextInput, TheFocusWindowGetsTheKeysOfItsTopLevelWindowUntilItEnds) {
  // A WS_CHILD window inside window_; it takes the input context and the focus.
  WindowHandle child = CreateNativeWindow("Test", "", WS_CHILD, 10, 20, 100, 30, window_, nullptr);
  ASSERT_NE(child, nullptr);
  InputContext context = GetInputContext(child);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  PushKeyEvent(window_, 'A', true);
  PushTextInput(window_, "a");
  // Keys and text pushed to the top-level window are delivered to its focused child.
  for (const Seen& seen : Take({WM_KEYDOWN, WM_CHAR})) EXPECT_EQ(seen.window, child);

  DestroyNativeWindow(child);
  // Destroying the focused child leaves no focus; it is not moved to the parent.
  EXPECT_EQ(GetFocus(), nullptr);
  // The child's context went with it.
  EXPECT_FALSE(IsTextInputOn());
  ReleaseInputContext(child, context);
  PushKeyEvent(window_, 'B', true);
  // With the focus gone, keys go to the top-level window again.
  for (const Seen& seen : Take({WM_KEYDOWN})) EXPECT_EQ(seen.window, window_);
}

TEST_F(TextInput, ChangingTheOpenStatusNotifiesTheWindowOnce) {
  InputContext context = GetInputContext(window_);
  EXPECT_FALSE(GetImeOpenStatus(context));
  // Setting the current value (false) sends nothing, the first true sends one IMN_SETOPENSTATUS,
  // and repeating true sends nothing more.
  SetImeOpenStatus(context, false);
  SetImeOpenStatus(context, true);
  SetImeOpenStatus(context, true);
  EXPECT_TRUE(GetImeOpenStatus(context));
  std::vector<Seen> notes = Take({WM_IME_NOTIFY});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, IMN_SETOPENSTATUS);
  SetImeOpenStatus(context, false);
  ReleaseInputContext(window_, context);
}

TEST_F(TextInput, TheTextInputAreaIsKeptInTheTopLevelWindowsClientCoordinates) {
  WindowHandle child = CreateNativeWindow("Test", "", WS_CHILD, 10, 20, 100, 30, window_, nullptr);
  // Rect fields are left, top, right, bottom. The child sits at 10,20 in window_'s client area, so
  // its 5,0 to 6,16 becomes 15,20 to 16,36 there, keeping the size of 1 by 16. GetTextInputArea
  // takes no window, so the area is kept once for all windows.
  SetTextInputArea(child, WindowRect{5, 0, 6, 16});
  WindowRect area = GetTextInputArea();
  EXPECT_EQ(area.left, 15);
  EXPECT_EQ(area.top, 20);
  EXPECT_EQ(area.Width(), 1);
  EXPECT_EQ(area.Height(), 16);
}

TEST_F(TextInput, TheClipboardHoldsGameText) {
  // A false return means the text was stored; the kKanSjis bytes come back unchanged.
  ASSERT_FALSE(SetClipboardText("name " + kKanSjis));
  EXPECT_EQ(GetClipboardText(), "name " + kKanSjis);
}

TEST_F(TextInput, AnOwnedWindowThatEndsGivesTheKeyboardBackToItsOwner) {
  WindowHandle owned = CreateNativeWindow("Test", "", WS_CAPTION, 120, 70, 200, 100, window_, nullptr);
  ASSERT_NE(owned, nullptr);
  ShowNativeWindow(owned, SW_SHOWNORMAL);
  // The owned window has window_ as its owner but is not a child, so showing it makes it the
  // foreground window. Destroying it hands the foreground back to window_.
  EXPECT_EQ(GetForegroundWindow(), owned);
  DestroyNativeWindow(owned);
  EXPECT_EQ(GetForegroundWindow(), window_);
}

}  // namespace
}  // namespace velmora::platform
