// The text state that the game state saves (the backlog with its tween lists, and the
// click-wait glyphs and mode icons of each message layer), shared by the fuzz target
// of its readers and by the tool that writes the target's seeds from real states.
//
// The archive: field 1 the backlog, 2 the glyphs, 3 the backlog icons and 4 the
// automatic-mode icons, each map keyed by message layer.
//
// TextStateEngine is the real engine with the test font "cells" on a 64 x 48 screen in a
// game folder of its own, which becomes the current folder while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "classes/serialize/cserializer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/cells_font.h"
#include "tests/support/temp_dir.h"

namespace velmora::fuzz {

using Glyphs = std::map<std::string, CVelmora::CGlyphInfo>;
using Icons = std::map<std::string, CVelmora::CIconInfo>;

// The pieces of a text state, wherever they are held.
struct TextStateParts {
  CBackLog& backlog;
  Glyphs& glyphs;
  Icons& backlogIcons;
  Icons& autoModeIcons;

  void Write(CSerializer& into) const {
    into.Write(backlog, 1);
    into.Write(glyphs, 2);
    into.Write(backlogIcons, 3);
    into.Write(autoModeIcons, 4);
  }
  void Read(CSerializer& from) const {
    from.Read(backlog, 1);
    from.Read(glyphs, 2);
    from.Read(backlogIcons, 3);
    from.Read(autoModeIcons, 4);
  }
};

inline TextStateParts PartsOf(CVelmora& engine) {
  return {*engine.backlog, engine.glyphs, engine.backlogIcons, engine.autoModeIcons};
}

inline std::string Archive(const TextStateParts& parts) {
  CSerializer out;
  parts.Write(out);
  const CBinaryStream::CMemoryInfo* data = out.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

class TextStateEngine {
 public:
  // Starts the engine on the test page settings followed by `script` and runs its
  // first frame; engine() is null when the boot script could not start.
  explicit TextStateEngine(const std::string& script) {
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    settings->Set("ini.Boot", "main.iet");
    settings->Set("ini.Charset", "Shift_JIS");
    settings->Set("ini.DebugMode", 1);
    settings->Set("ini.DebugLevel", 2);
    settings->Set("ini.DebugServer", 0);
    settings->Set("ini.Width", 64);
    settings->Set("ini.Height", 48);
    CInput::Create(platform::WindowHandle());
    test::WriteCellsFont(game_);
    game_.Write("main.iet", test::kPageSetup + script);
    engine_ = std::make_unique<CVelmora>(nullptr);
    if (engine_->Init()) {
      engine_.reset();
      return;
    }
    RunFrames(1);
  }
  ~TextStateEngine() {
    engine_.reset();
    ClearTweens();
    CInput::Release();
    CDynamicVariables::ReleaseInstance();
    platform::SetGameCharsetKind(0);
  }
  TextStateEngine(const TextStateEngine&) = delete;
  TextStateEngine& operator=(const TextStateEngine&) = delete;

  CVelmora* engine() { return engine_.get(); }

  // As the main window's frame, `step` ms after the last one: the tweens first, then the
  // engine; the log is dropped unless kept.
  void RunFrames(int frames, uint32_t step = 16) {
    for (int i = 0; i < frames; ++i) {
      clock_.Advance(step);
      UpdateTweens(clock_.Milliseconds());
      engine_->Update(clock_.Milliseconds());
    }
    SetLogAside();
  }
  void Tag(const std::string& command, const CScriptBlock::Params& params = {}) {
    CScriptBlock block(command, 1);
    block.params = params;
    engine_->ProcessTag(block, false);
    SetLogAside();
  }
  // From now on the log lines (UTF-8) are kept for TakeLog.
  void KeepLog() { keepLog_ = true; }
  std::vector<std::string> TakeLog() {
    SetLogAside();
    std::vector<std::string> lines;
    lines.swap(kept_);
    return lines;
  }

 private:
  void SetLogAside() {
    if (keepLog_) kept_.insert(kept_.end(), console_.lines.begin(), console_.lines.end());
    console_.lines.clear();
  }

  test::TempDir game_;
  test::ScopedCurrentDir inside_{game_.path()};
  platform::ScopedFakeClock clock_;
  platform::ScopedConsoleRecorder console_;
  std::unique_ptr<CVelmora> engine_;
  bool keepLog_ = false;
  std::vector<std::string> kept_;
};

// Layers the glyphs and icons of the seeds point at.
inline const std::string kMarkLayers =
    test::kBlackScreen +
    "[lyc id=mark width=3 height=3 color=FFFFFF][lyc id=icon width=4 height=4 color=FFFFFF][flip]\n";

}  // namespace velmora::fuzz
