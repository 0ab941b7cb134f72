#include "engine/compiler/cscriptparser.h"

#include <algorithm>
#include <cstring>

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool StartsWith(const char* text, const std::string& marker) {
  // The first two bytes rule out nearly every position (a marker of one byte ends in
  // its zero, which the text's second byte is not where the first matched).
  return !marker.empty() && text[0] == marker[0] && (marker.size() == 1 || text[1] == marker[1]) &&
         std::strncmp(text, marker.c_str(), marker.size()) == 0;
}

// Byte order of the keys, as std::string compares them; most keys differ in their
// first byte.
bool KeyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0])
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A lead byte of a two-byte character in each charset kind, to learn its trailing bytes.
unsigned char TwoByteLead(int32_t charsetKind) {
  switch (charsetKind) {
    case CHARSET_SHIFT_JIS:
      return 0x81;
    case CHARSET_EUC_JP:
      return 0xA1;
    case CHARSET_UTF8:
      return 0xC2;
    default:
      return 0;
  }
}

}  // namespace

const std::string_view CScriptParser::kBareWordKeys[kPlainParams] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};

CScriptParser::CScriptParser() = default;

void CScriptParser::Init(const char* text, int32_t charsetKind) {
  textStart_ = position_ = text;
  textEnd_ = text ? text + std::strlen(text) : nullptr;
  lineNumber_ = 1;
  lineStartCount_ = 1;
  charsetKind_ = charsetKind;
  BuildByteTables();
}

void CScriptParser::BuildByteTables() {
  // The character lengths exactly as CharLength measures them.
  const unsigned char lead = TwoByteLead(charsetKind_);
  for (int b = 0; b < 256; ++b) {
    int trail = 0;
    trailCounts_[b] =
        IsLeadByte(static_cast<unsigned char>(b), &trail, charsetKind_) ? static_cast<uint8_t>(trail) : 0;
    const char pair[3] = {static_cast<char>(lead), static_cast<char>(b), '\0'};
    isTrailByte_[b] = lead != 0 && b != 0 && CharLength(pair, charsetKind_) == 2;
  }

  std::memset(byteKinds_, 0, sizeof byteKinds_);
  auto mark = [this](char c, uint8_t kind) { byteKinds_[static_cast<unsigned char>(c)] |= kind; };
  mark('\0', kEndsText);
  mark('\n', kEndsText);
  mark(escapeChar_, kEndsText);
  for (char c : {'\t', '\r'}) mark(c, kMaySkip | kEndsText);
  for (const std::string& marker : lineCommentMarkers_) {
    if (!marker.empty()) mark(marker[0], kMaySkip | kEndsText);
  }
  for (const auto& markers : blockCommentMarkers_) {
    if (!markers.first.empty()) mark(markers.first[0], kMaySkip | kEndsText);
  }
  for (char c : atChars_) mark(c, kEndsText | kAtChar);
  std::memset(closeChars_, ']', sizeof closeChars_);
  for (const auto& [opening, closing] : tagChars_) {
    mark(opening, kEndsText | kTagOpen);
    closeChars_[static_cast<unsigned char>(opening)] = closing;
  }
  for (int b = 0; b < 256; ++b) {
    textSteps_[b] = (byteKinds_[b] & kEndsText) ? kStop : StepOf(static_cast<unsigned char>(b));
  }
  wholePairs_.clear();
  if (lead != 0) {
    uint8_t steppedLeads[256];
    for (int b = 0; b < 256; ++b) steppedLeads[b] = textSteps_[b] == kTwoBytes;
    wholePairs_.assign(size_t{1} << 16, 0);
    for (int trail = 0; trail < 256; ++trail) {
      if (isTrailByte_[trail])
        std::memcpy(&wholePairs_[static_cast<size_t>(trail) << 8], steppedLeads, sizeof steppedLeads);
    }
  }

  ByteSet rawStops;
  rawStops.Add('\0');
  rawStops.Add(static_cast<unsigned char>(escapeChar_));
  ByteSet textStops = rawStops;
  for (int b = 0; b < 256; ++b) {
    if (byteKinds_[b] & kMaySkip) textStops.Add(static_cast<unsigned char>(b));
  }
  auto make = [this](const ByteSet& stops, const char* delimiters) {
    Delimiters made;
    made.ends.Add(delimiters);
    ByteSet allStops = stops;
    allStops.Add(delimiters);
    for (int b = 0; b < 256; ++b) {
      made.steps[b] = allStops.Has(static_cast<char>(b)) ? kStop : StepOf(static_cast<unsigned char>(b));
    }
    made.stopsAtLineBytes = allStops.Has('\n') && allStops.Has('\t') && allStops.Has('\r');
    for (int b = 0; b < 256; ++b)
      made.plain[b] = made.steps[b] == kOneByte && b != '\n' && b != '\t' && b != '\r';
    return made;
  };
  tagNameEnds_ = make(textStops, " \n]");
  wordEnds_ = make(textStops, " \n=]");
  quotedValueEnds_ = make(rawStops, "\"");
  lineTagNameEnds_ = make(textStops, " \n");
  argumentEnds_ = make(rawStops, ",\r\n");
}

CScriptParser::Step CScriptParser::StepOf(unsigned char lead) const {
  switch (trailCounts_[lead]) {
    case 0:
      return kOneByte;
    case 1:
      return kTwoBytes;
    default:
      return kCharacter;
  }
}

void CScriptParser::Parse() {
  if (position_) RunMainLoop();
}

const char* CScriptParser::StretchEnd(const Delimiters& delimiters, const char* const start, int32_t& line,
                                      int32_t& lineStart) const {
  const Step* const steps = delimiters.steps;
  // Names, words and values are nearly all single bytes: those first, in a loop of
  // their own.
  const char* p = start;
  while (delimiters.plain[static_cast<unsigned char>(*p)]) ++p;
  if (delimiters.stopsAtLineBytes) {
    for (;;) {
      const Step step = steps[static_cast<unsigned char>(*p)];
      if (__builtin_expect(step == kOneByte, true)) {
        ++p;
      } else if (step == kStop) {
        break;
      } else {
        p = StepOver(p, step);
      }
    }
    if (p != start) lineStart = 0;
    return p;
  }
  // The counters in locals: stores through references in the loop would be kept.
  int32_t lines = line;
  int32_t newlines = p != start ? 0 : lineStart;
  for (Step step; (step = steps[static_cast<unsigned char>(*p)]) != kStop;) {
    const char c = *p;
    if (c == '\n') {
      ++lines;
      ++newlines;
    } else if (c != '\t' && c != '\r') {
      newlines = 0;
    }
    p = StepOver(p, step);
  }
  line = lines;
  lineStart = newlines;
  return p;
}

void CScriptParser::TakeStretch(const Delimiters& delimiters, ReadText& out) {
  const char* const start = position_;
  position_ = StretchEnd(delimiters, start, lineNumber_, lineStartCount_);
  out.Extend(start, position_);
}

bool CScriptParser::StartsComment(const char* at) const {
  for (const std::string& marker : lineCommentMarkers_) {
    if (StartsWith(at, marker)) return true;
  }
  for (const auto& markers : blockCommentMarkers_) {
    if (StartsWith(at, markers.first)) return true;
  }
  return false;
}

bool CScriptParser::ScanPlainTag(char open, char close) {
  const char* p = position_;
  int32_t line = lineNumber_;
  int32_t lineStart = lineStartCount_;
  auto kindOf = [this](const char* at) { return byteKinds_[static_cast<unsigned char>(*at)]; };
  // Skip(true, newlines), up to the first byte it would not skip; false at a comment.
  auto skip = [&](bool newlines) __attribute__((always_inline)) {
    for (;; ++p) {
      const char c = *p;
      if (c == ' ') {
        lineStart = 0;
      } else if (c == '\n' && newlines) {
        ++line;
        ++lineStart;
      } else if (c != '\t' && c != '\r') {
        return !(kindOf(p) & kMaySkip) || !StartsComment(p);
      }
    }
  };
  // ReadTextUntil with delimiters that stop at every line byte; false where a tab, a
  // carriage return or a comment would end it, or at an escape or the end.
  auto read = [&](const Delimiters& delimiters, std::string_view& out) {
    const char* const start = p;
    for (;;) {
      // Names, keys and values are nearly all single bytes that stop nothing: those
      // first, here, and the rest of the stretch by characters. StretchEnd begins with
      // the same loop, but calling it for every name, key and value costs more than the
      // loop itself, and most need nothing after it.
      const char* const stretch = p;
      while (delimiters.plain[static_cast<unsigned char>(*p)]) ++p;
      if (delimiters.steps[static_cast<unsigned char>(*p)] != kStop)
        p = StretchEnd(delimiters, p, line, lineStart);
      if (p != stretch) lineStart = 0;
      const char c = *p;
      if ((kindOf(p) & kMaySkip) && (c == '\t' || c == '\r' || StartsComment(p))) return false;
      if (c && delimiters.ends.Has(c)) {
        out = std::string_view(start, static_cast<size_t>(p - start));
        return true;
      }
      if (!c || c == escapeChar_ || c == '\n') return false;
      // A byte that begins no comment here, taken as any other character.
      p += CharLengthAt(p);
      lineStart = 0;
    }
  };
  // Steps over the delimiter at `p`, which is neither a newline, a tab nor a carriage
  // return.
  auto stepOverDelimiter = [&] {
    ++p;
    lineStart = 0;
  };
  std::string_view name;
  ParamView* const params = plainParams_;
  size_t count = 0;
  auto keepBareWord = [&](int32_t index) {
    ParamView& entry = params[count++];
    entry.value = entry.key;
    entry.key = kBareWordKeys[index];
  };
  auto report = [&](bool always) {
    position_ = p;
    lineNumber_ = line;
    lineStartCount_ = lineStart;
    if (always || !name.empty()) ReportTag(open, close, name, params, count);
    return true;
  };

  if (!skip(false) || !read(tagNameEnds_, name)) return false;
  if (*p == ']') {
    stepOverDelimiter();
    return report(false);
  }
  if (!skip(true)) return false;
  int32_t bareWords = 0;
  while (*p) {
    // A longer tag is read the careful way.
    if (count == kPlainParams) return false;
    const char* before = p;
    auto& [word, value] = params[count];
    value = {};
    if (!read(wordEnds_, word)) return false;
    if (*p == ']') {
      if (!word.empty()) keepBareWord(bareWords);
      stepOverDelimiter();
      return report(true);
    }
    if (*p != '=' && !skip(true)) return false;
    if (*p == '=') {
      stepOverDelimiter();
      if (!skip(true)) return false;
      if (*p == '"') {
        stepOverDelimiter();
        const char* const quoted = p;
        p = StretchEnd(quotedValueEnds_, p, line, lineStart);
        if (*p != '"') return false;
        value = std::string_view(quoted, static_cast<size_t>(p - quoted));
        stepOverDelimiter();
      } else {
        if (!read(tagNameEnds_, value)) return false;
        if (*p == ']') {
          if (!word.empty()) ++count;
          stepOverDelimiter();
          return report(true);
        }
      }
      if (!word.empty()) ++count;
      if (!skip(true)) return false;
    } else if (!word.empty()) {
      keepBareWord(bareWords++);
    } else if (p == before) {
      return false;
    }
  }
  return false;
}

void CScriptParser::RunMainLoop() {
  while (*position_) {
    Skip(false, false);
    char c = *position_;
    if (!c) break;
    const uint8_t kind = byteKinds_[static_cast<unsigned char>(c)];
    if (kind & kAtChar) {
      OnAtChar(c);
      Advance();
    } else if (kind & kTagOpen) {
      tagLine_ = lineNumber_;
      Advance();
      ScanTag(c);
    } else if (c == '\n') {
      if (lineStartCount_) OnBlankLine();
      Advance();
    } else if (c == escapeChar_) {
      ScanText();
    } else if (lineStartCount_ && lineHeadChars_.count(c)) {
      tagLine_ = lineNumber_;
      Advance();
      ScanLineTag(c);
    } else if (lineStartCount_ && letterLineTags_ && (IsAsciiLetter(c) || c == '&')) {
      tagLine_ = lineNumber_;
      ScanLineTag(0);
    } else {
      ScanText();
    }
  }
}

bool CScriptParser::SkipLineComment() {
  for (const std::string& marker : lineCommentMarkers_) {
    if (!StartsWith(position_, marker)) continue;
    // The rest of the line is invisible: it neither ends the line nor counts as text.
    // No charset kind has the newline as a trailing byte, so a byte search finds
    // the same newline as a walk by characters.
    const void* newline = std::memchr(position_, '\n', static_cast<size_t>(textEnd_ - position_));
    position_ = newline ? static_cast<const char*>(newline) : textEnd_;
    return true;
  }
  return false;
}

bool CScriptParser::SkipBlockComment() {
  for (const auto& [opening, closing] : blockCommentMarkers_) {
    if (!StartsWith(position_, opening)) continue;
    position_ += opening.size();
    while (*position_) {
      if (StartsWith(position_, closing)) {
        position_ += closing.size();
        break;
      }
      if (*position_ == '\n') {
        ++lineNumber_;
        ++lineStartCount_;
      }
      position_ += CharLengthAt(position_);
    }
    return true;
  }
  return false;
}

bool CScriptParser::SkipComment(bool skipSpaces, bool skipNewlines) {
  bool skipped = false;
  for (;;) {
    char c = *position_;
    if (c == '\t' || c == '\r') {
      ++position_;
    } else if ((c == ' ' && skipSpaces) || (c == '\n' && skipNewlines)) {
      Advance();
    } else if (!c || !(byteKinds_[static_cast<unsigned char>(c)] & kMaySkip) ||
               !(SkipLineComment() || SkipBlockComment())) {
      return skipped;
    }
    skipped = true;
  }
}

void CScriptParser::ReadUntil(const Delimiters& delimiters, ReadText& out) {
  out.Start(position_);
  for (;;) {
    TakeStretch(delimiters, out);
    const char c = *position_;
    if (!c || delimiters.ends.Has(c)) return;
    // The escape character: the next character is taken whatever it is.
    out.Detach();
    Advance();
    if (!*position_) return;
    TakeChar(out);
  }
}

void CScriptParser::ReadTextUntil(const Delimiters& delimiters, ReadText& out) {
  out.Start(position_);
  for (;;) {
    TakeStretch(delimiters, out);
    if (Skip(false, false)) return;
    const char c = *position_;
    if (!c || delimiters.ends.Has(c)) return;
    if (c == escapeChar_) {
      out.Detach();
      Advance();
      if (!*position_) return;
    }
    TakeChar(out);
  }
}

void CScriptParser::ScanTag(char open) {
  const char close = closeChars_[static_cast<unsigned char>(open)];
  if (ScanPlainTag(open, close)) return;
  Skip(true, false);
  ReadTextUntil(tagNameEnds_, tagName_);
  const ReadText& name = tagName_;
  tagParamCount_ = 0;
  if (*position_ == ']') {
    Advance();
    if (!name.empty()) ReportReadTag(open, close, name);
    return;
  }
  Skip(true, true);
  int32_t bareWords = 0;
  while (*position_) {
    const char* before = position_;
    auto& [word, value] = NextTagParam();
    ReadTextUntil(wordEnds_, word);
    if (*position_ == ']') {
      if (!word.empty()) KeepBareWord(bareWords);
      Advance();
      ReportReadTag(open, close, name);
      return;
    }
    if (*position_ != '=') Skip(true, true);
    if (*position_ == '=') {
      Advance();
      Skip(true, true);
      if (*position_ == '"') {
        Advance();
        ReadUntil(quotedValueEnds_, value);
        if (*position_ == '"') Advance();
      } else {
        ReadTextUntil(tagNameEnds_, value);
        if (*position_ == ']') {
          if (!word.empty()) ++tagParamCount_;
          Advance();
          ReportReadTag(open, close, name);
          return;
        }
      }
      if (!word.empty()) ++tagParamCount_;
      Skip(true, true);
    } else if (!word.empty()) {
      KeepBareWord(bareWords++);
    } else if (position_ == before) {
      Advance();  // cannot happen with the delimiters above; never loop in place
    }
  }
  // A tag still open at the end of the text produces nothing.
}

CScriptParser::TagParam& CScriptParser::NextTagParam() {
  if (tagParamCount_ == tagParams_.size()) tagParams_.emplace_back();
  TagParam& entry = tagParams_[tagParamCount_];
  // A value that is never read is empty.
  entry.value.Start(position_);
  return entry;
}

void CScriptParser::KeepBareWord(int32_t index) {
  auto& [key, value] = tagParams_[tagParamCount_++];
  std::swap(value, key);
  key.Set(std::to_string(index));
}

void CScriptParser::ReportReadTag(char open, char close, const ReadText& name) {
  const size_t count = tagParamCount_;
  tagParamCount_ = 0;
  if (readParamViews_.size() < count) readParamViews_.resize(count);
  for (size_t i = 0; i < count; ++i)
    readParamViews_[i] = {tagParams_[i].key.View(), tagParams_[i].value.View()};
  ReportTag(open, close, name.View(), readParamViews_.data(), count);
}

void CScriptParser::ReportTag(char open, char close, std::string_view name, ParamView* entries,
                              size_t count) {
  // The entries in key order, equal keys in the order written: each one is then
  // appended to the parameters, and of equal keys the last written is kept, as if each
  // had replaced the one before. A tag rarely has more than a few parameters, sorted in
  // place; a long one is sorted in n log n.
  auto keyLess = [](const ParamView& a, const ParamView& b) { return KeyLess(a.key, b.key); };
  if (count <= kShortTag) {
    for (size_t i = 1; i < count; ++i) {
      const ParamView entry = entries[i];
      size_t at = i;
      for (; at > 0 && keyLess(entry, entries[at - 1]); --at) entries[at] = entries[at - 1];
      entries[at] = entry;
    }
  } else {
    std::stable_sort(entries, entries + count, keyLess);
  }

  // Sized once (a repeated key, rare, leaves room unused): a compiled scenario keeps
  // every block's parameters. The kept entries come in key order, so each goes last,
  // its strings built once from what was read. Sorted, a key is followed by an equal
  // one unless it is less than the next.
  Params params;
  ReserveParams(name, params, count);
  for (size_t i = 0; i < count; ++i) {
    if (i + 1 < count && !keyLess(entries[i], entries[i + 1])) continue;
    params.AppendInOrder(entries[i].key, entries[i].value);
  }
  OnTag(open, close, name, params);
}

void CScriptParser::ScanLineTag(char head) {
  Skip(true, false);
  ReadText read;
  ReadTextUntil(lineTagNameEnds_, read);
  const std::string name(read.View());
  if (*position_ == '\n' || !*position_) {
    Advance();
    if (!name.empty()) OnLineTag(head, name, {});
    return;
  }
  Skip(true, false);
  std::vector<std::string> args;
  for (;;) {
    ReadUntil(argumentEnds_, read);
    args.emplace_back(read.View());
    if (*position_ == ',') {
      Advance();
      continue;
    }
    Advance();  // the carriage return or the newline; nothing at the end of the text
    if (!name.empty()) OnLineTag(head, name, args);
    return;
  }
}

void CScriptParser::ScanText() {
  if (lineStartCount_) OnLineHead();
  // A view of the script until skipped bytes or an escape character split the run.
  ReadText run;
  run.Start(position_);
  auto split = [&run, this] {
    if (run.empty()) {
      run.Start(position_);
    } else {
      run.Detach();
    }
  };
  size_t lastCharStart = 0;  // in `run`
  for (;;) {
    // A stretch of characters that end nothing, at once.
    const char* const stretch = position_;
    const char* lastChar = nullptr;
    const char* const p = WalkTextStretch(stretch, lastChar);
    position_ = p;
    if (lastChar) {
      lineStartCount_ = 0;
      run.Extend(stretch, p);
      lastCharStart = run.View().size() - static_cast<size_t>(p - lastChar);
    }
    if (Skip(false, false)) {
      split();
      continue;
    }
    char c = *position_;
    if (!c || (byteKinds_[static_cast<unsigned char>(c)] & (kAtChar | kTagOpen))) {
      OnText(run.View());
      return;
    }
    if (c == '\n') {
      const std::string lastCharacter(run.View().substr(lastCharStart));
      OnText(run.View());
      OnLineEnd(lastCharacter);
      Advance();
      return;
    }
    if (c == escapeChar_) {
      Advance();
      split();
      if (!*position_) continue;
    }
    lastCharStart = run.View().size();
    const char* const character = position_;
    Advance();
    run.Extend(character, position_);
  }
}

}  // namespace velmora
