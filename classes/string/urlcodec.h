// Percent-encoding of texts for URLs and query strings.
//
// Works on bytes: a double-byte character is encoded byte by byte, and decoded bytes
// are not checked against any character set. Both functions stop at the first NUL
// byte of their input, as C strings do.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Letters, digits and "-._~" stay; every other byte, the space included, becomes "%"
// and two upper-case hexadecimal digits. Byte by byte: the parts of a text, encoded one
// after the other, give the text's encoding.
std::string UrlEncode(std::string_view text);

// "+" becomes a space; "%" and the next two characters become the byte they read as
// in base 16 by the rules of strtol ("%4G" gives 0x04, "%GG" gives 0). A "%" with
// fewer than two characters after it ends the text and is kept as written.
std::string UrlDecode(const std::string& text);

}  // namespace velmora
