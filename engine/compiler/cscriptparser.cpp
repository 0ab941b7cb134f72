#include "engine/compiler/cscriptparser.h"

#include <cstring>

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool StartsWith(const char* text, const std::string& marker) {
  // The first byte alone rules out nearly every position.
  return !marker.empty() && *text == marker[0] && std::strncmp(text, marker.c_str(), marker.size()) == 0;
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
  for (char c : atChars_) mark(c, kEndsText);
  for (const auto& tag : tagChars_) mark(tag.first, kEndsText);

  rawStops_ = ByteSet();
  rawStops_.Add('\0');
  rawStops_.Add(static_cast<unsigned char>(escapeChar_));
  textStops_ = rawStops_;
  for (int b = 0; b < 256; ++b) {
    if (byteKinds_[b] & kMaySkip) textStops_.Add(static_cast<unsigned char>(b));
  }
}

void CScriptParser::Parse() {
  if (position_) RunMainLoop();
}

void CScriptParser::Advance() {
  char c = *position_;
  if (!c) return;
  if (c == '\n') {
    ++lineNumber_;
    ++lineStartCount_;
  } else if (c != '\t' && c != '\r') {
    lineStartCount_ = 0;
  }
  position_ += CharLengthAt(position_);
}

void CScriptParser::TakeChar(std::string& out) {
  const char* start = position_;
  Advance();
  out.append(start, position_);
}

void CScriptParser::TakeStretch(const ByteSet& stops, std::string& out) {
  const char* start = position_;
  for (char c; !stops.Has(c = *position_); position_ += CharLengthAt(position_)) {
    if (c == '\n') {
      ++lineNumber_;
      ++lineStartCount_;
    } else if (c != '\t' && c != '\r') {
      lineStartCount_ = 0;
    }
  }
  out.append(start, position_);
}

void CScriptParser::RunMainLoop() {
  while (*position_) {
    Skip(false, false);
    char c = *position_;
    if (!c) break;
    if (atChars_.count(c)) {
      OnAtChar(c);
      Advance();
    } else if (tagChars_.count(c)) {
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

void CScriptParser::ReadUntil(const char* delimiters, std::string& out) {
  ByteSet stops = rawStops_;
  stops.Add(delimiters);
  for (;;) {
    TakeStretch(stops, out);
    const char c = *position_;
    if (!c || std::strchr(delimiters, c)) return;
    // The escape character: the next character is taken whatever it is.
    Advance();
    if (!*position_) return;
    TakeChar(out);
  }
}

void CScriptParser::ReadTextUntil(const char* delimiters, std::string& out) {
  ByteSet stops = textStops_;
  stops.Add(delimiters);
  for (;;) {
    TakeStretch(stops, out);
    if (Skip(false, false)) return;
    const char c = *position_;
    if (!c || std::strchr(delimiters, c)) return;
    if (c == escapeChar_) {
      Advance();
      if (!*position_) return;
    }
    TakeChar(out);
  }
}

void CScriptParser::ScanTag(char open) {
  auto found = tagChars_.find(open);
  char close = found != tagChars_.end() ? found->second : ']';
  Skip(true, false);
  std::string name;
  ReadTextUntil(" \n]", name);
  Params params;
  if (*position_ == ']') {
    Advance();
    if (!name.empty()) OnTag(open, close, name, params);
    return;
  }
  Skip(true, true);
  int32_t bareWords = 0;
  while (*position_) {
    const char* before = position_;
    std::string word;
    ReadTextUntil(" \n=]", word);
    if (*position_ == ']') {
      if (!word.empty()) params[std::to_string(bareWords)] = std::move(word);
      Advance();
      OnTag(open, close, name, params);
      return;
    }
    if (*position_ != '=') Skip(true, true);
    if (*position_ == '=') {
      Advance();
      Skip(true, true);
      std::string value;
      if (*position_ == '"') {
        Advance();
        ReadUntil("\"", value);
        if (*position_ == '"') Advance();
      } else {
        ReadTextUntil(" \n]", value);
        if (*position_ == ']') {
          if (!word.empty()) params[std::move(word)] = std::move(value);
          Advance();
          OnTag(open, close, name, params);
          return;
        }
      }
      if (!word.empty()) params[std::move(word)] = std::move(value);
      Skip(true, true);
    } else if (!word.empty()) {
      params[std::to_string(bareWords++)] = std::move(word);
    } else if (position_ == before) {
      Advance();  // cannot happen with the delimiters above; never loop in place
    }
  }
  // A tag still open at the end of the text produces nothing.
}

void CScriptParser::ScanLineTag(char head) {
  Skip(true, false);
  std::string name;
  ReadTextUntil(" \n", name);
  if (*position_ == '\n' || !*position_) {
    Advance();
    if (!name.empty()) OnLineTag(head, name, {});
    return;
  }
  Skip(true, false);
  std::vector<std::string> args;
  for (;;) {
    args.emplace_back();
    ReadUntil(",\r\n", args.back());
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
  std::string run;
  size_t lastCharStart = 0;  // in `run`
  for (;;) {
    // A stretch of characters that end nothing, at once.
    const char* stretch = position_;
    const char* lastChar = nullptr;
    while (!(byteKinds_[static_cast<unsigned char>(*position_)] & kEndsText)) {
      lastChar = position_;
      position_ += CharLengthAt(position_);
    }
    if (lastChar) {
      lineStartCount_ = 0;
      run.append(stretch, position_);
      lastCharStart = run.size() - static_cast<size_t>(position_ - lastChar);
    }
    if (Skip(false, false)) continue;
    char c = *position_;
    if (!c || atChars_.count(c) || tagChars_.count(c)) {
      OnText(run);
      return;
    }
    if (c == '\n') {
      std::string lastCharacter = run.substr(lastCharStart);
      OnText(run);
      OnLineEnd(lastCharacter);
      Advance();
      return;
    }
    if (c == escapeChar_) {
      Advance();
      if (!*position_) continue;
    }
    lastCharStart = run.size();
    TakeChar(run);
  }
}

}  // namespace velmora
