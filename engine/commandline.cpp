/*
 * Reads a command-line text into a map of switch and positional keys, and joins argument lists
 * into text that reads back the same way. ParseCommandLine walks the text once with one index,
 * taking a key and then a value on each pass.
 */
#include "engine/commandline.h"

#include <cstring>

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool IsSwitchStart(char c) {
  return c == '/' || c == '-';
}

}  // namespace

void ParseCommandLine(const char* text, CDynamicVariables::StringMap& map) {
  if (!text) return;
  const size_t length = std::strlen(text);
  size_t i = 0;
  int position = 0;
  while (i < length) {
    while (i < length && text[i] == ' ') ++i;
    std::string key;
    if (i < length && IsSwitchStart(text[i])) {
      size_t start = ++i;
      while (i < length && text[i] != ' ') ++i;
      key.assign(text + start, i - start);
      if (i < length) {
        while (i < length && text[i] == ' ') ++i;
        // A value never starts with a slash or a minus sign: that is the next switch.
        if (i < length && IsSwitchStart(text[i])) {
          map[key] = std::string();
          continue;
        }
      }
    } else {
      // Positional keys count only tokens that follow no switch: in `-w 800 "a b"`, "800" goes to
      // "w" and "a b" goes to "0".
      key = ToString(position++);
    }
    char terminator = ' ';
    // A value opened by a quote runs to the same quote, or to the end of the text when no quote
    // closes it.
    if (i < length && (text[i] == '"' || text[i] == '\'')) terminator = text[i++];
    size_t start = i;
    while (i < length && text[i] != terminator) ++i;
    std::string value(text + start, i - start);
    if (i < length) {
      ++i;
      while (i < length && text[i] == ' ') ++i;
    }
    map[key] = value;
  }
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    if (!argument.empty() && argument.find(' ') == std::string::npos) {
      text += argument;
      continue;
    }
    char quote = argument.find('"') == std::string::npos ? '"' : '\'';
    text += quote;
    text += argument;
    text += quote;
  }
  return text;
}

}  // namespace velmora
