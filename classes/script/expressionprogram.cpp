#include "classes/script/expressionprogram.h"

#include "classes/base/clong32.h"
#include "classes/script/ccompute.h"
#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool IsHexLetter(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Cuts one level of an expression into words, as the evaluator's first phase does,
// without looking anything up.
class Compiler {
 public:
  // `scanned` counts the text, which nested compilers read on from where this one is;
  // `storedWords` adds up the words that the storage of every program made has room for.
  Compiler(const QuoteTable& quotes, int32_t charset, int maxNesting, EvaluationWork& work,
           ScannedText& scanned, size_t& storedWords)
      : quotes_(quotes),
        charset_(charset),
        maxNesting_(maxNesting),
        work_(work),
        scanned_(scanned),
        storedWords_(storedWords) {}

  std::unique_ptr<ExpressionProgram> Compile(const char* text, int depth) {
    if (depth > maxNesting_) return nullptr;
    auto program = std::make_unique<ExpressionProgram>();
    words_ = &program->words;
    const char* p = text;
    bool done = false;
    while (!done && !work_.Ended() && scanned_.Reach(p)) {
      const char c = *p;
      if (inName_) {
        done = ScanName(&p, depth);
        continue;
      }
      if (c == '\0') break;
      if (IsExpressionBlank(c)) {
        ++p;
      } else if (IsExpressionDigit(c)) {
        done = AddNumber(&p);
      } else if (quotes_(c)) {
        std::string literal;
        if (ReadTextLiteral(&p, &literal, quotes_, charset_, &scanned_)) {
          if (LastIsValue()) {
            Fail();
            done = true;
          } else {
            ExpressionWord& word = NewWord();
            word.kind = ExpressionWord::LITERAL;
            word.literal.SetString(literal);
          }
        }
      } else if (int32_t op = CCompute::GetOperator(&p)) {
        ExpressionWord& word = NewWord();
        word.kind = ExpressionWord::OPERATOR;
        word.op = op;
      } else if (c == '(') {
        if (LastIsValue()) {
          Fail();
          done = true;
        } else {
          ++p;
          std::unique_ptr<ExpressionProgram> group = Nested(p, depth);
          if (group) p += group->length;
          ExpressionWord& word = NewWord();
          word.kind = ExpressionWord::GROUP;
          word.group = std::move(group);
        }
      } else if (c == ')') {
        ++p;
        break;
      } else {
        inName_ = true;
        parts_.clear();
        name_.clear();
      }
    }
    program->length = static_cast<size_t>(p - text);
    return program;
  }

 private:
  std::unique_ptr<ExpressionProgram> Nested(const char* text, int depth) {
    return Compiler(quotes_, charset_, maxNesting_, work_, scanned_, storedWords_).Compile(text, depth + 1);
  }

  // A word at the end of the program. The storage of the words is counted before it is
  // taken (kCompiledWordStorage a word), so that the work bound bounds the memory of a
  // program too; once the work has ended, the word is a scratch one and the compile
  // stops at the next character.
  ExpressionWord& NewWord() {
    std::vector<ExpressionWord>& words = *words_;
    // Filling the storage is work too, and a stop is looked for while it is done.
    if (!work_.Count(WorkWeight::kCompiledWord)) {
      scratch_ = ExpressionWord();
      return scratch_;
    }
    if (words.size() == words.capacity()) {
      const size_t grown = words.empty() ? 4 : 2 * words.capacity();
      if (!work_.Count(kCompiledWordStorage * (grown - words.size()))) {
        scratch_ = ExpressionWord();
        return scratch_;
      }
      storedWords_ += grown - words.size();
      words.reserve(grown);
    }
    return words.emplace_back();
  }

  bool LastIsValue() const { return !words_->empty() && words_->back().kind != ExpressionWord::OPERATOR; }

  void Fail() { NewWord().kind = ExpressionWord::FAIL; }

  // One character inside a name; true when the expression ends here.
  bool ScanName(const char** position, int depth) {
    const char*& p = *position;
    const char c = *p;
    if (c == '\0') {
      EndName();
      return true;
    }
    if (IsExpressionBlank(c)) {
      ++p;
      return !EndName();
    }
    if (quotes_(c)) {
      // The parts read before the quote have named their variables by then.
      if (!parts_.empty()) AddComputedName(true);
      Fail();
      return true;
    }
    if (c == '(') {
      ++p;
      std::unique_ptr<ExpressionProgram> part = Nested(p, depth);
      if (part) p += part->length;
      work_.Count(WorkWeight::kCompiledWord +
                  WorkWeight::kCompiledStorageByte * sizeof(ExpressionWord::Part));
      ++storedWords_;
      parts_.push_back({std::move(name_), std::move(part)});
      name_.clear();
      return false;
    }
    if (c == ')') {
      ++p;
      EndName();
      return true;
    }
    const char* probe = p;
    if (CCompute::GetOperator(&probe) != CCompute::OP_NONE) return !EndName();  // read next, between words
    name_.push_back(c);
    ++p;
    return false;
  }

  // False when the name would follow another value: the expression fails there.
  bool EndName() {
    inName_ = false;
    const bool followsValue = LastIsValue();
    if (parts_.empty()) {
      if (followsValue) {
        Fail();
        return false;
      }
      ExpressionWord& word = NewWord();
      word.kind = ExpressionWord::NAME;
      word.name = std::move(name_);
      return true;
    }
    AddComputedName(followsValue);
    if (followsValue) Fail();
    return !followsValue;
  }

  void AddComputedName(bool partsOnly) {
    inName_ = false;
    ExpressionWord& word = NewWord();
    word.kind = ExpressionWord::COMPUTED_NAME;
    word.parts = std::move(parts_);
    word.name = std::move(name_);
    word.partsOnly = partsOnly;
    parts_.clear();
  }

  // True when the expression fails at the literal.
  bool AddNumber(const char** position) {
    int32_t value = ReadNumberLiteral(position);
    if (!words_->empty()) {
      if (LastIsValue()) {
        Fail();
        return true;
      }
      const size_t count = words_->size();
      if (count == 1 || (*words_)[count - 2].kind == ExpressionWord::OPERATOR) {
        // An operator with no value before it is the literal's sign.
        const int32_t sign = words_->back().op;
        if (sign != CCompute::OP_SUB && sign != CCompute::OP_ADD) {
          Fail();
          return true;
        }
        if (sign == CCompute::OP_SUB) value = -value;
        words_->pop_back();
      }
    }
    ExpressionWord& word = NewWord();
    word.kind = ExpressionWord::LITERAL;
    word.literal.SetInt(value);
    return false;
  }

  const QuoteTable& quotes_;
  const int32_t charset_;
  const int maxNesting_;
  EvaluationWork& work_;
  ScannedText& scanned_;
  size_t& storedWords_;
  std::vector<ExpressionWord>* words_ = nullptr;
  ExpressionWord scratch_;
  bool inName_ = false;
  std::string name_;
  std::vector<ExpressionWord::Part> parts_;
};

}  // namespace

std::unique_ptr<ExpressionProgram> CompileExpression(const char* text, const QuoteTable& quotes,
                                                     int32_t charset, int depth, int maxNesting,
                                                     EvaluationWork& work) {
  ScannedText scanned(work, WorkWeight::kScannedTextByte, text);
  size_t storedWords = 0;
  std::unique_ptr<ExpressionProgram> program =
      Compiler(quotes, charset, maxNesting, work, scanned, storedWords).Compile(text, depth);
  if (program) scanned.Count(text + program->length);
  if (work.Ended()) return nullptr;
  if (program) program->storedWords = storedWords;
  return program;
}

bool ScannedText::Count(const char* p) {
  if (p <= counted_) return !work_.Ended();
  const uint64_t bytes = static_cast<uint64_t>(p - counted_);
  counted_ = p;
  next_ = p + kPiece;
  return work_.Count(weight_ * bytes);
}

bool ReadTextLiteral(const char** position, std::string* text, const QuoteTable& quotes, int32_t charset,
                     ScannedText* scanned) {
  const char* p = *position + 1;
  text->clear();
  while (*p) {
    if (scanned && !scanned->Reach(p)) {
      *position = p;
      return false;
    }
    const char c = *p;
    if (IsLeadByte(static_cast<unsigned char>(c), nullptr, charset)) {
      // A multibyte character is taken whole, so that none of its trailing bytes
      // passes for a quote or a backslash.
      const char* next = NextChar(p, charset);
      text->append(p, next);
      p = next;
    } else if (c == '\\') {
      if (!p[1]) break;  // nothing left to escape: the literal is unterminated
      const char* next = NextChar(p + 1, charset);
      text->append(p + 1, next);
      p = next;
    } else if (quotes(c)) {
      *position = p + 1;
      return true;
    } else {
      text->push_back(c);
      ++p;
    }
  }
  while (*p) ++p;
  *position = p;
  return false;
}

int32_t ReadNumberLiteral(const char** position) {
  const char* start = *position;
  const char* p = start;
  bool hex = false;
  for (;; ++p) {
    if (IsExpressionDigit(*p) || (hex && IsHexLetter(*p))) continue;
    if (!hex && p == start + 1 && *start == '0' && (*p == 'x' || *p == 'X')) {
      hex = true;
      continue;
    }
    break;
  }
  *position = p;
  const std::string literal(start, p);
  // Digits only, so the clamped value is at most INT32_MAX and negates safely.
  return StrToLong32(literal.c_str(), nullptr, hex ? 16 : 10);
}

}  // namespace velmora
