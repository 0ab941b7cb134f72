/*
 * Tests of CVelmoraVariables, a global table plus a stack of macro scopes, each scope itself a
 * CVelmoraVariables returned by PushScope. Reads look only in the innermost scope and then the
 * global table, while SetInt and SetString write the global table. The tests cover the
 * global-changed mark for "g." names, whole and per-prefix images written and read through
 * CSerializer field numbers, pairing scopes with calls, the Gate around SetLocal, and the quote
 * set EvaluateText parses with. Archive and LoadFrom carry each image through a plain byte string.
 */
#include "engine/cvelmoravariables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>

#include "classes/serialize/cserializer.h"
#include "classes/string/mbstring.h"

namespace velmora {
namespace {

// Writes `save` into an archive and hands its bytes back.
template <typename SaveFn>
std::string Archive(SaveFn save) {
  CSerializer writer;
  save(writer);
  const CBinaryStream::CMemoryInfo* data = writer.GetData();
  // A null data pointer, as when nothing was written, yields empty bytes.
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

void LoadFrom(const std::string& bytes, CVelmoraVariables& store) {
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Load replaces what the store held, as the repeated-expression test shows for x.
  store.Load(reader);
}

TEST(CVelmoraVariables, MacroParametersShadowGlobalsUntilTheMacroReturns) {
  CVelmoraVariables store;
  store.SetInt("x", 3);
  // PushScope hands back the new innermost scope; the parameter is stored there as text.
  store.PushScope()->SetString("x", "7");
  EXPECT_EQ(store.GetInt("x"), 7);

  store.SetInt("x", 9);  // writes go to the global table
  EXPECT_EQ(store.GetInt("x"), 7);
  // GetTable reads the global table directly, past any scope, so it shows the 9.
  EXPECT_EQ(store.GetTable().at("x").ToInt(), 9);

  store.PopScope();
  EXPECT_EQ(store.GetInt("x"), 9);
  EXPECT_EQ(store.CurrentScope(), nullptr);
  store.PopScope();  // an empty stack stays empty
  EXPECT_EQ(store.CurrentScope(), nullptr);
}

TEST(CVelmoraVariables, OnlyTheInnermostScopeIsSeen) {
  CVelmoraVariables store;
  store.SetString("outer", "global");
  store.PushScope()->SetString("outer", "outer macro");
  CVelmoraVariables* inner = store.PushScope();
  inner->SetString("inner", "inner macro");
  EXPECT_EQ(store.CurrentScope(), inner);
  // The outer macro's "outer" is skipped: only the innermost scope is searched before the globals.
  EXPECT_EQ(store.GetString("outer"), "global");
  EXPECT_EQ(store.GetString("inner"), "inner macro");
  // Find returns the very variable held by the scope, so the pointers compare equal.
  EXPECT_EQ(store.Find("inner"), inner->Find("inner"));
}

// Calls reuse the scopes of calls that returned: such a scope must be a new one in
// everything that shows, down to the bytes it is saved as.
TEST(CVelmoraVariables, AScopeEnteredAgainIsANewScope) {
  CVelmoraVariables used;
  CVelmoraVariables fresh;
  // The scope is filled with 64 variables, a "g." name, a quote and a nested scope, then popped,
  // so the next PushScope may reuse it.
  CVelmoraVariables* left = used.PushScope();
  for (int i = 0; i < 64; ++i) left->SetInt("v" + std::to_string(i), i);
  left->SetInt("g.mark", 1);
  left->AddQuote('"');
  left->PushScope()->SetInt("nested", 1);
  used.PopScope();

  // The same steps run on the reused store and on a new one, and every result must match.
  for (CVelmoraVariables* store : {&used, &fresh}) {
    store->SetCharset(CHARSET_UTF8);
    CVelmoraVariables* entered = store->PushScope();
    EXPECT_TRUE(entered->GetTable().empty());
    EXPECT_FALSE(entered->IsGlobalChanged());
    EXPECT_EQ(entered->CurrentScope(), nullptr);
    // The entered scope takes the charset set after the old scope was popped.
    EXPECT_EQ(entered->GetCharset(), CHARSET_UTF8);
    // The '"' quote added to the old scope is gone: this text evaluates to 0.
    EXPECT_EQ(entered->EvaluateText("\"a\""), "0");
    for (const char* name : {"k", "c", "x", "a", "q", "m", "b"}) entered->SetString(name, name);
  }
  // v3 lived only in the popped scope and does not show through the scope entered later.
  EXPECT_EQ(used.GetString("v3"), "");
  // The two images must match byte for byte, so the reused scope carries nothing of its past into
  // Save.
  EXPECT_EQ(Archive([&](CSerializer& s) { used.Save(s); }), Archive([&](CSerializer& s) { fresh.Save(s); }));
}

TEST(CVelmoraVariables, ScopesTakeTheStoresCharset) {
  CVelmoraVariables store;
  store.SetCharset(CHARSET_UTF8);
  EXPECT_EQ(store.PushScope()->GetCharset(), CHARSET_UTF8);
}

TEST(CVelmoraVariables, ExpressionsReadScopesAndCreateGlobals) {
  CVelmoraVariables store;
  store.AddQuote('\'');
  store.SetInt("x", 3);
  store.PushScope()->SetString("x", "7");
  // x is found in the scope as the text "7" and still computes as a number: 7*2 gives 14.
  EXPECT_EQ(store.EvaluateText("x*2"), "14");
  // An unknown name in an expression is created in the global table as 0, and its "g." prefix sets
  // the mark.
  EXPECT_EQ(store.EvaluateText("g.fresh"), "0");
  EXPECT_NE(store.GetTable().find("g.fresh"), store.GetTable().end());
  EXPECT_EQ(store.CurrentScope()->GetTable().count("g.fresh"), 0u);
  EXPECT_TRUE(store.IsGlobalChanged());
}

// An expression evaluated again and again keeps the variables its names found: each
// change of what a name finds must be seen by the next evaluation.
TEST(CVelmoraVariables, ARepeatedExpressionSeesEveryChangeOfWhatItsNamesFind) {
  CVelmoraVariables store;
  CCompute::HeldExpression held;
  const std::string text = "$x+1";
  // The same HeldExpression is reused on every call, so it must find x again after each change of
  // what x refers to.
  const auto evaluate = [&] { return store.EvaluateText(text, 1, held); };
  EXPECT_EQ(evaluate(), "1");  // creates x
  store.SetInt("x", 4);
  EXPECT_EQ(evaluate(), "5");
  // Erasing and re-creating x gives a new variable; the held expression must reach it, giving
  // 10+1.
  store.Erase("x");
  store.SetString("x", "10");
  EXPECT_EQ(evaluate(), "11");

  // An empty scope hides nothing; a local of the name does, until it is left.
  store.PushScope();
  EXPECT_EQ(evaluate(), "11");
  store.CurrentScope()->SetString("x", "20");
  EXPECT_EQ(evaluate(), "21");
  store.PushScope();
  // An empty inner scope now hides the outer macro's local, because only the innermost scope is
  // searched: back to 11.
  EXPECT_EQ(evaluate(), "11");
  store.PopScope();
  EXPECT_EQ(evaluate(), "21");
  store.PopScope();
  EXPECT_EQ(evaluate(), "11");

  // A loaded image replaces every variable.
  CVelmoraVariables other;
  other.SetString("x", "30");
  // Loading other's image replaces the whole table, so x reads "30".
  LoadFrom(Archive([&](CSerializer& into) { other.Save(into); }), store);
  EXPECT_EQ(evaluate(), "31");
  // Erase with an empty name clears every variable; x is created again as 0, giving 1.
  store.Erase("");
  EXPECT_EQ(evaluate(), "1");
}

// One row: the held value and its kind, the assigned value and its kind, and whether the
// assignment counts as a change.
struct AssignCase {
  const char* description;
  bool heldIsText;
  const char* held;  // the text, or the number in decimal
  bool assignText;
  const char* assigned;
  bool changes;
};

// Numeric text equals a number of the same value ("05" held, 5 assigned: no change), but not the
// other way round (5 held, "05" assigned: change), and "12abc" or "" never equal a number.
TEST(CVelmoraVariables, AWriteIsSkippedOnlyWhenTheValueIsReallyEqual) {
  const AssignCase cases[] = {
      {"same number", false, "1", false, "1", false},
      {"other number", false, "1", false, "2", true},
      {"number's own text", false, "2", true, "2", false},
      {"other spelling of the number", false, "5", true, "05", true},
      {"numeric text of the same value", true, "05", false, "5", false},
      {"hexadecimal text of the same value", true, "0x10", false, "16", false},
      {"same text", true, "hello", true, "hello", false},
      {"other text", true, "hello", true, "world", true},
      {"text that merely reads as the number", true, "hello", false, "0", true},
      {"text with trailing letters", true, "12abc", false, "12", true},
      {"empty text and zero", true, "", false, "0", true},
  };
  for (const AssignCase& c : cases) {
    CVelmoraVariables store;
    if (c.heldIsText) {
      store.SetString("g.v", c.held);
    } else {
      // std::stoi parses the decimal column; only rows that hold a number reach it.
      store.SetInt("g.v", std::stoi(c.held));
    }
    // Clears the mark set by the first assignment, so only the second one is measured.
    store.SetGlobalChanged(false);
    if (c.assignText) {
      store.SetString("g.v", c.assigned);
    } else {
      store.SetInt("g.v", std::stoi(c.assigned));
    }
    const CVariant& now = store.GetTable().at("g.v");
    EXPECT_EQ(store.IsGlobalChanged(), c.changes) << c.description;
    // On a change the variable takes the new kind and text; on a skip the old value and its kind
    // stay.
    if (c.changes) {
      EXPECT_EQ(now.IsString(), c.assignText) << c.description;
      EXPECT_EQ(now.ToString(), c.assigned) << c.description;
    } else {
      EXPECT_EQ(now.IsString(), c.heldIsText) << c.description;
      EXPECT_EQ(now.ToString(), c.held) << c.description;
    }
  }
}

TEST(CVelmoraVariables, OnlyGameWideChangesAreMarked) {
  CVelmoraVariables store;
  // Names without the "g." prefix, plain or "s.", leave the mark clear.
  store.SetInt("flag", 1);
  store.SetString("s.volume", "100");
  EXPECT_FALSE(store.IsGlobalChanged());
  store.SetInt("g.flag", 0);  // a new variable is a change
  EXPECT_TRUE(store.IsGlobalChanged());
  store.SetGlobalChanged(false);
  // Erasing a "g." name does not set the mark.
  store.Erase("g.flag");
  EXPECT_FALSE(store.IsGlobalChanged());
}

TEST(CVelmoraVariables, SlotImageKeepsGameVariablesAsTextsAndScopes) {
  CVelmoraVariables store;
  store.AddQuote('\'');
  store.SetInt("count", 5);
  // A non-ASCII byte string must come back unchanged.
  store.SetString("name", "\x83\x5C\x83\x74\x83\x67");
  store.SetInt("t.temp", 1);
  store.SetInt("g.global", 2);
  store.SetInt("s.system", 3);
  store.PushScope()->SetString("param", "p1");
  store.PushScope()->SetInt("t.skipped", 1);
  // The image keeps only plain names, written as texts; "t.", "g." and "s." names are left out,
  // and so is the t. name in the inner scope.
  const std::string image = Archive([&](CSerializer& s) { store.Save(s); });
  {
    // The fields other readers rely on: 1 the quote set, 2 the texts of the variables.
    CSerializer reader;
    reader.SetData(image.data(), static_cast<uint32_t>(image.size()));
    std::set<char> quotes;
    std::unordered_map<std::string, std::string> texts;
    reader.Read(quotes, 1);
    reader.Read(texts, 2);
    EXPECT_EQ(quotes, std::set<char>{'\''});
    // Only count and name are present, and count's 5 is stored as its text.
    EXPECT_EQ(texts, (std::unordered_map<std::string, std::string>{{"count", "5"},
                                                                   {"name", "\x83\x5C\x83\x74\x83\x67"}}));
  }

  CVelmoraVariables loaded;
  loaded.SetInt("g.old", 1);  // replaced by the load, whatever its prefix
  LoadFrom(image, loaded);
  // g.old is gone, leaving the two plain names.
  EXPECT_EQ(loaded.GetTable().size(), 2u);
  ASSERT_NE(loaded.Find("count"), nullptr);
  // A number saved in the image comes back as text.
  EXPECT_TRUE(loaded.GetTable().at("count").IsString());
  EXPECT_EQ(loaded.GetTable().at("count").ToString(), "5");
  EXPECT_EQ(loaded.GetTable().at("name").ToString(), "\x83\x5C\x83\x74\x83\x67");
  EXPECT_TRUE(loaded.IsGlobalChanged());  // a load leaves the mark as it was

  // Scopes come back bottom to top, without their kept-elsewhere names.
  ASSERT_NE(loaded.CurrentScope(), nullptr);
  // The inner scope's only name, t.skipped, was left out, so it comes back empty.
  EXPECT_TRUE(loaded.CurrentScope()->GetTable().empty());
  loaded.PopScope();
  ASSERT_NE(loaded.CurrentScope(), nullptr);
  EXPECT_EQ(loaded.GetString("param"), "p1");
  loaded.PopScope();
  EXPECT_EQ(loaded.CurrentScope(), nullptr);

  // The quote set came back too: texts still parse.
  EXPECT_EQ(loaded.EvaluateText("'a'+count"), "a5");
}

TEST(CVelmoraVariables, RestoringASlotBringsBackGlobalAndSystemImages) {
  CVelmoraVariables game;
  game.SetInt("hp", 10);
  game.SetInt("g.cleared", 1);
  game.SetString("s.volume", "80");
  game.SetInt("t.cursor", 4);
  // The whole store is written as field 30 of an outer archive; the "g." and "s." images go to
  // fields 2 and 1 of their own archives.
  const std::string slot = Archive([&](CSerializer& s) { s.Write(game, 30); });
  const std::string global = Archive([&](CSerializer& s) { game.SaveByPrefix(s, "g.", 2); });
  const std::string system = Archive([&](CSerializer& s) { game.SaveByPrefix(s, "s.", 1); });

  CVelmoraVariables restored;
  {
    CSerializer reader;
    reader.SetData(slot.data(), static_cast<uint32_t>(slot.size()));
    // Read with the same field number brings the store back; the two prefix images are then loaded
    // on top.
    reader.Read(restored, 30);
  }
  {
    CSerializer reader;
    reader.SetData(global.data(), static_cast<uint32_t>(global.size()));
    restored.LoadByPrefix(reader, 2);
  }
  {
    CSerializer reader;
    reader.SetData(system.data(), static_cast<uint32_t>(system.size()));
    restored.LoadByPrefix(reader, 1);
  }
  EXPECT_EQ(restored.GetString("hp"), "10");
  EXPECT_EQ(restored.GetString("g.cleared"), "1");
  EXPECT_EQ(restored.GetString("s.volume"), "80");
  // "t." names are in none of the three images.
  EXPECT_EQ(restored.Find("t.cursor"), nullptr);
  // A new store starts with the mark clear, and neither kind of load sets it.
  EXPECT_FALSE(restored.IsGlobalChanged());
}

TEST(CVelmoraVariables, PrefixImagesHoldOnlyTheirPrefixAndLeaveOthersAlone) {
  CVelmoraVariables store;
  store.SetInt("g.a", 1);
  store.SetString("g.b", "two");
  // "gx" lacks the dot and "s.c" has another prefix, so neither is in the "g." image; g.local
  // lives in a scope and is not written either.
  store.SetInt("gx", 3);
  store.SetInt("s.c", 4);
  store.PushScope()->SetInt("g.local", 5);
  const std::string image = Archive([&](CSerializer& s) { store.SaveByPrefix(s, "g.", 2); });

  CVelmoraVariables target;
  target.SetInt("g.a", 7);
  target.SetInt("keep", 8);
  target.SetGlobalChanged(false);
  CSerializer reader;
  reader.SetData(image.data(), static_cast<uint32_t>(image.size()));
  target.LoadByPrefix(reader, 2);
  // g.a is overwritten, g.b added and keep untouched: three entries.
  EXPECT_EQ(target.GetTable().size(), 3u);
  EXPECT_EQ(target.GetString("g.a"), "1");
  // The image holds texts, so g.a's integer 7 becomes the text "1".
  EXPECT_TRUE(target.GetTable().at("g.a").IsString());
  EXPECT_EQ(target.GetString("g.b"), "two");
  EXPECT_EQ(target.GetInt("keep"), 8);
  EXPECT_FALSE(target.IsGlobalChanged());

  // An absent field changes nothing.
  CSerializer other;
  other.SetData(image.data(), static_cast<uint32_t>(image.size()));
  // Field 9 is not in the image, so nothing changes.
  target.LoadByPrefix(other, 9);
  EXPECT_EQ(target.GetTable().size(), 3u);
}

TEST(CVelmoraVariables, DeeplyNestedScopesInASaveAreNotFollowed) {
  // Scopes of scopes: the engine never writes them, a hostile file might.
  CVelmoraVariables store;
  CVelmoraVariables* level = &store;
  for (int i = 0; i < 40; ++i) {
    // Each level is pushed inside the previous one, a chain 40 scopes deep.
    level = level->PushScope();
    level->SetInt("depth", i);
  }
  const std::string image = Archive([&](CSerializer& s) { store.Save(s); });
  CVelmoraVariables loaded;
  LoadFrom(image, loaded);
  int depth = 0;
  // Walks the restored chain, each scope's own CurrentScope being the next level; depths must read
  // 0, 1, 2 in order.
  for (CVelmoraVariables* scope = loaded.CurrentScope(); scope; scope = scope->CurrentScope()) {
    EXPECT_EQ(scope->GetTable().at("depth").ToInt(), depth);
    ++depth;
  }
  // At least one level is restored but not all 40: the load stops following the chain at some
  // depth.
  EXPECT_GE(depth, 1);
  EXPECT_LT(depth, 40);
}

TEST(CVelmoraVariables, CorruptImagesLoadWithoutHarm) {
  CVelmoraVariables store;
  store.SetInt("a", 1);
  store.PushScope()->SetInt("b", 2);
  std::string image = Archive([&](CSerializer& s) { store.Save(s); });
  // Every cut point is tried twice, as a truncated image and as one with that byte's bits
  // inverted; the check is that no load crashes.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    CVelmoraVariables loaded;
    LoadFrom(image.substr(0, cut), loaded);
    std::string flipped = image;
    flipped[cut] = static_cast<char>(flipped[cut] ^ 0xFF);
    LoadFrom(flipped, loaded);
  }
}

// A scope per call, the bottom ones first: scopes past the calls go, and a call without
// one gets an empty one, so that each return pops its own call's scope.
TEST(CVelmoraVariables, ScopesPairWithTheCallsFromTheBottom) {
  CVelmoraVariables store;
  store.SetCharset(CHARSET_UTF8);
  for (const char* call : {"first", "second", "third"}) store.PushScope()->SetString("call", call);
  // PairScopesWithCalls returns how many scopes it removed: 3 for 3 calls removes none, 2 calls
  // removes "third".
  EXPECT_EQ(store.PairScopesWithCalls(3), 0u);
  EXPECT_EQ(store.PairScopesWithCalls(2), 1u);
  ASSERT_EQ(store.ScopeCount(), 2u);
  EXPECT_EQ(store.GetString("call"), "second");
  // For 4 calls two empty scopes are added with the store's charset; additions are not counted, so
  // it returns 0.
  EXPECT_EQ(store.PairScopesWithCalls(4), 0u);
  ASSERT_EQ(store.ScopeCount(), 4u);
  EXPECT_TRUE(store.CurrentScope()->GetTable().empty());
  EXPECT_EQ(store.CurrentScope()->GetCharset(), CHARSET_UTF8);
  store.PopScope();
  store.PopScope();
  EXPECT_EQ(store.GetString("call"), "second");
  // Two scopes remain after the pops, and 0 calls removes both.
  EXPECT_EQ(store.PairScopesWithCalls(0), 2u);
  EXPECT_EQ(store.CurrentScope(), nullptr);
}

TEST(CVelmoraVariables, DroppingTheNamesKeptElsewhereReachesTheScopes) {
  CVelmoraVariables store;
  store.SetInt("g.own", 1);
  CVelmoraVariables* scope = store.PushScope();
  // g.clears, s.bgmvol and t.mark have a kept-elsewhere prefix; "p", "g" and "gs.x" do not.
  for (const char* name : {"g.clears", "s.bgmvol", "t.mark", "p", "g", "gs.x"}) scope->SetString(name, "1");
  EXPECT_TRUE(store.ScopesHoldKeptElsewhere());
  // The count includes the global table: g.own plus the scope's three gives 4, leaving the scope
  // three names.
  EXPECT_EQ(store.DropKeptElsewhere(), 4u);
  EXPECT_FALSE(store.ScopesHoldKeptElsewhere());
  EXPECT_EQ(scope->GetTable().size(), 3u);
  // The scope's g.clears is gone and the global table never had one, so the lookup is empty.
  EXPECT_EQ(store.GetString("g.clears"), "");
}

// Under a closed gate a macro's parameter named as the player's data is refused as a
// write of it is, and one named as a temporary is left out; other names, and every name
// without the gate, are set.
TEST(CVelmoraVariables, AMacroParameterUnderAClosedGateIsNoNameKeptElsewhere) {
  struct Case {
    const char* name;
    bool setUnderTheGate;
    bool refused;
  };
  const Case cases[] = {
      {"g.clears", false, true}, {"s.bgmvol", false, true}, {"t.mark", false, false},
      {"p", true, false},        {"g", true, false},        {"gs.x", true, false},
  };
  CVelmoraVariables store;
  // Outside every call there is no scope for a parameter, so SetLocal returns true, its failure
  // value.
  EXPECT_TRUE(store.SetLocal("p", "outside every call"));
  store.PushScope();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The Gate lasts for this block only and is gone before the next check.
      CVelmoraVariables::Gate gate(store);
      // "g." and "s." names are refused, a "t." name is quietly left out, and the other three are
      // set.
      EXPECT_EQ(store.SetLocal(c.name, "from elsewhere"), !c.setUnderTheGate);
      EXPECT_EQ(gate.Refused(), c.refused);
    }
    EXPECT_EQ(store.CurrentScope()->GetTable().count(c.name), c.setUnderTheGate ? 1u : 0u);
    // Without the gate every name is set in the scope and found there.
    EXPECT_FALSE(store.SetLocal(c.name, "the game's"));
    EXPECT_EQ(store.GetString(c.name), "the game's");
  }
}

TEST(CVelmoraVariables, QuotesAreTakenFromAnotherStore) {
  CVelmoraVariables game;
  game.AddQuote('\'');
  CVelmoraVariables loaded;
  loaded.AddQuote('+');
  // With '+' as a quote character the expression no longer evaluates and yields empty text.
  EXPECT_EQ(loaded.EvaluateText("count+1"), "");
  // The set is replaced, not merged: '+' is gone. True means the quotes changed.
  EXPECT_TRUE(loaded.TakeQuotesOf(game));
  EXPECT_EQ(loaded.Quotes(), std::set<char>{'\''});
  // count is created as 0, so count+1 gives 1.
  EXPECT_EQ(loaded.EvaluateText("count+1"), "1");
  // Taking the same set again changes nothing and returns false.
  EXPECT_FALSE(loaded.TakeQuotesOf(game));
}

}  // namespace
}  // namespace velmora
