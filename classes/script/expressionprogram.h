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
  // The words that its storage, and its nested programs' storage, has room for.
  size_t storedWords = 0;
};

// The blanks between words, and the digits of number literals.
inline bool IsExpressionBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool IsExpressionDigit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the bytes of an expression's text on a meter as they are read, a piece at a
// time, so that the reading of a long name or literal hears a stop within it. The text
// is read forwards only: what lies before the furthest place reached is counted once,
// whoever reads it.
class ScannedText {
 public:
  static constexpr size_t kPiece = size_t{64} << 10;

  ScannedText(EvaluationWork& work, uint64_t weight, const char* start)
      : work_(work), weight_(weight), counted_(start), next_(start + kPiece) {}

  // Counts what lies before `p` once a piece of it is there; false when the work ended.
  bool Reach(const char* p) { return p < next_ || Count(p); }
  // Counts what lies before `p`; false when the work ended.
  bool Count(const char* p);

 private:
  EvaluationWork& work_;
  uint64_t weight_;
  const char* counted_;
  const char* next_;
};

// The storage that a compiled word takes, counted before it is taken.
constexpr uint64_t kCompiledWordStorage = WorkWeight::kCompiledStorageByte * sizeof(ExpressionWord);

// The expression at the start of `text`, nested `depth` deep; null when it nests
// deeper than `maxNesting` (it then takes nothing). The text is counted on `work` as it
// is read, and each word and its storage before it is built; null, with nothing kept,
// when the work ends.
std::unique_ptr<ExpressionProgram> CompileExpression(const char* text, const QuoteTable& quotes,
                                                     int32_t charset, int depth, int maxNesting,
                                                     EvaluationWork& work);

// Reads the text literal whose opening quote is at *position; false when the text ends
// before the closing quote (*position is then at the end), or when `scanned` (when
// given) ends the work on the way (*position is then where it ended).
bool ReadTextLiteral(const char** position, std::string* text, const QuoteTable& quotes, int32_t charset,
                     ScannedText* scanned = nullptr);

// Reads a number literal (decimal, or hexadecimal after "0x") at *position and moves
// past it: the C library's conversion, clamped to 2147483647.
int32_t ReadNumberLiteral(const char** position);

}  // namespace velmora
