// The command line as a map of switches and values.
//
// Only the blank separates tokens. A token starting with "/" or "-" names a switch,
// the next token that is no switch is its value (quoted with double quotes or
// apostrophes when it holds blanks), and other tokens get the keys "0", "1" and so on
// by position. Keys compare exactly: "s" and "S" are different switches.
#pragma once

#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"

namespace velmora {

// Fills `map` (existing keys are overwritten; a repeated key keeps its last value).
void ParseCommandLine(const char* text, CDynamicVariables::StringMap& map);

// The program's arguments as one command-line text that ParseCommandLine reads back
// into the same tokens: an argument that is empty or holds a blank is quoted (with
// apostrophes when it holds a double quote).
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace velmora
