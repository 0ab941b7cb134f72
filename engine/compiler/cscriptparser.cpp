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

}  // namespace

CScriptParser::CScriptParser() = default;

void CScriptParser::Init(const char* text, int32_t charsetKind) {
  textStart_ = position_ = text;
  textEnd_ = text ? text + std::strlen(text) : nullptr;
  lineNumber_ = 1;
  lineStartCount_ = 1;
  charsetKind_ = charsetKind;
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
  position_ = NextChar(position_, charsetKind_);
}

void CScriptParser::TakeChar(std::string& out) {
  const char* start = position_;
  Advance();
  out.append(start, position_);
}

void CScriptParser::RunMainLoop() {
  while (*position_) {
    SkipComment(false, false);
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
    while (*position_ && *position_ != '\n') position_ = NextChar(position_, charsetKind_);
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
      position_ = NextChar(position_, charsetKind_);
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
    } else if (!c || !(SkipLineComment() || SkipBlockComment())) {
      return skipped;
    }
    skipped = true;
  }
}

void CScriptParser::ReadUntil(const char* delimiters, std::string& out) {
  while (char c = *position_) {
    if (std::strchr(delimiters, c)) return;
    if (c == escapeChar_) {
      Advance();
      if (!*position_) return;
    }
    TakeChar(out);
  }
}

void CScriptParser::ReadTextUntil(const char* delimiters, std::string& out) {
  while (!SkipComment(false, false)) {
    char c = *position_;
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
  SkipComment(true, false);
  std::string name;
  ReadTextUntil(" \n]", name);
  if (*position_ == ']') {
    Advance();
    if (!name.empty()) OnTag(open, close, name, Params());
    return;
  }
  SkipComment(true, true);
  Params params;
  int32_t bareWords = 0;
  while (*position_) {
    const char* before = position_;
    std::string word;
    ReadTextUntil(" \n=]", word);
    if (*position_ == ']') {
      if (!word.empty()) params[ToString(bareWords)] = word;
      Advance();
      OnTag(open, close, name, params);
      return;
    }
    if (*position_ != '=') SkipComment(true, true);
    if (*position_ == '=') {
      Advance();
      SkipComment(true, true);
      std::string value;
      if (*position_ == '"') {
        Advance();
        ReadUntil("\"", value);
        if (*position_ == '"') Advance();
      } else {
        ReadTextUntil(" \n]", value);
        if (*position_ == ']') {
          if (!word.empty()) params[word] = value;
          Advance();
          OnTag(open, close, name, params);
          return;
        }
      }
      if (!word.empty()) params[word] = value;
      SkipComment(true, true);
    } else if (!word.empty()) {
      params[ToString(bareWords++)] = word;
    } else if (position_ == before) {
      Advance();  // cannot happen with the delimiters above; never loop in place
    }
  }
  // A tag still open at the end of the text produces nothing.
}

void CScriptParser::ScanLineTag(char head) {
  SkipComment(true, false);
  std::string name;
  ReadTextUntil(" \n", name);
  if (*position_ == '\n' || !*position_) {
    Advance();
    if (!name.empty()) OnLineTag(head, name, {});
    return;
  }
  SkipComment(true, false);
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
    if (SkipComment(false, false)) continue;
    char c = *position_;
    if (!c || atChars_.count(c) || tagChars_.count(c)) {
      OnText(run);
      return;
    }
    if (c == '\n') {
      OnText(run);
      OnLineEnd(run.substr(lastCharStart));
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
