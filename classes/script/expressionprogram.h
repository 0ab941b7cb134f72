// An expression of the scenario language cut into its words once, so that a tag
// parameter evaluated again and again is not scanned again.
//
// What the words are, where a literal's sign goes, which value words would follow
// another value and where the text ends depend on the text alone; only the values of
// names (and so of computed names) are looked up when the program runs. A program
// keeps every word in text order, so running it names variables in the same order
// as scanning the text would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/script/cvariant.h"
#include "classes/script/evaluationwork.h"

namespace velmora {

struct ExpressionProgram;

// The quote characters of a store, as a table by byte.
struct QuoteTable {
  bool isQuote[256] = {};
  bool operator()(char c) const { return isQuote[static_cast<unsigned char>(c)]; }
};

struct ExpressionWord {
  enum KIND : uint8_t {
    LITERAL,        // `literal`, a number or a text written in the expression
    OPERATOR,       // `op`
    NAME,           // the variable `name`
    COMPUTED_NAME,  // a name with parts in parentheses: `parts`, then `name` as its tail
    GROUP,          // a parenthesised sub-expression; a null `group` nests too deep
    FAIL,           // the text is invalid from here on: the evaluation gives nothing
  };
  // A piece of a computed name: the characters before a part, and the part.
  struct Part {
    std::string text;
    std::unique_ptr<ExpressionProgram> part;  // null where it nests too deep
  };

  KIND kind = FAIL;
  int32_t op = 0;
  CVariant literal;
  std::string name;
  std::vector<Part> parts;
  // A computed name that fails where it stands (it would follow another value, or a
  // quote cuts it short): its parts are evaluated (they may name variables) but the
  // name itself is not, and the evaluation fails.
  bool partsOnly = false;
  std::unique_ptr<ExpressionProgram> group;
  // The variable a NAME found when the stores' layout had this version
  // (CVariables::LayoutVersion): a program is run by one store only.
  mutable CVariant* found = nullptr;
  mutable uint64_t foundVersion = 0;
};

struct ExpressionProgram {
  std::vector<ExpressionWord> words;
  // Bytes of text the expression took, the ")" that ended it included.
  size_t length = 0;
};

// The blanks between words, and the digits of number literals.
inline bool IsExpressionBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool IsExpressionDigit(char c) {
  return c >= '0' && c <= '9';
}

// What compiling a word counts on the work's meter: the memory the word takes, so that
// the bound of the work bounds the program too (the bytes of its texts are counted as
// the expression's text is).
constexpr uint64_t kCompiledWordCost = sizeof(ExpressionWord) > EvaluationWork::kWordCost
                                           ? sizeof(ExpressionWord)
                                           : EvaluationWork::kWordCost;

// The expression at the start of `text`, nested `depth` deep; null when it nests
// deeper than `maxNesting` (it then takes nothing). Each word is counted on `work`
// before it is built; null, with nothing kept, when the work ends.
std::unique_ptr<ExpressionProgram> CompileExpression(const char* text, const QuoteTable& quotes,
                                                     int32_t charset, int depth, int maxNesting,
                                                     EvaluationWork& work);

// Reads the text literal whose opening quote is at *position; false when the text ends
// before the closing quote (*position is then at the end).
bool ReadTextLiteral(const char** position, std::string* text, const QuoteTable& quotes, int32_t charset);

// Reads a number literal (decimal, or hexadecimal after "0x") at *position and moves
// past it: the C library's conversion, clamped to 2147483647.
int32_t ReadNumberLiteral(const char** position);

}  // namespace velmora
