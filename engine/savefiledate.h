// The date patterns with which scripts show when a save file was written.
//
// Tokens are replaced one pair after the other, year, month, day, hour, minute,
// second; of each pair the long token ("yyyy", "MM", "dd", "hh", "mm", "ss") is used
// when the pattern holds it, else the short one ("yy", "M", "d", "h", "m", "s").
// Letters that a later token matches are replaced wherever they stand, also inside
// words of the pattern; that is how games' existing patterns read.
#pragma once

#include <string>

namespace velmora {

struct SaveFileDate {
  int year = 0;    // e.g. 2024
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
};

// The pattern with the date put in; an empty pattern is "yyyy/MM/dd hh:mm:ss".
std::string FormatSaveFileDate(const std::string& pattern, const SaveFileDate& date);

}  // namespace velmora
