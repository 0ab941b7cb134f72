// Message boxes: stands in for the system's MessageBox.
//
// Offers a modal box with a text, a caption, an icon and an OK button, over SDL's
// simple message box. Where no display can show one (no display at all, or SDL's
// offscreen and dummy video drivers) the caption and text are written to stderr
// instead, so that a headless run still tells why it stopped. Texts arrive in the
// game's character set and become UTF-8 here. Tests may put a sink in place of both.
// Does not: offer buttons other than OK (the engine uses no other) or report a choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace velmora::platform {

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  // Texts in UTF-8, as the user would read them.
  virtual void Show(WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t flags) = 0;
};

// Shows the box and returns IDOK once it is closed. flags: MB_OK with an MB_ICON value.
int32_t ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                       uint32_t flags);

// Replaces the box and its stderr fallback (nullptr puts them back). The caller keeps
// the sink alive.
void SetMessageBoxSink(MessageBoxSink* sink);

// Records every box instead of showing it, for the lifetime of the object.
class ScopedMessageBoxRecorder : public MessageBoxSink {
 public:
  struct Box {
    WindowHandle owner;
    std::string text;
    std::string caption;
    uint32_t flags;
  };
  ScopedMessageBoxRecorder() { SetMessageBoxSink(this); }
  ~ScopedMessageBoxRecorder() override { SetMessageBoxSink(nullptr); }
  void Show(WindowHandle owner, const std::string& text, const std::string& caption,
            uint32_t flags) override {
    boxes.push_back(Box{owner, text, caption, flags});
  }
  std::vector<Box> boxes;
};

}  // namespace velmora::platform
