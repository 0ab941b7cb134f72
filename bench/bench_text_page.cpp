/*
 * Converts the passage and its reading to CP932 and walks the passage character by character over
 * 400 positions, splitting it into plain runs and ruby groups; TypesetPage prints those units on a
 * layer, and FontPath asks the system for a 24-pixel CJK face.
 */
#include "bench/bench_text_page.h"

#include "classes/string/mbstring.h"
#include "classes/text/ctextlayer.h"
#include "platform/charset/charset.h"
#include "platform/fonts/system_font.h"

namespace velmora::bench {
namespace {

// An original passage; every twentieth position starts a ruby group of two characters.
const char kPassage[] =
    "雨上がりの商店街を抜けると、古い時計屋の窓に小さな明かりが灯っていた。店主は眼鏡を額に押し上げ、"
    "止まったままの懐中時計を光にかざしている。扉の鈴が鳴っても顔を上げない。棚には同じ形の時計が"
    "いくつも並び、どれもが違う時刻を指していた。「直せますか」と尋ねると、老人はようやく振り向いて、"
    "針の折れた文字盤を指でなぞった。「時間はかかるが、止まった理由なら分かる」窓の外では夕立の名残が"
    "石畳を光らせ、自転車の少年が水たまりを避けて走り去る。奥の作業台には、分解された歯車が地図の"
    "ように広げられていた。ひとつひとつに番号を振った紙片が添えられ、埃ひとつない。私は椅子を勧め"
    "られるまま腰を下ろし、祖父の形見だという時計の来歴を話しはじめた。老人は黙って聞きながら、";
const char kRuby[] = "よみがな";

}  // namespace

Page MakePage() {
  std::string passage;
  std::string ruby;
  platform::ConvertCharset(kPassage, "UTF-8", "CP932", passage);
  platform::ConvertCharset(kRuby, "UTF-8", "CP932", ruby);
  Page page;
  const char* p = passage.c_str();
  std::string run;
  for (int32_t n = 0; n < 400; ++n) {
    // Starts the passage over once its end is reached.
    if (!*p) p = passage.c_str();
    const char* next = NextChar(p, 0);
    // At n = 0, 20, 40 the run so far is flushed and two characters become a ruby group; ++n and
    // the loop's own increment spend both positions, so plain text resumes at n = 2.
    if (n % 20 == 0) {
      if (!run.empty()) page.units.emplace_back(run, "");
      run.clear();
      const char* second = NextChar(next, 0);
      page.units.emplace_back(std::string(p, second), ruby);
      page.allText += std::string(p, second) + ruby;
      page.characters += 2 + 4;
      ++n;
      p = second;
      continue;
    }
    run.append(p, next);
    page.allText.append(p, next);
    ++page.characters;
    p = next;
  }
  if (!run.empty()) page.units.emplace_back(run, "");
  return page;
}

void TypesetPage(CTextLayer& layer, const Page& page) {
  layer.Clear();
  for (const auto& [text, ruby] : page.units) {
    // Plain runs go through Print and ruby groups through AddText with their reading; Arrange runs
    // once, after every unit.
    if (ruby.empty()) {
      layer.Print(text.c_str());
    } else {
      layer.AddText(text, ruby);
    }
  }
  layer.Arrange();
}

std::string FontPath() {
  platform::FontRequest request;
  request.family = "Noto Sans CJK JP";
  request.height = 24;
  auto font = platform::NativeFont::Create(request);
  return font ? font->GetFilePath() : "";
}

}  // namespace velmora::bench
