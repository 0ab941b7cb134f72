/*
 * Brackets each test with window-system start-up and shutdown; DispatchPending drains the queue
 * and FindMessage searches its result.
 */
#include "tests/support/window_test.h"

#include "classes/gui/win32/cinput.h"
#include "platform/window/window_system.h"

namespace velmora::test {

void WindowTest::SetUp() {
  // A true result from start-up fails the test and skips its body.
  ASSERT_FALSE(platform::InitializeWindowSystem());
  // Drops messages left by start-up so each test begins with an empty queue.
  platform::DiscardPendingMessages();
}

void WindowTest::TearDown() {
  CInput::Release();
  platform::ShutdownWindowSystem();
}

std::vector<platform::Message> WindowTest::DispatchPending() {
  std::vector<platform::Message> messages;
  platform::Message message;
  while (platform::PeekWindowMessage(message, true)) {
    messages.push_back(message);
    // WM_QUIT is recorded but never dispatched.
    if (message.message == platform::WM_QUIT) break;
    platform::DispatchWindowMessage(message);
  }
  return messages;
}

const platform::Message* WindowTest::FindMessage(const std::vector<platform::Message>& messages,
                                                 uint32_t code) {
  // The returned pointer points into `messages`, so it is valid only while that vector lives
  // unchanged.
  for (const platform::Message& message : messages)
    if (message.message == code) return &message;
  return nullptr;
}

}  // namespace velmora::test
