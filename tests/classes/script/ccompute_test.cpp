#include "classes/script/ccompute.h"

#include <gtest/gtest.h>

#include "classes/string/mbstring.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/save_bombs.h"

namespace velmora {
namespace {

class CComputeTest : public ::testing::Test {
 protected:
  CComputeTest() { store_.AddQuote('\''); }
  std::string Eval(const std::string& expression) { return store_.EvaluateText(expression); }
  CCompute store_;
};

struct ExpressionCase {
  const char* expression;
  const char* result;  // "" also stands for an invalid expression
};

void ExpectResults(CCompute& store, std::initializer_list<ExpressionCase> cases) {
  for (const ExpressionCase& c : cases) {
    EXPECT_EQ(store.EvaluateText(c.expression), c.result) << "expression: " << c.expression;
  }
}

TEST_F(CComputeTest, Arithmetic) {
  ExpectResults(store_, {
                            {"1+2*3", "7"},
                            {"(1+2)*3", "9"},
                            {"2*-3", "-6"},
                            {"2--3", "5"},
                            {"- 5", "-5"},
                            {"-5", "-5"},
                            {"+5", "5"},
                            {"1 -3", "-2"},
                            {"7/2", "3"},
                            {"-7/2", "-3"},
                            {"-7%2", "-1"},
                            {"8/2/2", "2"},
                            {"1-2-3", "-4"},
                            {"  12  ", "12"},
                            {"\t1\r\n+\n2", "3"},
                            {"0x1F", "31"},
                            {"0X1f+1", "32"},
                            {"0x", "0"},
                            {"007", "7"},
                            // strtol with a 32-bit long clamps to 2147483647.
                            {"2147483648", "2147483647"},
                            {"0xFFFFFFFF", "2147483647"},
                            {"99999999999999999999", "2147483647"},
                            {"-2147483648", "-2147483647"},
                        });
}

TEST_F(CComputeTest, IntegerArithmeticWrapsAndNeverTraps) {
  store_.SetInt("min", INT32_MIN);
  ExpectResults(store_, {
                            {"2147483647+1", "-2147483648"},
                            {"-2147483647-2", "2147483647"},
                            {"65536*65536", "0"},
                            {"2147483647*2", "-2"},
                            {"min/-1", "-2147483648"},
                            {"min%-1", "0"},
                            {"min/1", "-2147483648"},
                            {"7%-1", "0"},
                            {"7/-1", "-7"},
                            {"1/0", ""},
                            {"1%0", ""},
                            {"1/'abc'", ""},
                        });
}

TEST_F(CComputeTest, TextsAndComparisons) {
  ExpectResults(store_,
                {
                    {"'1'+'2'", "3"},     {"'a'+1", "a1"},  {"1+'b'+2", "1b2"},   {"'0x10'+1", "17"},
                    {"'abc'", "abc"},     {"''", ""},       {"'a'-1", "-1"},      {"5=='5'", "1"},
                    {"'05'==5", "0"},     {"05==5", "1"},   {"'abc'<'abd'", "0"}, {"'abc'!='abd'", "1"},
                    {"1<2==1", "1"},      {"0||1&&0", "0"}, {"1&&2", "1"},        {"0||0", "0"},
                    {"3>=3", "1"},        {"3<=2", "0"},    {"-1<0", "1"},        {"'it\\'s'", "it's"},
                    {"'a\\\\b'", "a\\b"}, {"'abc", ""},     {"'abc\\", ""},
                });
}

TEST_F(CComputeTest, InvalidExpressionsGiveTheEmptyText) {
  ExpectResults(store_, {
                            {"", ""},
                            {"   ", ""},
                            {"()", ""},
                            {"3(4)", ""},
                            {"1 2", ""},
                            {"'a''b'", ""},
                            {"1+", ""},
                            {"*2", ""},
                            {"1**2", ""},
                            {"-a", ""},
                            {"a'b'", ""},
                            {"(1/0)+1", ""},
                            {"1+=2", ""},
                            {"+", ""},
                            {"(1/0)", ""},
                            {"2*(1/0)", ""},
                            {"1<'a'+", ""},
                        });
}

TEST_F(CComputeTest, ParenthesesMayBeUnbalanced) {
  ExpectResults(store_, {
                            {"1+2)*10", "3"},
                            {"(1+2", "3"},
                            {"((((7", "7"},
                        });
}

TEST_F(CComputeTest, EvaluateStopsAfterTheClosingParenthesis) {
  const std::string text = "1+2)rest";
  const char* position = text.c_str();
  CVariant* result = store_.Evaluate(&position);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->ToInt(), 3);
  EXPECT_STREQ(position, "rest");
}

TEST_F(CComputeTest, NamesReadVariablesAndCreateAbsentOnes) {
  store_.SetInt("i", 2);
  store_.SetString("a.3", "three");
  store_.SetInt("x12", 99);
  ExpectResults(store_, {
                            {"i", "2"},
                            {"i*10", "20"},
                            {"a.(i+1)", "three"},
                            {"x(1)(2)", "99"},
                            {"a.(i+2)", "0"},
                        });
  ASSERT_NE(store_.Find("a.4"), nullptr);
  EXPECT_EQ(store_.Find("a.4")->ToInt(), 0);

  EXPECT_EQ(Eval("undefined"), "0");
  ASSERT_NE(store_.Find("undefined"), nullptr);
  EXPECT_FALSE(store_.Find("undefined")->IsString());

  // Logical operators do not short-circuit name lookup: both names now exist.
  EXPECT_EQ(Eval("0&&left||right"), "0");
  EXPECT_NE(store_.Find("left"), nullptr);
  EXPECT_NE(store_.Find("right"), nullptr);
}

TEST_F(CComputeTest, OperatorCharactersThatFormNoOperatorBelongToNames) {
  store_.SetInt("a=1", 4);
  store_.SetInt("!flag", 1);
  store_.SetInt("a", 1);
  ExpectResults(store_, {
                            {"a=1", "4"},
                            {"a == 1", "1"},
                            {"a==1", "1"},
                            {"!flag", "1"},
                            {"a!=1", "0"},
                            {"a<2", "1"},
                        });
}

TEST_F(CComputeTest, VariablesAreNeverChangedByEvaluation) {
  store_.SetString("s", "5");
  EXPECT_EQ(Eval("s+1"), "6");
  EXPECT_EQ(Eval("s"), "5");
  EXPECT_TRUE(store_.Find("s")->IsString());
}

TEST_F(CComputeTest, OnlyRegisteredQuotesOpenTexts) {
  CCompute bare;
  // Without quote characters "'a'" is just a variable name.
  EXPECT_EQ(bare.EvaluateText("'a'"), "0");
  EXPECT_NE(bare.Find("'a'"), nullptr);
  bare.AddQuote('"');
  EXPECT_EQ(bare.EvaluateText("\"ab\""), "ab");
  // Any quote character closes a literal, not only the one that opened it.
  bare.AddQuote('\'');
  EXPECT_EQ(bare.EvaluateText("\"ab'"), "ab");
}

TEST_F(CComputeTest, MultibyteCharactersInTextsAreTakenWhole) {
  // Shift_JIS "表" is 0x95 0x5C: its trailing byte is a backslash.
  const std::string hyou = "\x95\x5C";
  EXPECT_EQ(Eval("'" + hyou + "'"), hyou);
  EXPECT_EQ(Eval("'" + hyou + "'+'x'"), hyou + "x");

  store_.SetCharset(CHARSET_UTF8);
  const std::string utf8 = "\xE8\xA1\xA8";
  EXPECT_EQ(Eval("'" + utf8 + "'"), utf8);
  // A multibyte character cut off by the end of the text leaves the literal open.
  EXPECT_EQ(Eval("'\xE8"), "");
}

// An expression is cut into words once; later evaluations of the same text see the
// variables as they are then, and the store's quotes and charset as they are then.
TEST_F(CComputeTest, RepeatedEvaluationsSeeTheCurrentState) {
  store_.SetInt("i", 1);
  EXPECT_EQ(Eval("i*10+a.(i)"), "10");
  store_.SetInt("i", 2);
  store_.SetInt("a.2", 5);
  EXPECT_EQ(Eval("i*10+a.(i)"), "25");
  EXPECT_EQ(Eval("i*10+a.(i)"), "25");

  CCompute bare;
  EXPECT_EQ(bare.EvaluateText("\"ab\""), "0");
  bare.AddQuote('"');
  EXPECT_EQ(bare.EvaluateText("\"ab\""), "ab");

  // Shift_JIS "表" ends in a backslash; read as UTF-8 that backslash escapes the
  // closing quote, and the text no longer parses.
  const std::string text = "'\x95\x5C'+'x'";
  EXPECT_EQ(Eval(text), "\x95\x5Cx");
  store_.SetCharset(CHARSET_UTF8);
  EXPECT_EQ(Eval(text), "");
}

// A held expression gives what evaluating its text gives, and is compiled again when
// the place hands it another text or a store with other quotes or another charset.
TEST_F(CComputeTest, AHeldExpressionFollowsItsTextAndTheStore) {
  CCompute::HeldExpression held;
  store_.SetInt("i", 4);
  EXPECT_EQ(store_.EvaluateText("$i*2", 1, held), "8");
  store_.SetInt("i", 5);
  EXPECT_EQ(store_.EvaluateText("$i*2", 1, held), "10");
  EXPECT_EQ(store_.EvaluateText("$$i+1", 2, held), "6");
  // Whatever follows the ")" that ends the expression is ignored, as EvaluateText does.
  EXPECT_EQ(store_.EvaluateText("i)+1", 0, held), "5");
  EXPECT_EQ(store_.EvaluateText("$(a(1/0)+b) * c", 1, held), "");
  EXPECT_EQ(store_.Find("c"), nullptr);

  const std::string text = "'\x95\x5C'+'x'";
  EXPECT_EQ(store_.EvaluateText(text, 0, held), "\x95\x5Cx");
  store_.SetCharset(CHARSET_UTF8);
  EXPECT_EQ(store_.EvaluateText(text, 0, held), "");

  // Compiled by a store that reads "'" as a quote, then run by one that does not.
  EXPECT_EQ(store_.EvaluateText("'ab'", 0, held), "ab");
  CCompute bare;
  EXPECT_EQ(bare.EvaluateText("'ab'", 0, held), "0");
  EXPECT_NE(bare.Find("'ab'"), nullptr);
  bare.AddQuote('\'');
  EXPECT_EQ(bare.EvaluateText("'ab'", 0, held), "ab");
}

// A part of a computed name that fails stops the sub-expression there, and the rest
// of the text is then read from that place, whatever was read there before.
TEST_F(CComputeTest, AFailingNamePartDecidesWhereReadingGoesOn) {
  for (int round = 0; round < 2; ++round) {
    const std::string text = "(a(1/0)+b) * c";
    EXPECT_EQ(Eval(text), "");
    EXPECT_NE(store_.Find("b"), nullptr);
    EXPECT_EQ(store_.Find("c"), nullptr);
    const char* position = text.c_str();
    EXPECT_EQ(store_.Evaluate(&position), nullptr);
    EXPECT_STREQ(position, " * c");
  }
  store_.SetInt("d", 1);
  EXPECT_EQ(Eval("(a(1/d)+b) * c"), "0");
  EXPECT_NE(store_.Find("c"), nullptr);
}

// A quote inside a computed name ends the evaluation there, after the parts read
// before it have named their variables, every time the text is evaluated.
TEST_F(CComputeTest, AQuoteInAComputedNameFailsAfterItsParts) {
  for (int round = 0; round < 2; ++round) {
    const std::string text = "x.(y.(z))'q'+1";
    EXPECT_EQ(Eval(text), "");
    EXPECT_NE(store_.Find("z"), nullptr);
    EXPECT_NE(store_.Find("y.0"), nullptr);
    const char* position = text.c_str();
    EXPECT_EQ(store_.Evaluate(&position), nullptr);
    EXPECT_STREQ(position, "'q'+1");
    // An empty part fails first: reading stops after it.
    const std::string empty = "n.()=n.(i)'t'";
    position = empty.c_str();
    EXPECT_EQ(store_.Evaluate(&position), nullptr);
    EXPECT_STREQ(position, "=n.(i)'t'");
  }
}

TEST_F(CComputeTest, GetOperatorReadsOneOrTwoCharacters) {
  const std::pair<const char*, int32_t> cases[] = {
      {"*", CCompute::OP_MUL},
      {"/", CCompute::OP_DIV},
      {"%", CCompute::OP_MOD},
      {"+", CCompute::OP_ADD},
      {"-", CCompute::OP_SUB},
      {"<", CCompute::OP_LT},
      {">", CCompute::OP_GT},
      {"<=", CCompute::OP_LE},
      {">=", CCompute::OP_GE},
      {"==", CCompute::OP_EQ},
      {"!=", CCompute::OP_NE},
      {"&&", CCompute::OP_AND},
      {"||", CCompute::OP_OR},
      {"+=", 0},
      {"=", 0},
      {"!", 0},
      {"&", 0},
      {"|", 0},
      {"-&", 0},
      {"a", 0},
      {"", 0},
  };
  for (const auto& [text, op] : cases) {
    const char* position = text;
    EXPECT_EQ(CCompute::GetOperator(&position), op) << text;
    EXPECT_EQ(position - text, op ? static_cast<long>(std::char_traits<char>::length(text)) : 0) << text;
  }
}

TEST_F(CComputeTest, DeepNestingFailsInsteadOfOverflowingTheStack) {
  const std::string deep(100000, '(');
  EXPECT_EQ(Eval(deep + "1"), "");
  const std::string deepName = "a" + std::string(100000, '(');
  EXPECT_EQ(Eval(deepName), "");
  const std::string allowed = std::string(CCompute::kMaxNesting, '(') + "1";
  EXPECT_EQ(Eval(allowed), "1");
}

TEST_F(CComputeTest, TextsLongerThanTheLimitAreNeitherBuiltNorStored) {
  const std::string half(CVariables::kMaxTextSize / 2, 'x');
  store_.SetString("half", half);
  EXPECT_FALSE(store_.TakeTextLimitReached());
  EXPECT_EQ(Eval("half+half").size(), CVariables::kMaxTextSize);
  EXPECT_FALSE(store_.TakeTextLimitReached());
  EXPECT_EQ(Eval("half+half+'y'"), "");
  EXPECT_TRUE(store_.TakeTextLimitReached());
  EXPECT_FALSE(store_.TakeTextLimitReached());

  EXPECT_TRUE(store_.SetString("whole", half + half + "y"));
  EXPECT_TRUE(store_.TakeTextLimitReached());
  EXPECT_EQ(store_.Find("whole"), nullptr);
  // A name computed from too long a text fails as well.
  EXPECT_EQ(Eval("a(half)(half)(1)"), "");
  EXPECT_TRUE(store_.TakeTextLimitReached());
}

// Reading a name is no assignment: a full store reads an absent name as 0, by a plain
// name, a computed one and a scanned one, and neither creates it nor refuses anything.
TEST_F(CComputeTest, AFullStoreReadsAbsentNamesAsZeroWithoutCreatingThem) {
  for (size_t i = 0; i < CVariables::kMostVariables; ++i) store_.SetInt("v" + std::to_string(i), 1);
  store_.SetInt("v0", 4);
  ExpectResults(store_, {{"absent+1", "1"}, {"v(0)+absent(1)", "4"}, {"v0+(absent*2)", "4"}});
  EXPECT_EQ(store_.Find("absent"), nullptr);
  EXPECT_EQ(store_.Find("absent1"), nullptr);
  EXPECT_FALSE(store_.TakeBoundReached());
  // With room again, reading creates the name as before.
  store_.Erase("v1");
  EXPECT_EQ(Eval("absent+1"), "1");
  ASSERT_NE(store_.Find("absent"), nullptr);
  EXPECT_EQ(store_.Find("absent")->ToInt(), 0);
}

// The programs kept for the texts evaluated again hold a bounded number of words,
// however many texts of a word a byte the store is given: here three hundred of 4,001
// words each, which would hold some 180 MiB together.
TEST_F(CComputeTest, TheKeptProgramsHoldABoundedNumberOfWords) {
  if (!test::AllocationMeter::Available()) GTEST_SKIP() << "memory is measured in the sanitizer builds alone";
  const std::string ones = test::RepeatedTerms("1", "+", 2000);
  test::AllocationMeter meter;
  for (int i = 0; i < 300; ++i) EXPECT_EQ(Eval(std::to_string(i) + "+" + ones), std::to_string(i + 2000));
  EXPECT_LE(meter.PeakBytes(), int64_t{32} << 20);
}

}  // namespace
}  // namespace velmora
