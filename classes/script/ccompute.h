// Expressions of the scenario language, evaluated over a store's variables.
//
// A tag parameter that begins with "$" is replaced by EvaluateText of the rest, once
// per leading "$"; the Lua function var evaluates its argument the same way.
// The language has integer and text values, variable names (with computed parts in
// parentheses), number and quoted text literals, parentheses and thirteen
// two-operand operators in six precedence levels; no assignment, no functions.
// Evaluation cuts the text into words and then reduces the word list one precedence
// level at a time. An invalid expression gives no result (null, or the empty text);
// nothing is logged here.
//
// Integer arithmetic is 32-bit two's complement and wraps. INT32_MIN / -1 gives
// INT32_MIN and INT32_MIN % -1 gives 0 rather than trapping; a zero divisor fails, and
// so does a text (a joined text or a computed name) that would grow beyond
// kMaxTextSize, which is remembered as the store's refusals are.
// Parentheses nest at most kMaxNesting deep; deeper text fails instead of
// exhausting the stack.
//
// Each expression text is cut into words once and kept (ExpressionProgram); later
// evaluations of the same text only look its names up and compute.
//
// Compiling and evaluating count their work (evaluationwork.h) on the meter of the
// WorkScope in force, or on a fresh meter of the default bound for each EvaluateText
// outside any scope. An expression whose work passes the bound gives no result; one too
// long for it is refused before it is compiled, and a long compiled program is freed
// after its use.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/script/cvariables.h"
#include "classes/script/evaluationwork.h"
#include "classes/script/expressionprogram.h"

namespace velmora {

class CCompute : public CVariables {
 public:
  // Operator codes are single bits so that a precedence level is a mask.
  enum OPERATOR : int32_t {
    OP_NONE = 0,
    OP_MUL = 0x4,
    OP_DIV = 0x8,
    OP_MOD = 0x10,
    OP_ADD = 0x20,
    OP_SUB = 0x40,
    OP_LT = 0x200,
    OP_GT = 0x400,
    OP_LE = 0x800,
    OP_GE = 0x1000,
    OP_EQ = 0x2000,
    OP_NE = 0x4000,
    OP_AND = 0x40000,
    OP_OR = 0x80000,
  };

  // One word of an expression: a value or an operator.
  struct COneWord {
    enum KIND : int32_t { VALUE = 1, OPERATOR = 2 };
    int32_t kind = VALUE;
    CVariant* value = nullptr;  // a variable's own value or a temporary; null for a failed sub-expression
    int32_t op = OP_NONE;
  };

  static constexpr int kMaxNesting = 256;

  // A byte that opens and closes text literals (the engine adds "'").
  void AddQuote(char quote) {
    quoteChars_.insert(quote);
    QuotesChanged();
  }
  // The multibyte rules for text literals (CHARSET_KIND of classes/string/mbstring.h).
  void SetCharset(int32_t kind) { charset_ = kind; }
  int32_t GetCharset() const { return charset_; }

  // Evaluates the expression at *position and moves *position past what it read
  // (past the ")" that ended it, if any). The result is a variable's own value or a
  // temporary that lives until the next EvaluateText; null when invalid.
  CVariant* Evaluate(const char** position);
  // The result of the expression as text ("" when invalid); whatever follows a ")"
  // that ends the top-level expression is ignored. Frees every temporary.
  std::string EvaluateText(const std::string& text);

  // An expression that one place evaluates again and again (a tag parameter of a
  // script), compiled for that place and kept there with the text it came from.
  struct HeldExpression {
    std::string text;
    std::unique_ptr<ExpressionProgram> program;
    uint64_t generation = 0;
  };
  // EvaluateText of the text from the byte `from` on. `held` is compiled again only
  // when it was compiled from another text, or by a store that had other quote
  // characters or another charset; so a place that evaluates one text looks nothing up.
  std::string EvaluateText(const std::string& text, size_t from, HeldExpression& held);

  // While it lives, every evaluation of the store counts its work on `work` (the
  // rounds of a "$" chain share one meter). Scopes nest; the inner one counts.
  class WorkScope {
   public:
    WorkScope(CCompute& store, EvaluationWork& work) : store_(store), outer_(store.work_) {
      store.work_ = &work;
    }
    ~WorkScope() { store_.work_ = outer_; }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

   private:
    CCompute& store_;
    EvaluationWork* outer_;
  };

  // The meter of the WorkScope in force; null outside any. Work that the store's
  // callers do for a block (the loops of its operations) counts on it too.
  EvaluationWork* WorkInForce() const { return work_; }

  // The operator at *position, moving past it; OP_NONE (position unchanged) if none.
  static int32_t GetOperator(const char** position);
  // The named variable (innermost scope first in the engine's store), created with
  // the integer 0 when absent; at the store's bounds, or for a name the store does not
  // create now (CreatesWhenRead), a 0 that belongs to no name.
  CVariant* FindOrCreate(const std::string& name);

 protected:
  // False when an absent `name` that an expression reads is not to be created now. A
  // store that answers false must count a change of layout (LayoutVersion) before it
  // would answer true, so that what the expressions found is looked up again.
  virtual bool CreatesWhenRead(const std::string&) { return true; }

  // To be called after every change of quoteChars_, which the programs follow.
  void QuotesChanged() { ++quotesVersion_; }

  std::set<char> quoteChars_;
  int32_t charset_ = 0;

 private:
  using WordList = std::vector<COneWord>;

  // Starts a new generation of programs when the quote characters or the charset
  // changed since the programs were compiled.
  void FollowQuotesAndCharset();
  // The program of the expression text, compiled on its first use; null when the work
  // passed its bound.
  const ExpressionProgram* ProgramOf(const std::string& text);
  // Counts work on the meter in force; false when the work is to end.
  bool CountWork(uint64_t bytes) { return work_->Count(bytes); }
  bool WorkEnded() const { return work_->Ended(); }
  // The default meter for work begun outside any WorkScope.
  template <typename Evaluation>
  auto WithWork(Evaluation evaluation);
  // Evaluate of a compiled program of the text at *position.
  CVariant* EvaluateProgram(const ExpressionProgram& program, const char** position);
  // The result as text, and the temporaries freed.
  std::string TakeText(const CVariant* result);
  // Runs a program: the result in *result (null when invalid). False when a part of
  // a computed name failed: scanning then goes on from a place that depends on the
  // values, so the caller evaluates the text by scanning it instead.
  bool Run(const ExpressionProgram& program, int depth, CVariant** result);
  // Evaluate, given the text at *position as a string too.
  CVariant* EvaluateAt(const std::string& text, const char** position);
  // Evaluates by scanning the text, for the cases Run leaves to it.
  CVariant* EvaluateNested(const char** position, int depth);
  bool IsQuote(char c) const { return quotes_(c); }
  CVariant* Reduce(WordList& words);
  CVariant* Apply(int32_t op, const CVariant& left, const CVariant& right);
  CVariant* NewInt(int32_t value);
  CVariant* NewString(std::string&& value);

  // Values made during an evaluation; a deque keeps their addresses stable. Their texts
  // together may hold a few of the longest texts, so that a long chain of joins cannot
  // fill memory with its steps.
  std::deque<CVariant> temporaries_;
  size_t temporariesUsed_ = 0;
  bool temporariesHoldText_ = false;
  static constexpr size_t kMostKeptTemporaries = 64;
  size_t temporaryTextSize_ = 0;
  // A temporary for NewInt or NewString: a kept one when there is one.
  CVariant* NextTemporary();
  // Ends the temporaries' life.
  void FreeTemporaries();
  static constexpr size_t kMaxTemporaryTextSize = 4 * kMaxTextSize;

  // The quote characters and the charset the programs were compiled with; a change of
  // either (a loaded save brings its own quotes) compiles every text anew.
  uint64_t quotesVersion_ = 0;
  uint64_t programQuotesVersion_ = 0;
  std::set<char> programQuotes_;
  int32_t programCharset_ = 0;
  // Numbers the quote and charset settings of every store's programs, unique across
  // the stores: a held program of another store's generation is compiled again.
  uint64_t programGeneration_ = NewGeneration();
  static uint64_t NewGeneration();
  QuoteTable quotes_;
  // Programs by expression text. Bounded, in number and in the words their storage
  // holds (a game's few thousand expressions hold a few words each; texts of the same
  // length may hold a word a byte, which the work of one load from elsewhere could fill
  // with hundreds of megabytes): scripts can build expression texts without end; the
  // longest texts are compiled for one use only.
  std::unordered_map<std::string, std::unique_ptr<ExpressionProgram>> programs_;
  std::unique_ptr<ExpressionProgram> uncachedProgram_;
  static constexpr size_t kMostPrograms = 4096;
  static constexpr size_t kMostCachedWords = 65536;
  static constexpr size_t kLongestCachedText = 4096;
  size_t cachedWords_ = 0;
  EvaluationWork* work_ = nullptr;
  // What an absent name reads as when the store has no room to create it. Never changed
  // by an evaluation: operations make new values.
  CVariant absent_;
  // The bytes read to find the program about to run, counted when it runs.
  uint64_t lookupWork_ = 0;
  // The meter of work begun outside any WorkScope, started again for each.
  EvaluationWork ownWork_;
  // Word lists by nesting depth, kept so that an evaluation allocates none.
  std::vector<std::unique_ptr<WordList>> wordLists_;
};

}  // namespace velmora
