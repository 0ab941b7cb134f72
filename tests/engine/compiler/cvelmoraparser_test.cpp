/*
 * Compiles each script with CVelmoraParser inside a fresh temporary folder and compares the result
 * as text, one "line:command key=\"value\"" string per block, together with the label table and
 * the warnings. Most tests are tables of cases run under SCOPED_TRACE, so a failure names the
 * case. Rendered keys follow the params' own iteration order, which the expectations show to be
 * sorted by key, e.g. "0", "1", "b". The tag.ini tests write that file into the current folder
 * before compiling, and the other tests rely on its absence.
 */
#include "engine/compiler/cvelmoraparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/string/mbstring.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// "\v" shown as "\v" so that expectations stay readable.
std::string Visible(const std::string& text) {
  // Only commands and keys go through this, because compiler-made names such as the jump block and
  // its index key begin with a vertical tab, which would otherwise print invisibly.
  return ReplaceAll(text, "\v", "\\v");
}

// line:command key="value" ...
std::string Render(const CScriptBlock& block) {
  std::string text = ToString(block.line) + ":" + Visible(block.command);
  // Values are inserted raw, with no escaping of quotes or newlines, so an expectation such as "x
  // y] ;z //w\n\"q\"" spells out the exact bytes of the value.
  for (const auto& [key, value] : block.params) text += " " + Visible(key) + "=\"" + value + "\"";
  return text;
}

// A copy of everything the parser produced, taken before the parser goes out of scope at the end
// of Compile.
struct Compiled {
  std::vector<std::string> blocks;
  CVelmoraParser::Labels labels;
  std::vector<std::string> warnings;
};

// Every test runs in an empty folder of its own, so "tag.ini" is there only when the
// test writes it.
class CVelmoraParserTest : public ::testing::Test {
 protected:
  // The default charset is UTF-8. The Shift_JIS tests pass the kind explicitly to change how lead
  // and trailing bytes pair.
  Compiled Compile(const std::string& script, int32_t charsetKind = CHARSET_UTF8) {
    // In memory of its exact size, so that AddressSanitizer sees any read past the end.
    const std::unique_ptr<char[]> text(new char[script.size() + 1]);
    // The size + 1 bytes include the terminating zero, so the parser finds the end at that zero. A
    // script with an embedded '\0' is cut at the first zero even though more bytes follow in the
    // buffer.
    std::memcpy(text.get(), script.c_str(), script.size() + 1);
    CVelmoraParser parser;
    // Init takes the text and its charset before Parse runs. The three getters are read only after
    // Parse.
    parser.Init(text.get(), charsetKind);
    parser.Parse();
    Compiled result;
    // GetBlocks yields pointers, so each one is dereferenced before it is rendered.
    for (const auto& block : parser.GetBlocks()) result.blocks.push_back(Render(*block));
    result.labels = parser.GetLabels();
    result.warnings = parser.GetWarnings();
    return result;
  }

  // Declared before inside_ so that the folder exists when inside_ is built from its path, and so
  // that inside_ is destroyed first.
  test::TempDir dir_;
  test::ScopedCurrentDir inside_{dir_.path()};
};

// One table row: a label for the trace, the script, and the expected rendered blocks in order.
struct Case {
  const char* what;
  std::string script;
  std::vector<std::string> blocks;
};

TEST_F(CVelmoraParserTest, CompilesTextTagsAndAtSigns) {
  const std::vector<Case> cases = {
      {"text, tag, text", "あ[l]い\n", {"1:print data=\"あ\"", "1:l", "1:print data=\"い\""}},
      {"at sign between words", "あ@い", {"1:print data=\"あ\"", "1:@", "1:print data=\"い\""}},
      {"escaped bracket opens no tag", "\\[あ]", {"1:print data=\"[あ]\""}},
      {"semicolon starts a comment", "あ;い\nう", {"1:print data=\"あ\"", "2:print data=\"う\""}},
      {"escaped semicolon is text", "あ\\;い", {"1:print data=\"あ;い\""}},
      {"slashes start a comment", "あ//い\n[x]", {"1:print data=\"あ\"", "2:x"}},
      {"block comment is left out of the run",
       "あ/*い\nう*/え\nお",
       {"1:print data=\"あえ\"", "3:print data=\"お\""}},
      {"tabs and carriage returns are dropped", "あ\tい\r\n", {"1:print data=\"あい\""}},
      {"leading spaces are dropped", "   あ い", {"1:print data=\"あ い\""}},
      {"an escaped space keeps itself", "  \\ あ", {"1:print data=\" あ\""}},
      {"spaces only make no block", "   \n[x]", {"2:x"}},
      {"escaped newline joins the lines", "あ\\\nい\n", {"1:print data=\"あ\nい\""}},
      {"the last line needs no newline", "あ\nい", {"1:print data=\"あ\"", "2:print data=\"い\""}},
      {"a zero byte ends the text", std::string("あ") + '\0' + "[x]", {"1:print data=\"あ\""}},
  };
  // Plain text and tags must also compile without any warning.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled = Compile(c.script);
    EXPECT_EQ(compiled.blocks, c.blocks);
    EXPECT_TRUE(compiled.warnings.empty());
  }
}

TEST_F(CVelmoraParserTest, ReadsTagParameters) {
  // Bare words are numbered "0", "1", ... in the order they appear, and any key written later
  // replaces an earlier one. In "[t z=1 b a=2 z=3 0=c y]", b first takes "0" and is then
  // overwritten by 0=c, y becomes "1", and z=3 replaces z=1. An unterminated tag or quote gives no
  // block at all.
  const std::vector<Case> cases = {
      {"bare words and pairs mix", "[t a b=1 c]", {"1:t 0=\"a\" 1=\"c\" b=\"1\""}},
      {"spaces around the equals sign", "[t  a = 1   b =2 ]", {"1:t a=\"1\" b=\"2\""}},
      {"quoted value keeps spaces, brackets, comments and newlines",
       "[t v=\"x y] ;z //w\n\\\"q\"]",
       {"1:t v=\"x y] ;z //w\n\"q\""}},
      {"tag across lines keeps its first line", "[t\n  a=1\n  b=2]\n[u]", {"1:t a=\"1\" b=\"2\"", "4:u"}},
      {"empty tag gives nothing", "[]あ", {"1:print data=\"あ\""}},
      {"blank tag gives nothing", "[  ]", {}},
      {"tab separates", "[t\ta=1\tb]", {"1:t 0=\"b\" a=\"1\""}},
      {"empty value", "[t a= ]", {"1:t a=\"\""}},
      {"value ends at the bracket", "[t a=1]あ", {"1:t a=\"1\"", "1:print data=\"あ\""}},
      {"a repeated key keeps the later value", "[t a=1 a=2]", {"1:t a=\"2\""}},
      {"keys in any order, a repeated one keeps the last of several",
       "[t z=1 b a=2 z=3 0=c y]",
       {"1:t 0=\"c\" 1=\"y\" a=\"2\" z=\"3\""}},
      {"a pair without key is dropped", "[t =1 b]", {"1:t 0=\"b\""}},
      {"escape inside a value", "[t a=x\\]y]", {"1:t a=\"x]y\""}},
      {"comment inside a tag", "[t a=1 ;c\n b=2]", {"1:t a=\"1\" b=\"2\""}},
      {"unterminated tag gives nothing", "[t a=1", {}},
      {"unterminated quote gives nothing", "[t a=\"1]", {}},
      {"a name alone with its parameters empty", "[t\n]", {"1:t"}},
      {"empty name with parameters", "[\n a=1]", {"1: a=\"1\""}},
      {"the name runs up to a blank", "[ a=1]", {"1:a=1"}},
  };
  // Only the blocks are compared here; warnings are left unchecked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compile(c.script).blocks, c.blocks);
  }
}

// Most tags are read in one quick walk and the others with care; either way the tag's
// parameters and the lines of what follows come out the same.
TEST_F(CVelmoraParserTest, TagsReadQuicklyOrCarefullyAgree) {
  const std::vector<Case> cases = {
      {"a slash that begins no comment is taken", "[t a=b/c d=/e]", {"1:t a=\"b/c\" d=\"/e\""}},
      {"a quoted value across lines", "[t a=\"x\ny\"]\n[u]", {"1:t a=\"x\ny\"", "3:u"}},
      {"a newline before the equals sign", "[t a\n=1]\n[u]", {"1:t a=\"1\"", "3:u"}},
      {"a block comment across lines", "[t a=1 /* c\n */ b=2]\n[u]", {"1:t a=\"1\" b=\"2\"", "3:u"}},
      {"carriage returns", "[t a=1\r\n b=2]\r\n[u]", {"1:t a=\"1\" b=\"2\"", "3:u"}},
      {"an escape in a key", "[t a\\=b=1]", {"1:t a=b=\"1\""}},
      {"a blank line after a tag",
       "[t a=1 b=\"2\" c]\n\n[u x=y]",
       {"1:t 0=\"c\" a=\"1\" b=\"2\"", "3:u x=\"y\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compile(c.script).blocks, c.blocks);
  }
}

// Sixteen parameters are read in one walk, more the careful way: bare words are
// numbered alike either way.
TEST_F(CVelmoraParserTest, BareWordsOfLongTagsAreNumberedInOrder) {
  // The value 16 stays within the one-walk limit named above and 17 goes one past it; the letters
  // run from 'a' onward.
  for (int words : {16, 17}) {
    std::string script = "[t";
    std::map<std::string, std::string> expected;
    for (int i = 0; i < words; ++i) {
      const std::string word(1, static_cast<char>('a' + i));
      script += " " + word;
      // The std::map sorts keys as strings, so with 17 words "10" to "16" fall between "1" and
      // "2". That matches the order in which the block's params render.
      expected[std::to_string(i)] = word;
    }
    std::string block = "1:t";
    for (const auto& [key, value] : expected) block += " " + key + "=\"" + value + "\"";
    EXPECT_EQ(Compile(script + "]").blocks, std::vector<std::string>{block}) << words;
  }
}

// Thirty-one keys are written from k40 down to k10, followed by a second k20, which makes 32
// parameters, well past sixteen. They must come out sorted, with the later k20=last replacing 20.
TEST_F(CVelmoraParserTest, ALongTagKeepsItsKeysInOrder) {
  std::string script = "[t";
  for (int i = 40; i >= 10; --i) script += " k" + std::to_string(i) + "=" + std::to_string(i);
  script += " k20=last]";
  std::string expected = "1:t";
  for (int i = 10; i <= 40; ++i)
    expected += " k" + std::to_string(i) + "=\"" + (i == 20 ? "last" : std::to_string(i)) + "\"";
  EXPECT_EQ(Compile(script).blocks, std::vector<std::string>{expected});
}

TEST_F(CVelmoraParserTest, NeverSplitsAShiftJisCharacter) {
  // Trailing bytes 0x40 "@", 0x5B "[", 0x5C "\" and 0x5D "]" inside double-byte
  // characters: ァ (83 40), ー (81 5B), ソ (83 5C), ］ (81 5D).
  const std::string a = "\x83\x40", long_ = "\x81\x5B", so = "\x83\x5C", bracket = "\x81\x5D";
  // Each trailing byte noted above must stay inside its character rather than act as an at sign, a
  // bracket, an escape or a closing bracket, whether it appears in text, a tag name, a value, Lua
  // text or a comment.
  const std::vector<Case> cases = {
      {"text", a + long_ + so + bracket + "\n", {"1:print data=\"" + a + long_ + so + bracket + "\""}},
      {"before a tag", so + "[x]", {"1:print data=\"" + so + "\"", "1:x"}},
      {"tag value",
       "[t v=" + bracket + so + " w=\"" + so + "\"]",
       {"1:t v=\"" + bracket + so + "\" w=\"" + so + "\""}},
      {"tag name", "[" + so + bracket + "]", {"1:" + so + bracket}},
      {"lua text", "[lua]x='" + long_ + "/lua]'[/lua]", {"1:lua script=\"x='" + long_ + "/lua]'\""}},
      {"comment", ";" + so + "\n" + a, {"2:print data=\"" + a + "\""}},
      {"cut off at the end", "\x83", {"1:print data=\"\x83\""}},
  };
  // The cut-off case checks that a lead byte at the very end of the text is kept as text, without
  // a trailing byte being read past the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compile(c.script, CHARSET_SHIFT_JIS).blocks, c.blocks);
  }
  // The same bytes read as single-byte characters do split.
  EXPECT_EQ(Compile(so + "[x]", 3).blocks, (std::vector<std::string>{"1:print data=\"\x83[x]\""}));
}

// Runs of every length up to the end of the text, or to what ends them, with the last
// character told apart from a lone lead byte.
TEST_F(CVelmoraParserTest, TakesRunsOfTwoByteCharactersOfAnyLengthWhole) {
  // A two-byte character and a line-end character in the given charset, plus a lead byte that
  // stands alone when it comes last. The values are used only as bytes.
  struct Charset {
    int32_t kind;
    std::string character, period, lead;
  };
  const Charset charsets[] = {{CHARSET_SHIFT_JIS, "\x82\xa0", "\x81\x42", "\x83"},
                              {CHARSET_UTF8, "\xc3\xa9", "\xe3\x80\x82", "\xc3"}};
  for (const Charset& charset : charsets) {
    const std::string settings = "[&scpsupport mode=add char=" + charset.period + " command=r]\n";
    // count runs from 0 to 9, so runs hold 1 to 10 characters including the final line-end
    // character; the trace shows count + 1.
    for (int count = 0; count <= 9; ++count) {
      std::string run;
      for (int i = 0; i < count; ++i) run += charset.character;
      run += charset.period;
      const auto print = [](const std::string& text) { return "2:print data=\"" + text + "\""; };
      // The r block appears only when the run is followed by a newline. A lone lead byte placed
      // after the line-end character becomes the line's last character, so r is no longer added.
      const std::vector<Case> cases = {
          {"at the end", run, {print(run)}},
          {"at a newline", run + "\n", {print(run), "2:r"}},
          {"before a tag", run + "[x]", {print(run), "2:x"}},
          {"with a lone lead byte at the end", run + charset.lead, {print(run + charset.lead)}},
          {"with a lone lead byte at a newline", run + charset.lead + "\n", {print(run + charset.lead)}},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", characters: " + std::to_string(count + 1));
        EXPECT_EQ(Compile(settings + c.script, charset.kind).blocks, c.blocks);
      }
    }
  }
}

TEST_F(CVelmoraParserTest, LabelsPointAtTheNextBlock) {
  // A label records the number of blocks built before it, which is the index of the next block.
  // "*twice" is defined twice, at block counts 3 and 3. "*end" on the last line maps to 3, the
  // total number of blocks.
  Compiled compiled = Compile("*start\n[a]\n[b]\n*twice\n[c]\n*twice|x\n*twice\n*end");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"2:a", "3:b", "5:c"}));
  EXPECT_EQ(compiled.labels.at("start"), 0);
  EXPECT_EQ(compiled.labels.at("twice"), 3);  // the later definition wins
  // The bar and the text after it stay part of the label name.
  EXPECT_EQ(compiled.labels.at("twice|x"), 3);
  EXPECT_EQ(compiled.labels.at("end"), 3);  // the last line: the number of blocks
  // A space after the asterisk is skipped, and the text from the comma on is dropped, which leaves
  // "spaced".
  EXPECT_EQ(Compile("* spaced ,ignored\n[a]").labels.at("spaced"), 0);
  EXPECT_TRUE(compiled.warnings.empty());
}

TEST_F(CVelmoraParserTest, LowersConditionalsToJumps) {
  // An if or elseif gets an index key holding the block to jump to when its condition fails, and
  // each branch body ends with an inserted jump past the /if. In the first case the blocks run if0
  // x1 goto2 elseif3 y4 goto5 z6 after7. So if jumps to 3, elseif jumps to 6 (else itself makes no
  // block), and both gotos jump to 7. A loop's goto jumps back to the loop block at 0.
  const std::vector<Case> cases = {
      {"if, elseif, else",
       "[if estimate=$a]\n[x]\n[elseif estimate=$b]\n[y]\n[else]\n[z]\n[/if]\n[after]",
       {"1:if \\vindex=\"3\" estimate=\"$a\"", "2:x", "0:\\vgoto \\vindex=\"7\"",
        "3:elseif \\vindex=\"6\" estimate=\"$b\"", "4:y", "0:\\vgoto \\vindex=\"7\"", "6:z", "8:after"}},
      {"if alone", "[if estimate=0][x][/if][y]", {"1:if \\vindex=\"2\" estimate=\"0\"", "1:x", "1:y"}},
      {"empty if at the end", "[if][/if]", {"1:if \\vindex=\"1\""}},
      {"nested",
       "[if][if][x][else][y][/if][/if][z]",
       {"1:if \\vindex=\"5\"", "1:if \\vindex=\"4\"", "1:x", "0:\\vgoto \\vindex=\"5\"", "1:y", "1:z"}},
      {"loop",
       "[loop estimate=$i]\n[body]\n[/loop]\n[next]",
       {"1:loop \\vindex=\"3\" estimate=\"$i\"", "2:body", "0:\\vgoto \\vindex=\"0\"", "4:next"}},
      {"loop inside if",
       "[if][loop][x][/loop][/if]",
       {"1:if \\vindex=\"4\"", "1:loop \\vindex=\"4\"", "1:x", "0:\\vgoto \\vindex=\"1\""}},
  };
  // Well-formed conditionals must compile without warnings.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled compiled = Compile(c.script);
    EXPECT_EQ(compiled.blocks, c.blocks);
    EXPECT_TRUE(compiled.warnings.empty());
  }
}

TEST_F(CVelmoraParserTest, WarnsAboutMisplacedControlTags) {
  struct Warned {
    const char* script;
    std::vector<std::string> blocks;
    std::vector<std::string> warnings;
  };
  // Each warning starts with "(line): ". Unmatched closers and else/elseif without an if produce
  // no block. An unclosed if or loop keeps its block but gets no index key. A tag name or key that
  // the script spells with a vertical tab is dropped, while the compiler still adds its own index
  // key to the if.
  const Warned cases[] = {
      {"[/if]", {}, {"(1): /if に対応する if が見つかりません。"}},
      {"\n[else]", {}, {"(2): else に対応する if が見つかりません。"}},
      {"[elseif]", {}, {"(1): elseif に対応する if が見つかりません。"}},
      {"[/loop]", {}, {"(1): /loop に対応する loop が見つかりません。"}},
      {"[if]\n[else]\n[else]\n[/if]",
       {"1:if \\vindex=\"2\"", "0:\\vgoto \\vindex=\"2\""},
       {"(3): else の次に else がきています。"}},
      {"[if]\n[else]\n[elseif]\n[/if]",
       {"1:if \\vindex=\"2\"", "0:\\vgoto \\vindex=\"2\""},
       {"(3): else の次に elseif がきています。"}},
      {"[if]\n[loop]\n[x]",
       {"1:if", "2:loop", "3:x"},
       {"(1): if に対応する /if が見つかりません。", "(2): loop に対応する /loop が見つかりません。"}},
      {"[&nothing a=1]", {}, {"(1): 未知のプリプロセッサ &nothing が見つかりました。無視されます。"}},
      {"[&scpsupport char=x]", {}, {"(1): &scpsupport modeパラメータが不正です。"}},
      {"[&scpsupport mode=other]", {}, {"(1): &scpsupport modeパラメータが不正です。"}},
      {"[\vgoto \vindex=0]",
       {},
       {"(1): 内部用のタグ名やパラメータ名はスクリプトに書けません。無視されます。"}},
      {"[if \vindex=9 e=1][/if]",
       {"1:if \\vindex=\"1\" e=\"1\""},
       {"(1): 内部用のタグ名やパラメータ名はスクリプトに書けません。無視されます。"}},
  };
  // Warnings are compared exactly and in order, as well as the blocks.
  for (const Warned& c : cases) {
    SCOPED_TRACE(c.script);
    Compiled compiled = Compile(c.script);
    EXPECT_EQ(compiled.blocks, c.blocks);
    EXPECT_EQ(compiled.warnings, c.warnings);
  }
}

TEST_F(CVelmoraParserTest, CutsEmbeddedLuaAndKeepsTheLinesAfterIt) {
  Compiled compiled = Compile("[lua]\nif t[1] then f(\"]\") end\n\n[/lua]\nあ\n[x]");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"1:lua script=\"\nif t[1] then f(\"]\") end\n\n\"",
                                                       "5:print data=\"あ\"", "6:x"}));

  // As a line tag the Lua text starts on the next line.
  compiled = Compile("lua\nx = 1\n[/lua]\n[y]");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"1:lua script=\"x = 1\n\"", "4:y"}));

  // Without an end the rest of the text is consumed and no script is set.
  compiled = Compile("[lua a=1]x = 1\n[y]");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"1:lua a=\"1\""}));
}

// Without tag.ini, a name standing alone on its line still becomes a block. A line tag with
// arguments, including trailing spaces counted as one empty argument, is dropped with a warning
// for its line.
TEST_F(CVelmoraParserTest, LineTagsWithoutSettings) {
  const std::string noSettings =
      "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
  struct Line {
    const char* script;
    std::vector<std::string> blocks;
    std::vector<std::string> warnings;
  };
  const Line cases[] = {
      {"stop\n[x]", {"1:stop", "2:x"}, {}},
      {"stop", {"1:stop"}, {}},  // the last line, without a newline
      {"stop\r\n", {"1:stop"}, {}},
      {"bg a,b\n", {}, {noSettings}},
      {"stop  \n", {}, {noSettings}},  // spaces after the name: one empty argument
      {"&linetag allow=0\n", {}, {noSettings}},
  };
  for (const Line& c : cases) {
    SCOPED_TRACE(c.script);
    Compiled compiled = Compile(c.script);
    EXPECT_EQ(compiled.blocks, c.blocks);
    EXPECT_EQ(compiled.warnings, c.warnings);
  }
}

TEST_F(CVelmoraParserTest, LineTagsTakeTheirParameterNamesFromTagIni) {
  // Each section names a tag, and its numbered keys give names to the comma-separated arguments in
  // order. The file uses CR LF line ends.
  dir_.Write("tag.ini", "[bg]\r\n0=file\r\n1=time\r\n[one]\r\n0=only\r\n");
  Compiled compiled = Compile("bg a.png, 300\r\n\nbg b.png\none x,y\nbg x\\,c,1\n[z]\n");
  EXPECT_EQ(compiled.blocks,
            (std::vector<std::string>{"1:bg file=\"a.png\" time=\" 300\"", "3:bg file=\"b.png\"",
                                      "5:bg file=\"x,c\" time=\"1\"", "6:z"}));
  EXPECT_EQ(compiled.warnings,
            (std::vector<std::string>{
                "(4): スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの"
                "設定が見つからないか、不足しているため、無視されます。"}));
}

TEST_F(CVelmoraParserTest, LineTagDirectiveChoosesTheLineHeads) {
  // Off: lines with letters are text.
  EXPECT_EQ(Compile("[&linetag allow=0]\nstop\n#stop\n*label").blocks,
            (std::vector<std::string>{"2:print data=\"stop\"", "3:print data=\"#stop\""}));
  // A prefix: only lines that begin with it.
  EXPECT_EQ(Compile("[&linetag allow=1 prefix=#]\nstop\n#wait\n").blocks,
            (std::vector<std::string>{"2:print data=\"stop\"", "3:wait"}));
  // On without a prefix: letters again, the prefix forgotten.
  EXPECT_EQ(Compile("[&linetag allow=1 prefix=#][&linetag allow=1]\nstop\n#wait\n").blocks,
            (std::vector<std::string>{"2:stop", "3:print data=\"#wait\""}));
  // "&" begins a line tag too, so a directive can stand alone on its line.
  EXPECT_EQ(Compile("&linetag\nstop\n").blocks, (std::vector<std::string>{"2:print data=\"stop\""}));
}

TEST_F(CVelmoraParserTest, LineEndCommandsByLastCharacter) {
  // A line whose last character is "。" gets both commands registered for that character. The add
  // entry without a char applies only to a line ending in some other character, so "い" gets l. A
  // line ending in a tag gets nothing. After mode=init no command is added at all.
  Compiled compiled = Compile(
      "[&scpsupport mode=add char=。 command=r][&scpsupport mode=addsp char=。 command=@x]"
      "[&scpsupport mode=add command=l]\n"
      "あ。\nい\nう[x]\n[&scpsupport mode=init]\nえ。\n");
  EXPECT_EQ(compiled.blocks,
            (std::vector<std::string>{"2:print data=\"あ。\"", "2:r", "2:@", "3:print data=\"い\"", "3:l",
                                      "4:print data=\"う\"", "4:x", "6:print data=\"え。\""}));
  EXPECT_TRUE(compiled.warnings.empty());
  // No parameters at all clears the table as well.
  EXPECT_EQ(Compile("[&scpsupport mode=add command=l][&scpsupport]\nあ\n").blocks,
            (std::vector<std::string>{"2:print data=\"あ\""}));
}

TEST_F(CVelmoraParserTest, AutoInsertsAtLineHeadsLineEndsAndBlankLines) {
  Compiled compiled = Compile(
      "[&autoinsert target=linehead command=\"[h]\"]"
      "[&autoinsert target=lineend command=\"[e]\"]"
      "[&autoinsert target=blankline command=\"[b]\"]\n"
      "あ\n\r\nい[x]\n  \n");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"2:h", "2:print data=\"あ\"", "2:e", "3:b", "4:h",
                                                       "4:print data=\"い\"", "4:x", "5:h", "5:e"}));
  // An empty command switches an insert off; other targets are ignored.
  EXPECT_EQ(Compile("[&autoinsert target=lineend command=\"[e]\"][&autoinsert target=lineend]"
                    "[&autoinsert target=other command=x]\nあ\n")
                .blocks,
            (std::vector<std::string>{"2:print data=\"あ\""}));
}

TEST_F(CVelmoraParserTest, FragmentsDoNotNestOrShiftLines) {
  // The line-end insert ends with a text line of its own: its line end would insert
  // again, which the guard prevents. Its newline does not move the file's lines.
  Compiled compiled = Compile("[&autoinsert target=lineend command=\"[e]\nう\n\"]\nあ\nい");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"4:print data=\"あ\"", "4:e", "4:print data=\"う\"",
                                                       "5:print data=\"い\""}));
  // A fragment that replaces itself keeps compiling the text it started with.
  compiled = Compile(
      "[&autoinsert target=linehead command=\"[&autoinsert target=linehead "
      "command=\\\"[z]\\\"][h]\"]\nあ\nい");
  EXPECT_EQ(compiled.blocks,
            (std::vector<std::string>{"2:h", "2:print data=\"あ\"", "3:z", "3:print data=\"い\""}));
  // The line-head insert's text run does not take the place of the run it precedes.
  compiled = Compile("[&autoinsert target=linehead command=\"　\"]\n  \\ あ\n");
  EXPECT_EQ(compiled.blocks, (std::vector<std::string>{"2:print data=\"　\"", "2:print data=\" あ\""}));
}

TEST_F(CVelmoraParserTest, BlankLines) {
  const std::string insert = "[&autoinsert target=blankline command=\"[b]\"]";
  struct Blank {
    std::string script;
    std::vector<std::string> blocks;
  };
  // A line is blank when it holds nothing after tabs, carriage returns and comments are removed.
  // Spaces make it a text line.
  const Blank cases[] = {
      {"\n" + insert + "\n", {}},                        // the first line is blank, before the insert exists
      {insert + "\n\n\r\n\t\n", {"2:b", "3:b", "4:b"}},  // empty, CR LF and tab lines
      {insert + "\n;c\n/* c */\n", {"2:b", "3:b"}},      // lines of comments only
      {insert + "\n  \n[x]\n", {"3:x"}},                 // spaces make a text line
  };
  for (const Blank& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Compile(c.script).blocks, c.blocks);
  }
}

}  // namespace
}  // namespace velmora
