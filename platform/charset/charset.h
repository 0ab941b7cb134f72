// Character-set conversion: stands in for the Windows code-page services.
//
// Offers conversions between named character sets through glibc's iconv, and the
// game's own character set (the charset kind of the string utilities) for the seams
// where engine text meets Linux: file names, window titles, the terminal.
// Does not: guess encodings, or normalise Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::platform {

// A bad sequence is a character of the source set that the target set lacks (taken
// as a whole), a byte that starts no character of the source set, or a sequence cut
// off by the end of the text.
enum class InvalidInput {
  kReplace,  // put "?" (or U+FFFD when the target is Unicode) for each bad sequence
  kSkip,     // drop each bad sequence and go on
  kStop,     // stop at the first bad sequence and report failure
};

// Told, as a conversion goes, how many bytes of the text it read and how many bad
// sequences it met since the last call; false ends the conversion.
using ConversionProgress = std::function<bool(size_t bytesRead, size_t badSequences)>;

// Converts `text` from one iconv character-set name to another. Returns true on
// failure (unknown character set, bad input under kStop, or `progress` ending it);
// `out` then holds what was converted before the failure. A text of bad bytes costs
// far more than a plain one: `progress`, when given, hears of every part converted
// and of every bad sequence.
bool ConvertCharset(const std::string& text, const char* from, const char* to, std::string& out,
                    InvalidInput invalid = InvalidInput::kReplace,
                    const ConversionProgress& progress = nullptr);

// The iconv name for a charset kind: 0 "CP932", 1 "EUC-JP", 2 "UTF-8"; other kinds
// have no multibyte characters and are taken as "ISO-8859-1".
const char* CharsetKindName(int charsetKind);

// The game's character set, set once at start-up from the settings; CP932 until then.
void SetGameCharsetKind(int charsetKind);
int GetGameCharsetKind();

// The UTF-16 unit of one character code of a charset kind, for glyph lookups: a
// double-byte character is lead byte x 256 + trail byte, a single byte is its own
// value; a character outside the Basic Multilingual Plane gives its high surrogate.
// Codes of kind 2 (UTF-8) are UTF-16 units already and come back unchanged. 0 when
// the code is no character of the set. Each code is converted once per process.
uint16_t CharacterCodeToUtf16(int charsetKind, uint16_t code);

// Game text to UTF-8 and back, for the seams to Linux. UTF-8 games pass through.
std::string GameTextToUtf8(const std::string& text);
std::string Utf8ToGameText(const std::string& text);

}  // namespace velmora::platform
