// The tokenizer of scenario scripts.
//
// Walks a zero-terminated text in the game's character set one character at a time
// (a multibyte character is never split, so a trailing byte such as "@", "[", "\" or
// "]" in Shift_JIS is never taken for a delimiter) and reports what it finds through
// virtual hooks that do nothing here: at signs, bracket tags, line tags and labels,
// runs of text, line heads and ends, and blank lines. Comments are skipped wherever
// they appear, even inside text and unquoted values, unless escaped.
//
// Runs of characters that mean nothing to the tokenizer are taken a stretch at a time,
// through tables of the bytes that do mean something, built by Init from the
// configuration of the at, tag and escape characters and the comment markers (which
// must therefore be set before Init).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classes/script/cscriptparams.h"

namespace velmora {

class CScriptParser {
 public:
  using Params = CScriptParams;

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
  // The hook may take `params` for itself. `name` lasts as long as the call.
  virtual void OnTag(char /*open*/, char /*close*/, std::string_view /*name*/, Params& /*params*/) {}
  virtual void OnLineHead() {}
  // `run` lasts as long as the call.
  virtual void OnText(std::string_view /*run*/) {}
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
  // Makes room in `params`, which hold none yet, for the `count` parameters read of the
  // tag named `name` and for any that OnTag adds to them, so that they grow once.
  virtual void ReserveParams(std::string_view /*name*/, Params& params, size_t count) {
    params.reserve(count);
  }
  // A set of bytes, for the stops of a stretch.
  struct ByteSet {
    uint64_t bits[4] = {};
    void Add(unsigned char c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    void Add(const char* chars) {
      while (*chars) Add(static_cast<unsigned char>(*chars++));
    }
    bool Has(char c) const {
      const unsigned char b = static_cast<unsigned char>(c);
      return (bits[b >> 6] >> (b & 63)) & 1;
    }
  };
  // How a stretch steps over the character at a byte: not at all (it stops there), one
  // byte, two when a trailing byte follows the lead byte of a two-byte character, or as
  // long as the character is.
  enum Step : uint8_t { kStop = 0, kOneByte = 1, kTwoBytes = 2, kCharacter = 3 };
  // Past the character at `p`, whose byte steps as `step` (never kStop). A branch, not
  // arithmetic, on the trailing byte: text is nearly all whole characters, so the walk
  // goes on while the trailing byte is still being looked up.
  const char* StepOver(const char* p, Step step) const {
    if (step == kTwoBytes) {
      if (__builtin_expect(isTrailByte_[static_cast<unsigned char>(p[1])], true)) return p + 2;
      return p + 1;
    }
    return step == kOneByte ? p + 1 : p + CharLengthAt(p);
  }
  // The end of the stretch of text from `start`: the first byte that stops text.
  // `lastChar` is set to where the stretch's last character begins, and left as it is
  // when the stretch is empty. Runs of whole two-byte characters, most of a Japanese
  // script, take one look-up a character, two characters a turn, while four bytes are
  // left before the end; anything else goes by its step.
  const char* WalkTextStretch(const char* start, const char*& lastChar) const {
    const auto* p = reinterpret_cast<const unsigned char*>(start);
    const uint8_t* const pairs = wholePairs_.empty() ? nullptr : wholePairs_.data();
    auto pairAt = [](const unsigned char* at) { return size_t{at[0]} | size_t{at[1]} << 8; };
    const auto* const limit =
        reinterpret_cast<const unsigned char*>(textEnd_ - std::min<ptrdiff_t>(3, textEnd_ - start));
    for (;;) {
      const unsigned char* const run = p;
      if (pairs) {
        while (p < limit && pairs[pairAt(p)]) {
          if (!pairs[pairAt(p + 2)]) {
            p += 2;
            break;
          }
          p += 4;
        }
      }
      if (p != run) lastChar = reinterpret_cast<const char*>(p - 2);
      const Step step = textSteps_[*p];
      if (step == kStop) return reinterpret_cast<const char*>(p);
      lastChar = reinterpret_cast<const char*>(p);
      p = reinterpret_cast<const unsigned char*>(StepOver(lastChar, step));
    }
  }
  // What ends a read: the delimiters themselves, and every byte where a stretch of the
  // read must stop to look (the delimiters, the end, the escape character and, for
  // text, whatever the skipper may skip). Built by Init.
  struct Delimiters {
    ByteSet ends;
    Step steps[256];
    // The newline, the tab and the carriage return all stop a stretch, so every
    // character of a stretch ends the line's start and none begins a line.
    bool stopsAtLineBytes = false;
    // The single bytes a stretch steps over that are none of those three either: a run
    // of them ends the line's start and nothing more.
    bool plain[256];
  };
  // A name, word, value or argument read from the text: where it lies in the text, or,
  // once an escape made it differ from the bytes it was read from, a copy of its own.
  // Most never hold an escape, so they are built once as the strings that keep them.
  class ReadText {
   public:
    std::string_view View() const {
      return copied_ ? std::string_view(copy_) : std::string_view(start_, length_);
    }
    bool empty() const { return View().empty(); }
    void Start(const char* at) {
      start_ = at;
      length_ = 0;
      copied_ = false;
    }
    // Takes the bytes [from, to), which follow what was taken so far in the text.
    void Extend(const char* from, const char* to) {
      if (copied_) {
        copy_.append(from, static_cast<size_t>(to - from));
      } else {
        length_ = static_cast<size_t>(to - start_);
      }
    }
    // What follows no longer lies next to what was taken: the text gets its own copy.
    void Detach() {
      if (copied_) return;
      copy_.assign(start_, length_);
      copied_ = true;
    }
    // Holds `text` as its own.
    void Set(std::string_view text) {
      copy_.assign(text);
      copied_ = true;
    }

   private:
    const char* start_ = nullptr;
    size_t length_ = 0;
    bool copied_ = false;
    std::string copy_;
  };
  // Reads up to one of the delimiters (not consumed); the escape character makes the
  // next character literal.
  void ReadUntil(const Delimiters& delimiters, ReadText& out);
  // The same, but stops as soon as the skipper skipped something.
  void ReadTextUntil(const Delimiters& delimiters, ReadText& out);

  // The main loop, over whatever text the position now walks.
  void RunMainLoop();
  // Steps over the character at the position, keeping the line counters.
  void Advance() {
    const char c = *position_;
    if (!c) return;
    if (c == '\n') {
      ++lineNumber_;
      ++lineStartCount_;
    } else if (c != '\t' && c != '\r') {
      lineStartCount_ = 0;
    }
    position_ += CharLengthAt(position_);
  }
  // Takes the character at the position into `out` and steps over it.
  void TakeChar(ReadText& out) {
    const char* start = position_;
    Advance();
    out.Extend(start, position_);
  }
  // Bytes of the character at `p`: its lead byte and its trailing bytes, or 1.
  int CharLengthAt(const char* p) const {
    const int trail = trailCounts_[static_cast<unsigned char>(*p)];
    if (trail == 0) return 1;
    for (int i = 1; i <= trail; ++i) {
      if (!isTrailByte_[static_cast<unsigned char>(p[i])]) return 1;
    }
    return trail + 1;
  }
  // SkipComment, asked only where the byte at the position can begin what it skips.
  bool Skip(bool skipSpaces, bool skipNewlines) {
    const unsigned char c = static_cast<unsigned char>(*position_);
    if (!(byteKinds_[c] & kMaySkip) && !(skipSpaces && c == ' ') && !(skipNewlines && c == '\n'))
      return false;
    return SkipComment(skipSpaces, skipNewlines);
  }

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
  enum : uint8_t {
    kMaySkip = 1,   // a tab, a carriage return, the first byte of a comment marker
    kEndsText = 2,  // ends a stretch of a text run
    kAtChar = 4,
    kTagOpen = 8,
  };

  void BuildByteTables();
  // The step of a byte that stops nothing, from its trailing bytes.
  Step StepOf(unsigned char lead) const;
  // Steps over the characters up to the first stop of `delimiters` (a multibyte
  // character whole), keeping the line counters as Advance does, and takes them into
  // `out`.
  void TakeStretch(const Delimiters& delimiters, ReadText& out);
  // Past the stretch that begins at `start`, with `line` and `lineStart` kept as
  // Advance keeps the line counters.
  const char* StretchEnd(const Delimiters& delimiters, const char* start, int32_t& line,
                         int32_t& lineStart) const;
  // A comment marker begins at `at`.
  bool StartsComment(const char* at) const;
  // Reads and reports the tag after its opening character in one walk, as ScanTag
  // would, when it holds no escape, comment, tab or carriage return and is closed
  // before the end of the text: nearly every tag. False, with the position and the
  // line counters as they were, for any other tag, which ScanTag then reads.
  bool ScanPlainTag(char open, char close);
  bool SkipLineComment();
  bool SkipBlockComment();
  struct TagParam {
    ReadText key;
    ReadText value;
  };
  // A parameter as read, where it lies in the text or in its ReadText.
  struct ParamView {
    std::string_view key;
    std::string_view value;
  };
  // The next parameter entry of the tag being scanned, for its key and value to be read
  // into; counted among the tag's parameters once the scan keeps it (a later value of a
  // key then replaces an earlier one).
  TagParam& NextTagParam();
  // Keeps the next entry, which holds a bare word in its key, as the bare word number
  // `index`.
  void KeepBareWord(int32_t index);
  // Reports the tag with the parameters recorded since it began.
  void ReportReadTag(char open, char close, const ReadText& name);
  // Reports the tag named `name` with the `count` parameters at `entries`, in the order
  // written (which this sorts).
  void ReportTag(char open, char close, std::string_view name, ParamView* entries, size_t count);

  uint8_t byteKinds_[256] = {};
  // How a stretch of a text run steps over each byte.
  Step textSteps_[256] = {};
  uint8_t trailCounts_[256] = {};
  bool isTrailByte_[256] = {};
  // In a character set with two-byte characters, 1 at (trail << 8 | lead) where the two
  // bytes are one whole character a text stretch steps over; empty in others. Indexed
  // so, the two bytes read as one little-endian number are the index.
  std::vector<uint8_t> wholePairs_;
  // The reads of tags and line tags: a tag's name and unquoted value, a tag's word,
  // a quoted value, a line tag's name and one of its arguments.
  Delimiters tagNameEnds_;
  Delimiters wordEnds_;
  Delimiters quotedValueEnds_;
  Delimiters lineTagNameEnds_;
  Delimiters argumentEnds_;
  // The parameters of the tag being scanned, in their order, and how many of them
  // are in use: the entries are kept from tag to tag.
  ReadText tagName_;
  std::vector<TagParam> tagParams_;
  size_t tagParamCount_ = 0;
  // The entries of a tag read the careful way, as views for reporting, kept from tag to
  // tag; up to kShortTag of them are sorted by insertion.
  std::vector<ParamView> readParamViews_;
  static constexpr size_t kShortTag = 16;
  // The parameters of a tag read in one walk, which takes at most kPlainParams, and the
  // keys of its bare words.
  static constexpr size_t kPlainParams = 16;
  ParamView plainParams_[kPlainParams];
  static const std::string_view kBareWordKeys[kPlainParams];
  // The closing character of each tag's opening character.
  char closeChars_[256] = {};
};

}  // namespace velmora
