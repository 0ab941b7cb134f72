// The walk of SplitString (mbstring.h), one piece at a time and with its work counted,
// for callers that must look at the pieces before they keep any, or that must give up
// on a walk that a long separator makes long.
//
// A byte of `escapeChars` makes the next byte literal (an escaped line break keeps the
// break and drops the escape; a trailing escape is dropped); `separator` ends a piece
// wherever it starts on a character (Shift_JIS rules), and so does a part of it that
// the text ends with; an empty separator splits nothing. A null text is one empty
// piece.
//
// `onPiece(std::string& piece)` gets each piece in order and may take it away; it
// returns false to end the walk. `countWork(uint64_t bytes)` gets the bytes each step
// compares (at least one per character), so that the count grows with the time the
// walk takes, and returns false to end the walk. SplitWalk returns false when either
// ended it.
#pragma once

#include <cstdint>
#include <string>

#include "classes/string/mbstring.h"

namespace velmora {

template <typename OnPiece, typename CountWork>
bool SplitWalk(const char* text, const std::string& separator, const std::string& escapeChars,
               OnPiece&& onPiece, CountWork&& countWork) {
  std::string piece;
  if (!text) return onPiece(piece);
  if (!countWork(escapeChars.size() + separator.size())) return false;
  // One look per byte, however many escape characters there are.
  bool isEscape[256] = {};
  for (char c : escapeChars) isEscape[static_cast<unsigned char>(c)] = true;
  const char* pending = nullptr;  // start of the run not yet added to the piece
  auto flush = [&](const char* upTo) {
    if (pending) piece.append(pending, upTo);
    pending = nullptr;
  };
  const char* p = text;
  while (*p) {
    if (isEscape[static_cast<unsigned char>(*p)]) {
      if (!countWork(2)) return false;
      flush(p);
      if (p[1] == '\n') {  // an escaped line break: drop the escape, keep the break
        ++p;
        continue;
      }
      if (!p[1]) {  // a trailing escape character is dropped
        ++p;
        break;
      }
      // The escaped byte starts a new run and is taken literally; for a lead byte only
      // the lead byte is stepped over, and its trailing byte is examined afresh.
      pending = p + 1;
      p += 2;
      continue;
    }
    size_t matched = 0;
    while (matched < separator.size() && p[matched] && p[matched] == separator[matched]) ++matched;
    if (!countWork(matched + 1)) return false;
    if (matched != 0 && (matched == separator.size() || !p[matched])) {
      flush(p);
      if (!onPiece(piece)) return false;
      piece.clear();
      p += matched;
      continue;
    }
    if (!pending) pending = p;
    p = NextChar(p, CHARSET_SHIFT_JIS);
  }
  flush(p);
  return onPiece(piece);
}

}  // namespace velmora
