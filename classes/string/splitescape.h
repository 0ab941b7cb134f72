// Writing a text so that SplitString (mbstring.h) reads it back whole, as one of the
// texts it splits off.
//
// The splitter walks Shift_JIS characters whatever the game's character set is, so the
// writer does too: a separator or an escape byte that starts a character is escaped,
// and so is a lead byte that stands alone right before one of them, since it would
// otherwise take the escape byte written next for its trailing byte and leave the
// separator bare, or that ends the text when the separator written after it would be
// its trailing byte. Everything else, line breaks and the trailing bytes of characters
// included, is written as it is. A NUL byte cannot be carried: the splitter reads a
// C text and stops there.
#pragma once

#include <string>

namespace velmora {

// Appends `text` to `out` escaped for SplitString with the one-byte `separator` and
// `escape`.
void AppendEscapedForSplit(std::string& out, const std::string& text, char separator, char escape);

}  // namespace velmora
