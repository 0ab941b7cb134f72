#include "engine/savefiledate.h"

#include <cstdio>
#include <utility>

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Puts `longValue` in for every `longToken`; only when the pattern holds none,
// `shortValue` for every `shortToken`. A token inside a double-byte character does
// not count (ReplaceAll skips it).
void PutIn(std::string& text, const char* longToken, const std::string& longValue, const char* shortToken,
           const std::string& shortValue) {
  std::string replaced = ReplaceAll(text, longToken, longValue);
  text = (replaced != text) ? std::move(replaced) : ReplaceAll(text, shortToken, shortValue);
}

}  // namespace

std::string FormatSaveFileDate(const std::string& pattern, const SaveFileDate& date) {
  std::string text = pattern.empty() ? std::string("yyyy/MM/dd hh:mm:ss") : pattern;
  PutIn(text, "yyyy", ToString(date.year), "yy", TwoDigits(date.year % 100));
  PutIn(text, "MM", TwoDigits(date.month), "M", ToString(date.month));
  PutIn(text, "dd", TwoDigits(date.day), "d", ToString(date.day));
  PutIn(text, "hh", TwoDigits(date.hour), "h", ToString(date.hour));
  PutIn(text, "mm", TwoDigits(date.minute), "m", ToString(date.minute));
  PutIn(text, "ss", TwoDigits(date.second), "s", ToString(date.second));
  return text;
}

}  // namespace velmora
