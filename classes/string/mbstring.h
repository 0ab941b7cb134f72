// Byte-string helpers that never split a multibyte character.
//
// Script, INI, file-name and network texts are bytes in the game's character set.
// The charset kind selects the lead-byte rules: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8, any
// other value no multibyte characters at all.
#pragma once

#include <string>
#include <vector>

namespace velmora {

enum CHARSET_KIND { CHARSET_SHIFT_JIS = 0, CHARSET_EUC_JP = 1, CHARSET_UTF8 = 2 };

// True when `byte` starts a multibyte character of the kind; `trailCount` then gets
// the number of trailing bytes (left untouched otherwise).
bool IsLeadByte(unsigned char byte, int* trailCount, int charsetKind);

// Where byte `pos` lies in its character: 0 single-byte, k for the k-th byte of a
// multibyte character, -1 outside the text.
int CharPosition(const char* text, int pos, int charsetKind);

// Lower-cases single-byte characters with the C library's tolower (Shift_JIS rules).
std::string ToLower(const std::string& text);
// Upper-cases single-byte characters with the C library's toupper (Shift_JIS rules).
std::string ToUpper(const std::string& text);
// True when `name` is longer than `extension` (given in lower case) and ends with it,
// whatever the case of its single-byte letters: ".IET" is a script's as ".iet" is.
bool HasExtension(const std::string& name, const std::string& extension);

// Appends the pieces of `text` split at `separator` to `out` (not cleared). A byte of
// `escapeChars` makes the next byte literal.
void SplitString(const char* text, std::vector<std::string>& out, const std::string& separator,
                 const std::string& escapeChars);
void Split(const char* text, std::vector<std::string>& out, const std::string& separator);

// Every occurrence of `from` replaced by `to`; a match that starts inside a
// double-byte Shift_JIS character is skipped.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// `count` characters starting at character `start`.
std::string SubstrByChars(const std::string& text, int start, int count, int charsetKind);

// "%d".
std::string ToString(int value);
// "%ld".
std::string LongToString(long value);

// The first `ch` that is a character of its own, or the terminating NUL.
const char* FindChar(const char* text, char ch, int charsetKind, std::string* before);

// "0x%lX" and its siblings with a 32-bit long: negative values print as their 32-bit
// two's complement.
std::string FormatHex(int value, bool withPrefix, bool upperCase);

// A 16.16 fixed-point value as whole hundredths, truncated toward zero.
int FixedToHundredths(int value);

// The number of bytes of the character that starts at `p` (inside a NUL-terminated
// text): a lead byte followed by all the trailing bytes it announces, each a real
// trailing byte of the kind (0x40..0x7E or 0x80..0xFC for Shift_JIS, 0xA1..0xFE for
// EUC-JP, 0x80..0xBF for UTF-8), is one character; any other byte stands alone. So no
// walker takes a separator, a quote or the terminating NUL for part of a character,
// and every walker agrees with the native path on where "\" and "/" separate folders.
int CharLength(const char* p, int charsetKind);

// Steps over one character starting at `p` without passing the terminating NUL.
const char* NextChar(const char* p, int charsetKind);

}  // namespace velmora
