// Reads the saved text state (saved_text_state.h) from arbitrary bytes into a running
// engine: the backlog's pages, blocks, font stacks and tween lists, and the glyph and
// icon records. What was read must come back the same after a write and a second read;
// then the engine goes on as a game would: the glyph at a click wait, the backlog's
// page view opened and turned, its scroll view laid out, scrolled and drawn, the
// automatic mode switched on and off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"
#include "tests/fuzz/saved_text_state.h"

namespace velmora::fuzz {
namespace {

// The script waits for clicks for good, so every input starts at a click wait.
const std::string kScript = kMarkLayers + "*wait\n[@]\n[jump label=wait]\n";

void ForgetTextState(CVelmora& engine) {
  engine.HideGlyph();
  engine.backlog->Clear();
  for (const bool up : {false, true})
    for (const bool out : {false, true}) engine.backlog->GetTweenList(up, out).clear();
  engine.glyphs.clear();
  engine.backlogIcons.clear();
  engine.autoModeIcons.clear();
}

void CheckRewriteIsStable(CVelmora& engine) {
  const std::string first = Archive(PartsOf(engine));
  CBackLog backlog(&engine);
  Glyphs glyphs;
  Icons backlogIcons;
  Icons autoModeIcons;
  const TextStateParts again{backlog, glyphs, backlogIcons, autoModeIcons};
  CSerializer reader;
  reader.SetData(first.data(), static_cast<uint32_t>(first.size()));
  again.Read(reader);
  if (Archive(again) != first) FailInput("saved_text_state_fuzz", "a state read and written again differs");
}

void ShowThePageView(TextStateEngine& game, CVelmora& engine) {
  engine.backlogRequested = true;
  game.RunFrames(1);
  // Any page that was read can be shown.
  if (engine.GetStatus() != CVelmora::BACKLOG) {
    if (!engine.backlog->GetPages().empty())
      FailInput("saved_text_state_fuzz", "a backlog of pages read is not shown: " +
                                             std::to_string(engine.backlog->GetPages().size()) + " pages");
    return;
  }
  engine.Draw();
  for (int turn = 0; turn < 3 && !engine.backlog->TurnPage(true, false); ++turn) {
    game.RunFrames(1);
    engine.Draw();
  }
  engine.backlog->TurnPage(false, true);
  // Without a page view the next frame leaves the backlog as the close key does.
  engine.backlog->Close();
  game.RunFrames(1);
}

void ShowTheScrollView(TextStateEngine& game, CVelmora& engine) {
  game.Tag("backloglayer", {{"bind", "1"}});
  game.Tag("flip");
  game.RunFrames(1);
  if (!engine.backlog->GetPages().empty() && engine.backlog->GetFirstPage() < 0)
    FailInput("saved_text_state_fuzz", "the scroll view shows no page of a backlog: first page " +
                                           std::to_string(engine.backlog->GetFirstPage()));
  engine.Draw();
  const int32_t lowest = engine.backlog->GetScrollMinimum();
  for (const int32_t top : {lowest / 2, 0, lowest}) {
    game.Tag("lyprop", {{"id", "backlog"}, {"top", std::to_string(top)}});
    game.RunFrames(1);
    engine.Draw();
  }
  game.Tag("backloglayer", {{"bind", "0"}});
}

}  // namespace
}  // namespace velmora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  using namespace velmora::fuzz;
  static TextStateEngine game(kScript);
  CVelmora* engine = game.engine();
  if (!engine) FailInput("saved_text_state_fuzz", "the game did not start: main.iet");
  if (size > UINT32_MAX) return 0;
  if (engine->GetStatus() != CVelmora::CLICK_WAIT) game.RunFrames(1);
  if (engine->GetStatus() != CVelmora::CLICK_WAIT)
    FailInput("saved_text_state_fuzz",
              "the game is not back at its click wait: status " + std::to_string(engine->GetStatus()));

  MarkReached();
  ForgetTextState(*engine);
  CSerializer reader;
  reader.SetData(data, static_cast<uint32_t>(size));
  PartsOf(*engine).Read(reader);
  CheckRewriteIsStable(*engine);

  game.RunFrames(1);  // the glyph of the click wait
  engine->Draw();
  ShowThePageView(game, *engine);
  ShowTheScrollView(game, *engine);
  engine->SetAutoMode(true, true);
  engine->Draw();
  engine->SetAutoMode(false, true);
  return 0;
}
