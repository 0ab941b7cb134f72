// How message text is cut into the units that become blocks, and the characters that
// may not begin or end a line unless a script names others.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// Units are the longest unit that starts at `text` in the encoding (0 Shift_JIS, 1
// EUC-JP, 2 UTF-8): a multibyte character (its lead byte and trailing bytes), a run of
// ASCII letters of at most kMaxWordLength bytes, or any other single byte. Returns the
// unit's length in bytes; 0 at the end of the text, and also where a lead byte's
// trailing bytes run into the terminating zero (that ends the text).
size_t NextTextUnitLength(const char* text, int encoding);
constexpr size_t kMaxWordLength = 1023;

// The built-in sets of one encoding: characters that may not begin a line (closing
// marks and punctuation) and that may not end one (opening marks). EUC-JP has only the
// ASCII ones.
std::vector<std::string> DefaultHeadProhibitedChars(int encoding);
std::vector<std::string> DefaultFootProhibitedChars(int encoding);

}  // namespace velmora
