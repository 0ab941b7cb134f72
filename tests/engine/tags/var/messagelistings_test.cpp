// The var tag's listings of a message page and of backlog pages: exactly the recorded
// tag texts, numbered, with the text properties first when asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;

class MessageListingsTest : public TextEngineTest {
 protected:
  // name.0 ... name.(size - 1), or nothing when name.size was not stored.
  std::vector<std::string> Listed(const std::string& name) {
    std::vector<std::string> items;
    if (!engine->variables->Find(name + ".size")) return items;
    const int32_t size = engine->variables->GetInt(name + ".size");
    for (int32_t i = 0; i < size; ++i)
      items.push_back(engine->variables->GetString(name + "." + std::to_string(i)));
    return items;
  }
  // Prints the texts, lists the page, and writes it again from the listing through the tag
  // tag; the listing as it was.
  std::vector<std::string> ListAndRebuild(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) Tag("print", {{"data", text}});
    Tag("font", {{"size", "4"}, {"x,y", "\\"}});
    const std::vector<std::string> page = PageTags();
    Tag("var", {{"system", "get_message_tags"}, {"name", "page"}});
    EXPECT_EQ(Listed("page"), page);
    Tag("rp", {{"backlog", "0"}});
    for (size_t i = 0; i < page.size(); ++i) Tag("tag", {{"data", "$page." + std::to_string(i)}});
    EXPECT_EQ(PageTags(), page);
    return page;
  }
};

// The default property of the test page as a font tag.
const std::string kPageFont =
    "font,left,2,top,3,width,40,height,32,entirealpha,255,entireanchorx,0,entireanchory,0,entirerotate,0,"
    "alpha,255,"
    "rotate,0,size,8,rubysize,4,spacetop,1,spacemiddle,1,spacebottom,2,kerning,1,rubykerning,0,entirexscale,"
    "100,"
    "entireyscale,100,xscale,100,yscale,100,color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face,cells,"
    "rubyface,"
    "cells,anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,";

TEST_F(MessageListingsTest, TheCurrentPageIsListedAsItsRecordedTags) {
  Run("[rp backlog=0][font size=4 style=single,bold]" + kA + "[print data=\"a,b\"][rt][ruby text=x]" + kKan +
      "[/ruby][stop]\n");
  Tag("var", {{"system", "get_message_tags"}, {"name", "page"}});
  EXPECT_EQ(Listed("page"), (std::vector<std::string>{"font,size,4,style,single\\,bold", "print,data," + kA,
                                                      "print,data,a\\,b", "rt", "ruby,text,x",
                                                      "print,data," + kKan, "/ruby"}));
  // With allfont the page's starting properties come first.
  Tag("var", {{"system", "get_message_tags"}, {"name", "all"}, {"allfont", "1"}});
  const std::vector<std::string> all = Listed("all");
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0], kPageFont);
  EXPECT_EQ(all[1], "font,size,4,style,single\\,bold");
}

TEST_F(MessageListingsTest, EachListedTagReadsBackThroughTheTagTagAsTheBlockListed) {
  Run("[rp backlog=0][stop]\n");
  // A backslash, a character whose trailing byte is one ("ソ"), a lone lead byte before a
  // comma, and a key with a comma.
  EXPECT_EQ(ListAndRebuild({"C:\\dir\\", "\x83\x5C,\x82,"}),
            (std::vector<std::string>{"print,data,C:\\\\dir\\\\", "print,data,\x83\x5C\\,\\\x82\\,",
                                      "font,size,4,x\\,y,\\\\"}));
}

TEST_F(MessageListingsTest, AUtf8GamesListingReadsBackThroughTheTagTagToo) {
  Set("ini.Charset", "UTF-8");
  Run("[rp backlog=0][stop]\n");
  // The tag tag reads Shift_JIS characters: "あ" ends in a byte that would lead one, and
  // "é" stands before a backslash.
  EXPECT_EQ(ListAndRebuild({"\xE3\x81\x82,\xE3\x81\x84", "\xC3\xA9\\"}),
            (std::vector<std::string>{"print,data,\xE3\x81\\\x82\\,\xE3\x81\x84", "print,data,\xC3\xA9\\\\",
                                      "font,size,4,x\\,y,\\\\"}));
}

TEST_F(MessageListingsTest, ALayerWithoutRecordsStoresNothingAndAnEmptyPageStoresItsSize) {
  Run("[stop]\n");
  engine->variables->SetString("none.size", "kept");
  Tag("var", {{"system", "get_message_tags"}, {"name", "none"}, {"id", "nowhere"}});
  EXPECT_EQ(engine->variables->GetString("none.size"), "kept");
  Tag("rp");
  Tag("var", {{"system", "get_message_tags"}, {"name", "empty"}});
  EXPECT_EQ(engine->variables->GetInt("empty.size"), 0);
}

TEST_F(MessageListingsTest, BacklogPagesAreCountedAndListedOldestFirst) {
  Run("[stop]\n");
  Tag("var", {{"system", "get_backlog_size"}, {"name", "count"}});
  EXPECT_EQ(engine->variables->GetInt("count"), 0);

  Tag("rp", {{"backlog", "0"}});
  Tag("print", {{"data", kA}});
  Tag("rp");
  Tag("font", {{"size", "4"}});
  Tag("print", {{"data", kI}});
  Tag("rp");
  Tag("var", {{"system", "get_backlog_size"}, {"name", "count"}});
  EXPECT_EQ(engine->variables->GetInt("count"), 2);
  Tag("var", {{"system", "get_backlog_tags"}, {"name", "first"}, {"page", "0"}});
  EXPECT_EQ(Listed("first"), (std::vector<std::string>{"print,data," + kA}));
  Tag("var", {{"system", "get_backlog_tags"}, {"name", "second"}, {"page", "1"}, {"allfont", "1"}});
  EXPECT_EQ(Listed("second"), (std::vector<std::string>{kPageFont, "font,size,4", "print,data," + kI}));
  for (const char* page : {"-1", "2"}) {
    Tag("var", {{"system", "get_backlog_tags"}, {"name", "out"}, {"page", page}});
    EXPECT_EQ(engine->variables->Find("out.size"), nullptr) << page;
  }
}

// A listing gathers its items on the block's meter before it stores any: past the
// meter's bound, at a stop, or where the store has no room for them all, it stores
// nothing (the last logged). With room and within the bound it lists as above.
TEST_F(MessageListingsTest, AListingStoresAllItsItemsOrNone) {
  Run("[rp backlog=0][print data=a][print data=b][rt][print data=c][stop]\n");
  const std::vector<std::string> page = {"print,data,a", "print,data,b", "rt", "print,data,c"};
  for (int ending = 0; ending < 2; ++ending) {
    // Four items of some hundred bytes of work each pass a bound of 256 bytes; the stop
    // check is looked at once the work reaches its interval.
    EvaluationWork work =
        ending == 0 ? EvaluationWork(256) : EvaluationWork(EvaluationWork::kBound, [] { return true; });
    {
      CCompute::WorkScope scope(*engine->variables, work);
      if (ending == 1) work.Count(EvaluationWork::kWorkBetweenStopChecks - 1);
      Tag("var", {{"system", "get_message_tags"}, {"name", "page"}});
    }
    EXPECT_TRUE(ending == 0 ? work.OverBound() : work.Stopped()) << ending;
    EXPECT_EQ(Listed("page"), std::vector<std::string>{}) << ending;
    EXPECT_EQ(engine->variables->Find("page.0"), nullptr) << ending;
  }
  CVelmoraVariables& variables = *engine->variables;
  for (size_t i = variables.GetTable().size(); i < CVariables::kMostVariables - 4; ++i)
    variables.SetInt("v" + std::to_string(i), 1);
  engine->debugLevel = 1;
  Log();
  Tag("var", {{"system", "get_message_tags"}, {"name", "page"}});
  EXPECT_EQ(Listed("page"), std::vector<std::string>{});
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{
          "main.iet(3): [var] 変数が262144個または134217728バイトを超えるため、変数に代入しませんでした。"}));
  variables.Erase("v" + std::to_string(CVariables::kMostVariables - 5));
  Tag("var", {{"system", "get_message_tags"}, {"name", "page"}});
  EXPECT_EQ(Listed("page"), page);
}

}  // namespace
}  // namespace velmora
