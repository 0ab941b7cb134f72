// Scenario tests of the var tag: the real program runs a script and the log shows
// what the variables hold. A probe tag (no such tag exists) is traced with its
// expanded parameters at level 3; the traces of the var blocks themselves and the
// probes' unknown-tag errors are left out of the comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// charset is written to the ini. The default means the byte escapes in the scripts are read as
// Shift_JIS text.
struct Scenario {
  const char* description;
  std::string script;
  Lines expected;
  const char* charset = "Shift_JIS";
};

// Runs the script as main.iet and keeps the probe traces and the other messages.
Lines RunScenario(test::GameFolder& game, const Scenario& scenario) {
  // Level 3 is the level at which the probe traces are logged, so a lower level would hide them.
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "3"}, {"CHARSET", scenario.charset}});
  game.Write("main.iet", scenario.script);
  Lines kept;
  for (const std::string& line : test::RunToNormalEnd(game).Lines()) {
    // Lines are matched on the text that follows the "name(line)" position, so indented lines from
    // inside calls are filtered too.
    if (line.find("): var ") != std::string::npos) continue;
    if (line.find("): [probe] ") != std::string::npos) continue;
    kept.push_back(line);
  }
  return kept;
}

// Worked numbers: the escaped comma keeps "い,う" as one element, and the trailing comma adds an
// empty third element, so size is 3. Joining with ・ gives 2+2+2+1+2+2 = 11 bytes. う starts at byte
// 4 of あいう, and bytes 2..3 are い. Each failing substr is logged and stores nothing, so s keeps
// "kept". Inside the macro, p is written as a global, so the local check finds nothing while the
// check after return finds it. あ is 3 bytes in UTF-8.
TEST(VarTagsProgram, ScriptsComputeWithVariables) {
  const Scenario scenarios[] = {
      {"data wins over system",
       "[var name=a data=text system=array]\n[probe a=$a size=$a.size]\n",
       {"main.iet(2): probe a=\"$a\"(text) size=\"$a.size\"(0)"}},
      {"random stays in its ranges",
       "[var name=d system=random min=1 max=6]\n[var name=r system=random]\n"
       "[var name=e system=random min=5 max=4]\n"
       "[probe ok=\"$d>=1&&d<=6&&r>=0&&r<=65535&&(e==4||e==5)\"]\n",
       {"main.iet(4): probe ok=\"$d>=1&&d<=6&&r>=0&&r<=65535&&(e==4||e==5)\"(1)"}},
      // Scripts of a Shift_JIS game: "あ" is 82 A0, "い" 82 A2, "う" 82 A4, "・" 81 45.
      {"explode, implode and length on Japanese text",
       "[var name=a system=explode source=\"\x82\xA0,\x82\xA2\\\\,\x82\xA4,\"]\n"
       "[var name=j system=implode source=a delimiter=\x81\x45]\n[var name=n system=length source=$j]\n"
       "[probe size=$a.size one=$a.1 j=$j n=$n]\n",
       {"main.iet(4): probe j=\"$j\"(あ・い,う・) n=\"$n\"(11) one=\"$a.1\"(い,う) size=\"$a.size\"(3)"}},
      {"find and substr count bytes",
       "[var name=f system=find source=\x82\xA0\x82\xA2\x82\xA4 string=\x82\xA4]\n"
       "[var name=s system=substr source=\x82\xA0\x82\xA2\x82\xA4 position=2 length=2]\n[probe f=$f s=$s]\n",
       {"main.iet(3): probe f=\"$f\"(4) s=\"$s\"(い)"}},
      {"substr refuses bad ranges",
       "[var name=s data=kept]\n[var name=s system=substr source=abc position=2 length=2]\n"
       "[var name=s system=substr source=abc position=-1 length=1]\n[probe s=$s]\n",
       {"main.iet(2): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。",
        "main.iet(3): positionパラメータまたはlengthパラメータに負の値が設定されています。",
        "main.iet(4): probe s=\"$s\"(kept)"}},
      {"character sets through percent-encoding",
       "[var name=u system=to_utf8 source=\x82\xA0]\n[var name=e system=url_encode source=$u]\n"
       "[var name=j system=convert_encoding source=\x82\xA0 from=sjis to=jis]\n[var name=je "
       "system=url_encode "
       "source=$j]\n"
       "[var name=back system=to_sjis source=$u]\n[probe e=$e je=$je back=$back]\n",
       {"main.iet(6): probe back=\"$back\"(あ) e=\"$e\"(%E3%81%82) je=\"$je\"(%1B%24B%24%22%1B%28B)"}},
      {"convert_encoding names its errors",
       "[var name=x system=convert_encoding source=a from=sjis]\n"
       "[var name=x system=convert_encoding source=a from=utf8 to=utf8]\n"
       "[var name=x system=convert_encoding source=a from=UTF8 to=sjis]\n",
       {"main.iet(1): [var system=\"convert_encoding\"] "
        "変換元文字コード(from)または変換先文字コード(to)の指定がありません。",
        "main.iet(2): [var system=\"convert_encoding\"] "
        "変換先文字コード(to)に未知の文字コードが指定されています。",
        "main.iet(3): [var system=\"convert_encoding\"] "
        "変換元文字コード(from)に未知の文字コードが指定されています。"}},
      {"codecs",
       "[var name=d system=url_decode source=a+b%2Fc]\n[var name=b system=base64_encode source=a]\n"
       // ";" starts a comment unless quoted.
       "[var name=r system=character_reference_to_utf8 source=\"&#65;&#x42;\"]\n[probe d=$d b=$b r=$r]\n",
       {"main.iet(4): probe b=\"$b\"(YQ==) d=\"$d\"(a b/c) r=\"$r\"(AB)"}},
      {"local existence inside a macro call",
       "[call label=m]\n[var name=g system=var_exist target=p]\n[probe g=$g]\n[return]\n"
       "*m\n[var name=p data=1]\n[var name=in system=var_exist target=p local=1]\n[probe in=$in]\n[return]\n",
       {"main.iet(1): call label=\"m\"", "  main.iet(8): probe in=\"$in\"(0)", "  main.iet(9): return",
        "main.iet(3): probe g=\"$g\"(1)", "main.iet(4): return"}},
      {"delete removes an array",
       "[var name=a system=explode source=x,y]\n[var name=a system=delete]\n"
       "[var name=e system=var_exist target=a.0]\n[probe e=$e]\n",
       {"main.iet(4): probe e=\"$e\"(0)"}},
      {"vibrate is accepted", "[vibrate time=100]\n", {"main.iet(1): vibrate time=\"100\""}},
      {"a UTF-8 game",
       "[var name=n system=length source=あ]\n[probe n=$n]\n",
       {"main.iet(2): probe n=\"$n\"(3)"},
       "UTF-8"},
  };
  // Each scenario gets a fresh game folder and its own ini, so variables do not carry over from
  // one scenario to the next.
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.description);
    test::GameFolder game;
    EXPECT_EQ(RunScenario(game, scenario), scenario.expected);
  }
}

// "123456789" is the standard CRC-32 check input, and its value CBF43926 is shown with 0x and
// capital digits. The doubled backslash in the file name still reaches data/check.txt. A missing
// file stores an empty value, with no message kept.
TEST(VarTagsProgram, FileCrcReadsPlainFilesOfTheGameFolder) {
  test::GameFolder game;
  game.Write("data/check.txt", "123456789");
  Scenario scenario{"file_crc",
                    "[var name=c system=file_crc file=data\\\\check.txt zerox=1 caps=1]\n"
                    "[var name=m system=file_crc file=missing.txt]\n[probe c=$c m=$m]\n",
                    {"main.iet(3): probe c=\"$c\"(0xCBF43926) m=\"$m\"()"}};
  EXPECT_EQ(RunScenario(game, scenario), scenario.expected);
}

}  // namespace
}  // namespace velmora
