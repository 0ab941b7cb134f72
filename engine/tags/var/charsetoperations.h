// `var` operations between character sets: "convert_encoding", "to_utf8", "to_sjis"
// and "character_reference_to_utf8". They read the bytes of their parameters as the
// sets they name and never consult the game's own character set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class CVarOperationTable;

void AddCharsetOperations(CVarOperationTable& table);

// Numeric character references ("&#12354;", "&#x3042;") replaced by UTF-8; every
// other byte copied. Only the low 16 bits of a number count, as one UTF-16 code unit;
// a reference to 0 or to a lone surrogate gives U+FFFD, and "&#" without digits is
// no reference and stays as written. The work is handed to `countWork` as it is done
// (the text's bytes, and the references kReferencesBetweenCounts at a time); when
// it returns false, the result is empty and *ended true.
constexpr uint64_t kReferencesBetweenCounts = 1024;
std::string CharacterReferencesToUtf8(const std::string& text, const std::function<bool(uint64_t)>& countWork,
                                      bool* ended);

}  // namespace velmora
