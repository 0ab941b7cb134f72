// The real engine on a game folder with the test font "cells" (tests/support/cells_font.h)
// and the default text property set to a small page of it, for the tests of the message,
// font, link and backlog tags: scripts run frame by frame, tags can be issued directly,
// and the frame drawn (by either renderer) is compared with a picture built from where
// the glyphs must stand.
//
// The page (kPageSetup): text area at (2, 3), 40 x 32 pixels, text size 8, ruby 4, 1
// pixel above the ruby, 1 between ruby and text, 2 below, kerning 1. A line is 16 tall
// with its text row 6 below its top; a full-width character advances 9, so a line holds
// four and the page two lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/cells_font.h"
#include "tests/support/engine_fixture.h"

namespace velmora::test {

inline const std::string kPageSetup =
    "[fontdefault face=cells rubyface=cells size=8 rubysize=4 spacetop=1 spacemiddle=1 spacebottom=2 "
    "kerning=1 left=2 top=3 width=40 height=32]\n[fontinit]\n";

// A black layer under everything: the stage clears the screen only while the layer
// tree is empty.
inline const std::string kBlackScreen = "[lyc id=0 width=800 height=600 color=000000]";

// A glyph expected on screen: a character of the test font at a size, or with no
// character a box (a click-wait mark), in white of the value.
struct ScreenGlyph {
  std::string character;
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 8;
  uint8_t value = 254;
};

class TextEngineTest : public EngineFixture {
 protected:
  void SetUp() override;
  // Writes main.iet as kPageSetup followed by `script`, starts the engine and runs
  // its first frame.
  void Run(const std::string& script);
  // Ends a click wait as a click does, then runs a frame.
  void Click();
  // The tag texts of the page blocks recorded for a message layer.
  std::vector<std::string> PageTags(const std::string& layer = "");
  // The tag texts of a backlog page.
  std::vector<std::string> BacklogTags(size_t page);
  // Log lines that contain `part`, and forgets the log.
  std::vector<std::string> LogWith(const std::string& part);
  // Draws a frame and compares the top-left `width` x `height` of the screen with
  // black and the glyphs, within the renderer's tolerance; on failure the pictures go
  // to picture-failures/.
  void ExpectScreen(const std::vector<ScreenGlyph>& glyphs, int32_t width = 64, int32_t height = 48);
};

}  // namespace velmora::test
