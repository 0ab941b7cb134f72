#include "classes/script/ccompute.h"

#include <atomic>

#include "classes/base/clong32.h"
#include "classes/string/mbstring.h"
#include "classes/string/sametext.h"

namespace velmora {
namespace {

// The levels in the order they are applied.
constexpr int32_t kLevelMasks[] = {
    CCompute::OP_MUL | CCompute::OP_DIV | CCompute::OP_MOD,
    CCompute::OP_ADD | CCompute::OP_SUB,
    CCompute::OP_LT | CCompute::OP_GT | CCompute::OP_LE | CCompute::OP_GE,
    CCompute::OP_EQ | CCompute::OP_NE,
    CCompute::OP_AND,
    CCompute::OP_OR,
};

// Wrapping 32-bit arithmetic: scripts were written against a machine that wraps.
int32_t Wrap(uint32_t value) {
  return static_cast<int32_t>(value);
}
int32_t WrappingAdd(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrappingSub(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrappingMul(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Appends a word written in place: a word built aside and copied in is stored in parts
// and read back whole, which stalls the processor on every word.
void AddValue(std::vector<CCompute::COneWord>& words, CVariant* value) {
  CCompute::COneWord& word = words.emplace_back();
  word.kind = CCompute::COneWord::VALUE;
  word.value = value;
}
void AddOperator(std::vector<CCompute::COneWord>& words, int32_t op) {
  CCompute::COneWord& word = words.emplace_back();
  word.kind = CCompute::COneWord::OPERATOR;
  word.op = op;
}

bool LastIsValue(const std::vector<CCompute::COneWord>& words) {
  return !words.empty() && words.back().kind == CCompute::COneWord::VALUE;
}

// The bytes that reading a value as a number, or testing whether it is one, scans: none
// once the answer is kept.
uint64_t NumberCost(const CVariant& value) {
  return value.NumberKnown() ? 0 : value.Text().size();
}
uint64_t NumericCost(const CVariant& value) {
  return value.NumericKnown() ? 0 : value.Text().size();
}

}  // namespace

int32_t CCompute::GetOperator(const char** position) {
  const char* p = *position;
  const char c1 = p[0];
  const char c2 = c1 ? p[1] : '\0';
  int32_t op = OP_NONE;
  int length = 2;
  if (c2 == '=') {
    if (c1 == '!') op = OP_NE;
    if (c1 == '<') op = OP_LE;
    if (c1 == '=') op = OP_EQ;
    if (c1 == '>') op = OP_GE;
  } else if (c2 == '&') {
    if (c1 == '&') op = OP_AND;
  } else if (c2 == '|') {
    if (c1 == '|') op = OP_OR;
  } else {
    length = 1;
    switch (c1) {
      case '%':
        op = OP_MOD;
        break;
      case '*':
        op = OP_MUL;
        break;
      case '+':
        op = OP_ADD;
        break;
      case '-':
        op = OP_SUB;
        break;
      case '/':
        op = OP_DIV;
        break;
      case '<':
        op = OP_LT;
        break;
      case '>':
        op = OP_GT;
        break;
      default:
        break;
    }
  }
  if (op != OP_NONE) *position = p + length;
  return op;
}

CVariant* CCompute::FindOrCreate(const std::string& name) {
  CVariant* value = Find(name);
  if (value) return value;
  // Reading is no assignment: a full store reads the name as 0 and refuses nothing.
  if (table_.size() >= kMostVariables || name.size() > kMostBytes - bytes_ || !CreatesWhenRead(name)) {
    absent_.SetInt(0);
    return &absent_;
  }
  // Made as an assignment makes it: counted beside the lookup, whose next count ends the
  // work that this one ended.
  if (work_) CountWork(WorkWeight::kStoredVariable);
  SetInt(name, 0);
  return Find(name);
}

CVariant* CCompute::NextTemporary() {
  if (temporariesUsed_ == temporaries_.size()) temporaries_.emplace_back();
  return &temporaries_[temporariesUsed_++];
}

CVariant* CCompute::NewInt(int32_t value) {
  CVariant* temporary = NextTemporary();
  temporary->SetInt(value);
  return temporary;
}

CVariant* CCompute::NewString(std::string&& value) {
  CVariant* temporary = NextTemporary();
  temporary->TakeString(std::move(value));
  temporariesHoldText_ = true;
  return temporary;
}

uint64_t CCompute::NewGeneration() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void CCompute::FollowQuotesAndCharset() {
  if (programQuotesVersion_ == quotesVersion_ && programCharset_ == charset_) return;
  programQuotesVersion_ = quotesVersion_;
  if (programQuotes_ == quoteChars_ && programCharset_ == charset_) return;
  programs_.clear();
  cachedWords_ = 0;
  programQuotes_ = quoteChars_;
  programCharset_ = charset_;
  programGeneration_ = NewGeneration();
  quotes_ = QuoteTable();
  for (char quote : quoteChars_) quotes_.isQuote[static_cast<unsigned char>(quote)] = true;
}

template <typename Evaluation>
auto CCompute::WithWork(Evaluation evaluation) {
  if (work_) return evaluation();
  ownWork_.Restart();
  WorkScope scope(*this, ownWork_);
  return evaluation();
}

const ExpressionProgram* CCompute::ProgramOf(const std::string& text) {
  FollowQuotesAndCharset();
  // Looking the text up reads it whole: counted with the program's words when it runs.
  auto found = programs_.find(text);
  if (found != programs_.end()) {
    lookupWork_ = WorkWeight::kTextByte * text.size();
    return found->second.get();
  }
  // Before it is compiled, which counts its reading as it goes.
  if (!CountWork(WorkWeight::kTextByte * text.size())) return nullptr;
  std::unique_ptr<ExpressionProgram> program =
      CompileExpression(text.c_str(), quotes_, charset_, 0, kMaxNesting, *work_);
  if (!program) return nullptr;
  if (text.size() > kLongestCachedText) {
    uncachedProgram_ = std::move(program);
    return uncachedProgram_.get();
  }
  if (programs_.size() >= kMostPrograms || cachedWords_ + program->storedWords > kMostCachedWords) {
    programs_.clear();
    cachedWords_ = 0;
  }
  cachedWords_ += program->storedWords;
  return programs_.emplace(text, std::move(program)).first->second.get();
}

bool CCompute::Run(const ExpressionProgram& program, int depth, CVariant** result) {
  if (wordLists_.size() <= static_cast<size_t>(depth)) wordLists_.resize(depth + 1);
  if (!wordLists_[depth]) wordLists_[depth] = std::make_unique<WordList>();
  WordList& words = *wordLists_[depth];
  words.clear();
  *result = nullptr;
  // Every word run, counted at once with the lookup of the program; ended work gives no
  // result, and no scanning either.
  const uint64_t lookup = lookupWork_;
  lookupWork_ = 0;
  if (!CountWork(WorkWeight::kRunWord * program.words.size() + lookup)) return true;
  for (const ExpressionWord& word : program.words) {
    switch (word.kind) {
      case ExpressionWord::LITERAL:
        // Never changed: operations make new values.
        AddValue(words, const_cast<CVariant*>(&word.literal));
        break;
      case ExpressionWord::OPERATOR:
        AddOperator(words, word.op);
        break;
      case ExpressionWord::NAME:
        if (!word.found || word.foundVersion != LayoutVersion()) {
          if (!CountWork(WorkWeight::kNameLookup + WorkWeight::kTextByte * word.name.size())) return true;
          word.found = FindOrCreate(word.name);
          word.foundVersion = LayoutVersion();
        }
        AddValue(words, word.found);
        break;
      case ExpressionWord::COMPUTED_NAME: {
        std::string name;
        for (const ExpressionWord::Part& part : word.parts) {
          if (!CountWork(WorkWeight::kTextByte * part.text.size())) return true;
          name += part.text;
          CVariant* value = nullptr;
          if (!part.part || !Run(*part.part, depth + 1, &value) || !value) return WorkEnded();
          const std::string& text = value->Text();
          if (RefuseLongText(name.size() + text.size())) return false;
          if (!CountWork(WorkWeight::kTextByte * text.size())) return true;
          name += text;
        }
        if (word.partsOnly) return true;
        name += word.name;
        // Copied, then read to be looked up.
        if (!CountWork(WorkWeight::kNameLookup + WorkWeight::kTextByte * (word.name.size() + name.size())))
          return true;
        AddValue(words, FindOrCreate(name));
        break;
      }
      case ExpressionWord::GROUP: {
        CVariant* value = nullptr;
        if (word.group && !Run(*word.group, depth + 1, &value)) return false;
        if (WorkEnded()) return true;
        AddValue(words, value);
        break;
      }
      case ExpressionWord::FAIL:
        return true;
    }
  }
  *result = Reduce(words);
  return true;
}

std::string CCompute::EvaluateText(const std::string& text) {
  return WithWork([&] {
    const char* position = text.c_str();
    return TakeText(EvaluateAt(text, &position));
  });
}

std::string CCompute::EvaluateText(const std::string& text, size_t from, HeldExpression& held) {
  return WithWork([&] {
    FollowQuotesAndCharset();
    const char* start = text.c_str() + from;
    const size_t length = text.size() - from;
    if (!held.program || held.generation != programGeneration_ ||
        held.text.compare(0, std::string::npos, start, length) != 0) {
      held.program.reset();
      held.text.clear();
      // Compared with the held text before it is compiled, which counts its reading as it
      // goes.
      if (!CountWork(WorkWeight::kTextByte * length)) return TakeText(nullptr);
      std::unique_ptr<ExpressionProgram> program =
          CompileExpression(start, quotes_, charset_, 0, kMaxNesting, *work_);
      if (!program) return TakeText(nullptr);
      if (length > kLongestCachedText) {
        // A long program is not kept with the block: it is freed after this use.
        uncachedProgram_ = std::move(program);
        return TakeText(EvaluateProgram(*uncachedProgram_, &start));
      }
      held.program = std::move(program);
      held.text.assign(start, length);
      held.generation = programGeneration_;
    } else {
      // Compared with the held text: counted with the program's words when it runs.
      lookupWork_ = WorkWeight::kTextByte * length;
    }
    return TakeText(EvaluateProgram(*held.program, &start));
  });
}

std::string CCompute::TakeText(const CVariant* result) {
  // Copying a text out reads it, and whatever takes it keeps a copy; a number is written
  // anew.
  if (result && result->IsString() && !CountWork(2 * WorkWeight::kTextByte * result->Text().size()))
    result = nullptr;
  // A number is written once, rather than kept in the value and copied from there.
  std::string answer = !result              ? std::string()
                       : result->IsString() ? result->ToString()
                                            : velmora::ToString(result->ToInt());
  FreeTemporaries();
  // The words of a long expression are as many as its bytes: none stays after its use.
  uncachedProgram_.reset();
  return answer;
}

void CCompute::FreeTemporaries() {
  // Numbers are kept for the next evaluation to reuse; texts, which may be long, are
  // freed with them.
  if (temporariesHoldText_ || temporaries_.size() > kMostKeptTemporaries) {
    temporaries_.clear();
    temporariesHoldText_ = false;
  }
  temporariesUsed_ = 0;
  temporaryTextSize_ = 0;
}

CVariant* CCompute::Evaluate(const char** position) {
  return WithWork([&] { return EvaluateAt(*position, position); });
}

CVariant* CCompute::EvaluateAt(const std::string& text, const char** position) {
  const ExpressionProgram* program = ProgramOf(text);
  return program ? EvaluateProgram(*program, position) : nullptr;
}

CVariant* CCompute::EvaluateProgram(const ExpressionProgram& program, const char** position) {
  const size_t textSize = temporaryTextSize_;
  CVariant* result = nullptr;
  if (Run(program, 0, &result)) {
    *position += program.length;
    return result;
  }
  if (WorkEnded()) return nullptr;
  // What the failed part's value would have made of the rest of the text is
  // decided by scanning it; what ran so far only named variables, which the scan
  // names again in the same order.
  temporaryTextSize_ = textSize;
  return EvaluateNested(position, 0);
}

CVariant* CCompute::EvaluateNested(const char** position, int depth) {
  if (depth > kMaxNesting) return nullptr;
  WordList words;
  const char* p = *position;
  std::string name;
  bool inName = false;
  bool failed = false;

  // Ends the name being collected; false when it would follow another value, or when
  // the work ended before it was looked up.
  auto endName = [&]() {
    inName = false;
    if (LastIsValue(words) || !CountWork(WorkWeight::kNameLookup)) return false;
    AddValue(words, FindOrCreate(name));
    return true;
  };

  // Phase 1: cut the text into words.
  while (!failed) {
    const char c = *p;
    // A byte of a name, or any other.
    if (!CountWork(inName ? WorkWeight::kScannedNameByte : WorkWeight::kScannedByte)) {
      failed = true;
      break;
    }
    if (inName) {
      if (c == '\0') {
        failed = !endName();
        break;
      }
      if (IsExpressionBlank(c)) {
        ++p;
        failed = !endName();
      } else if (IsQuote(c)) {
        failed = true;
      } else if (c == '(') {
        ++p;
        CVariant* part = EvaluateNested(&p, depth + 1);
        if (part && !RefuseLongText(name.size() + part->Text().size()) &&
            CountWork(WorkWeight::kTextByte * part->Text().size())) {
          name += part->Text();
        } else {
          failed = true;
        }
      } else if (c == ')') {
        ++p;
        failed = !endName();
        break;
      } else {
        const char* probe = p;
        if (GetOperator(&probe) != OP_NONE) {
          failed = !endName();  // the operator is read next, between words
        } else {
          name.push_back(c);
          ++p;
        }
      }
      continue;
    }

    if (c == '\0') break;
    if (IsExpressionBlank(c)) {
      ++p;
    } else if (IsExpressionDigit(c)) {
      const int32_t value = ReadNumberLiteral(&p);
      bool negate = false;
      if (!words.empty()) {
        if (LastIsValue(words)) {
          failed = true;
          break;
        }
        const size_t count = words.size();
        if (count == 1 || words[count - 2].kind == COneWord::OPERATOR) {
          // An operator with no value before it is the literal's sign.
          const int32_t sign = words.back().op;
          if (sign != OP_SUB && sign != OP_ADD) {
            failed = true;
            break;
          }
          negate = (sign == OP_SUB);
          words.pop_back();
        }
      }
      AddValue(words, NewInt(negate ? -value : value));
    } else if (IsQuote(c)) {
      std::string text;
      ScannedText scanned(*work_, WorkWeight::kScannedNameByte, p);
      if (ReadTextLiteral(&p, &text, quotes_, charset_, &scanned)) {
        if (LastIsValue(words) || !scanned.Count(p)) {
          failed = true;
        } else {
          AddValue(words, NewString(std::move(text)));
        }
      }
    } else if (int32_t op = GetOperator(&p)) {
      AddOperator(words, op);
    } else if (c == '(') {
      if (LastIsValue(words)) {
        failed = true;
      } else {
        ++p;
        AddValue(words, EvaluateNested(&p, depth + 1));
        failed = WorkEnded();
      }
    } else if (c == ')') {
      ++p;
      break;
    } else {
      inName = true;
      name.clear();
    }
  }
  *position = p;
  if (failed) return nullptr;
  return Reduce(words);
}

CVariant* CCompute::Reduce(WordList& words) {
  if (words.empty()) return nullptr;
  // Most expressions are one value or one operation, which need no passes.
  if (words.size() == 1) return words[0].kind == COneWord::VALUE ? words[0].value : nullptr;
  if (words.size() == 3 && words[0].kind == COneWord::VALUE && words[1].kind == COneWord::OPERATOR &&
      words[2].kind == COneWord::VALUE) {
    if (!words[0].value || !words[2].value) return nullptr;
    return Apply(words[1].op, *words[0].value, *words[2].value);
  }
  int32_t present = OP_NONE;
  for (const COneWord& word : words) {
    if (word.kind == COneWord::VALUE && !word.value) return nullptr;
    if (word.kind == COneWord::OPERATOR) present |= word.op;
  }
  for (int32_t mask : kLevelMasks) {
    // A level none of whose operators is there would keep every word as it is.
    if (!(present & mask)) continue;
    // Left to right within a level, so operators of one level associate to the left.
    size_t kept = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      const COneWord& word = words[i];
      if (word.kind != COneWord::OPERATOR || !(word.op & mask)) {
        words[kept++] = word;
        continue;
      }
      if (kept == 0 || words[kept - 1].kind != COneWord::VALUE || i + 1 >= words.size() ||
          words[i + 1].kind != COneWord::VALUE) {
        return nullptr;
      }
      CVariant* result = Apply(word.op, *words[kept - 1].value, *words[i + 1].value);
      if (!result) return nullptr;
      words[kept - 1].value = result;
      ++i;
    }
    words.resize(kept);
  }
  const COneWord& first = words.front();
  return first.kind == COneWord::VALUE ? first.value : nullptr;
}

CVariant* CCompute::Apply(int32_t op, const CVariant& left, const CVariant& right) {
  // What each operation reads is counted before it is read (the operator's word was
  // counted when it ran); a number is scanned from a text once and then kept in the value.
  const auto countNumbers = [&] {
    const uint64_t scanned = NumberCost(left) + NumberCost(right);
    return scanned == 0 || CountWork(WorkWeight::kNumberByte * scanned);
  };
  if (op != OP_ADD && op != OP_EQ && op != OP_NE && !countNumbers()) return nullptr;
  switch (op) {
    case OP_MUL:
      return NewInt(WrappingMul(left.ToInt(), right.ToInt()));
    case OP_DIV:
    case OP_MOD: {
      const int32_t l = left.ToInt();
      const int32_t r = right.ToInt();
      if (r == 0) return nullptr;
      if (r == -1) return NewInt(op == OP_DIV ? WrappingSub(0, l) : 0);  // INT32_MIN / -1 would trap
      return NewInt(op == OP_DIV ? l / r : l % r);
    }
    case OP_ADD: {
      const uint64_t scanned = NumericCost(left) + NumericCost(right);
      if (scanned != 0 && !CountWork(WorkWeight::kNumberByte * scanned)) return nullptr;
      if (left.IsNumeric() && right.IsNumeric()) {
        if (!countNumbers()) return nullptr;
        return NewInt(WrappingAdd(left.ToInt(), right.ToInt()));
      }
      const std::string& leftText = left.Text();
      const std::string& rightText = right.Text();
      const size_t size = leftText.size() + rightText.size();
      if (RefuseLongText(size)) return nullptr;
      if (temporaryTextSize_ + size > kMaxTemporaryTextSize) {
        textLimitReached_ = true;
        return nullptr;
      }
      if (!CountWork(WorkWeight::kTextByte * size)) return nullptr;
      temporaryTextSize_ += size;
      std::string joined;
      joined.reserve(size);
      joined.append(leftText).append(rightText);
      return NewString(std::move(joined));
    }
    case OP_SUB:
      return NewInt(WrappingSub(left.ToInt(), right.ToInt()));
    case OP_LT:
      return NewInt(left.ToInt() < right.ToInt());
    case OP_GT:
      return NewInt(left.ToInt() > right.ToInt());
    case OP_LE:
      return NewInt(left.ToInt() <= right.ToInt());
    case OP_GE:
      return NewInt(left.ToInt() >= right.ToInt());
    case OP_EQ:
    case OP_NE: {
      bool equal;
      if (left.IsString() || right.IsString()) {
        // In place: texts of different lengths differ without a byte read.
        const std::string& leftText = left.Text();
        const std::string& rightText = right.Text();
        const bool sameSize = leftText.size() == rightText.size();
        if (sameSize && !CountWork(WorkWeight::kTextByte * leftText.size())) return nullptr;
        equal = sameSize && SameText(leftText, rightText);
      } else {
        if (!countNumbers()) return nullptr;
        equal = left.ToInt() == right.ToInt();
      }
      return NewInt(equal == (op == OP_EQ));
    }
    case OP_AND:
      return NewInt(left.ToInt() != 0 && right.ToInt() != 0);
    case OP_OR:
      return NewInt(left.ToInt() != 0 || right.ToInt() != 0);
    default:
      return nullptr;
  }
}

}  // namespace velmora
