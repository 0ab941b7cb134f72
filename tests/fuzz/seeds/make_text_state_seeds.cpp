// Writes the seeds of saved_text_state_fuzz: the text state of the real engine after
// short games, saved as the target reads it.
//   make_text_state_seeds <tests/fuzz folder>
// Run by hand when the format or the games change; the files it writes are committed.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fuzz/saved_text_state.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;
using namespace velmora::test;

// Glyphs in the text and a backlog icon, tween lists of every kind, and pages with
// fonts, ruby, an annotation and an unmatched closing font tag.
const std::string kDecoratedGame =
    kMarkLayers +
    "[glyph layer=mark left=1 top=2 rplayer=icon rpleft=0 rptop=0 homing=1]"
    "[backlog allow=1 layer=icon][automode allow=1 layer=mark]"
    "[scetween mode=add type=backlog_down_in param=alpha diff=-255 time=200 delay=10]"
    "[scetween mode=add type=backlog_down_out param=x diff=8 time=100 ease=none]"
    "[scetween mode=add type=backlog_up_in param=xscale diff=50 time=150 randomdelay=1]"
    "[scetween mode=add type=backlog_up_out param=rotate diff=90 time=120]"
    "[rp backlog=0][var name=s.backlog.annotation data=note][font size=4]" +
    kA + "[ruby text=" + kI + "]" + kU + kE + "[/ruby][rt]" + kO + "[rp]" + kKa + "[font kerning=3]" + kKi +
    "[/font][/font]" + kKu + "[rp][stop]\n";

// Twelve plain pages in the scroll view's margins, without fonts.
std::string ManyPagesGame() {
  std::string script = kMarkLayers + "[backloglayer includefont=0][rp backlog=0]";
  for (int page = 0; page < 12; ++page) script += (page % 2 ? kA + kI : kU + "[rt]" + kE) + "[rp]";
  return script + "[stop]\n";
}

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The state after `script`; with a voice page recorded as the message tags record one.
std::string SavedState(const std::string& script, bool voicePage) {
  TextStateEngine game(script);
  CVelmora* engine = game.engine();
  if (!engine) return {};
  if (voicePage) {
    CScriptBlock voice("voice", 1);
    voice.params = {{"file", "voice/a.ogg"}, {"color", "FF8000"}};
    engine->backlog->Record(*engine->stage->currentMessageLayer, {},
                            {voice, CScriptBlock("print", "data", kNa + kN), CScriptBlock("/voice")}, true,
                            "");
  }
  return Archive(PartsOf(*engine));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/saved_text_state_fuzz/";
  const std::string decorated = SavedState(kDecoratedGame, true);
  const std::string many = SavedState(ManyPagesGame(), false);
  const std::string empty = SavedState(kMarkLayers + "[stop]\n", false);
  if (decorated.empty() || many.empty() || empty.empty()) {
    std::fprintf(stderr, "a game did not start\n");
    return 1;
  }
  Save(folder + "decorated", decorated);
  Save(folder + "many_pages", many);
  Save(folder + "empty", empty);
  return 0;
}
