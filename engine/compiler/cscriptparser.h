// The tokenizer of scenario scripts.
//
// Walks a zero-terminated text in the game's character set one character at a time
// (a multibyte character is never split, so a trailing byte such as "@", "[", "\" or
// "]" in Shift_JIS is never taken for a delimiter) and reports what it finds through
// virtual hooks that do nothing here: at signs, bracket tags, line tags and labels,
// runs of text, line heads and ends, and blank lines. Comments are skipped wherever
// they appear, even inside text and unquoted values, unless escaped.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class CScriptParser {
 public:
  using Params = std::map<std::string, std::string>;

  CScriptParser();
  virtual ~CScriptParser() = default;
  CScriptParser(const CScriptParser&) = delete;
  CScriptParser& operator=(const CScriptParser&) = delete;

  // `text` must stay alive until Parse returns; it ends at its first zero byte.
  virtual void Init(const char* text, int32_t charsetKind);
  virtual void Parse();

  virtual void OnAtChar(char /*atChar*/) {}
  // `head` is the line-head character, or 0 for a line that starts with a letter.
  virtual void OnLineTag(char /*head*/, const std::string& /*name*/,
                         const std::vector<std::string>& /*args*/) {}
  virtual void OnTag(char /*open*/, char /*close*/, const std::string& /*name*/, const Params& /*params*/) {}
  virtual void OnLineHead() {}
  virtual void OnText(const std::string& /*run*/) {}
  // `lastChar`: every byte of the last character taken into the run.
  virtual void OnLineEnd(const std::string& /*lastChar*/) {}
  virtual void OnBlankLine() {}

 protected:
  virtual void ScanLineTag(char head);
  virtual void ScanTag(char open);
  virtual void ScanText();
  // Skips tabs, carriage returns, comments and, when asked, spaces and newlines.
  // True when anything was skipped.
  virtual bool SkipComment(bool skipSpaces, bool skipNewlines);
  // Appends up to one of `delimiters` (not consumed); the escape character makes the
  // next character literal.
  virtual void ReadUntil(const char* delimiters, std::string& out);
  // The same, but stops as soon as the skipper skipped something.
  virtual void ReadTextUntil(const char* delimiters, std::string& out);

  // The main loop, over whatever text the position now walks.
  void RunMainLoop();
  // Steps over the character at the position, keeping the line counters.
  void Advance();
  // Appends the character at the position and steps over it.
  void TakeChar(std::string& out);

  const char* textStart_ = nullptr;
  const char* position_ = nullptr;
  const char* textEnd_ = nullptr;
  int32_t lineNumber_ = 1;
  // Newlines consumed since the last other character; non-zero at the start of a line.
  int32_t lineStartCount_ = 1;
  int32_t charsetKind_ = 0;
  std::set<char> atChars_;
  std::set<char> lineHeadChars_;
  std::map<char, char> tagChars_;
  std::vector<std::string> lineCommentMarkers_;
  std::vector<std::pair<std::string, std::string>> blockCommentMarkers_;
  bool letterLineTags_ = false;
  char escapeChar_ = '\\';
  // Line on which the tag now being reported began.
  int32_t tagLine_ = 1;

 private:
  bool SkipLineComment();
  bool SkipBlockComment();
};

}  // namespace velmora
