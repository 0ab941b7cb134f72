/*
 * Parses INI text into sections of key-value strings with a character-by-character state machine.
 * Multibyte characters are taken whole, so their trailing bytes never count as syntax. Keys that
 * come before any header go into the section named "". Parse clears what was parsed before. The
 * getters look keys up through Find and fall back to defaults when a key is missing or its value
 * is empty.
 */
#include "classes/ini/cini.h"

#include <algorithm>

#include "classes/base/clong32.h"
#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool IsBlank(char c) {
  return c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

// Trims CR, LF, TAB and blank from both ends; a trailing byte of a multibyte
// character is never taken for white space.
std::string Trim(const std::string& text, int charsetKind) {
  // Example: "  ab \r\n" trims to "ab". Any multibyte character counts as text and moves end past
  // itself.
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  size_t end = begin;  // one past the last byte that is not white space
  for (size_t i = begin; i < text.size();) {
    int trail = 0;
    if (IsLeadByte(static_cast<unsigned char>(text[i]), &trail, charsetKind)) {
      // The min keeps a trail count that runs past the string's end inside it.
      i = std::min(text.size(), i + 1 + static_cast<size_t>(trail));
      end = i;
    } else {
      if (!IsBlank(text[i])) end = i + 1;
      ++i;
    }
  }
  return text.substr(begin, end - begin);
}

enum class State { kLineStart, kSection, kKey, kValue, kComment };

}  // namespace

void CIni::Parse(const char* text) {
  sections_.clear();
  std::string sectionName, key, value;
  Section section;
  State state = State::kLineStart;

  // Appends the whole character at p (lead byte and trailing bytes, never past the
  // NUL) to `to`, or skips it when `to` is null; returns the position after it.
  auto takeCharacter = [](const char* p, int trail, std::string* to) {
    const char* start = p++;
    // Stops at the NUL, so a character cut short by the end of the text is taken only up to it.
    for (int i = 0; i < trail && *p; ++i) ++p;
    if (to) to->append(start, p);
    return p;
  };
  auto storeKey = [&] {
    // A key that repeats within one section keeps its last value.
    section[Trim(key, charsetKind_)] = Trim(value, charsetKind_);
    key.clear();
    value.clear();
  };

  // A null text parses as empty, which leaves one empty section named "".
  const char* p = text ? text : "";
  while (*p) {
    char c = *p;
    int trail = 0;
    bool lead = IsLeadByte(static_cast<unsigned char>(c), &trail, charsetKind_);
    switch (state) {
      case State::kLineStart:
        if (lead) {
          p = takeCharacter(p, trail, &key);
          state = State::kKey;
          continue;
        }
        if (c == '[') {
          // The section built so far is stored under its name, even when it is empty. A repeated
          // section name replaces the earlier one as a whole.
          sections_[sectionName] = section;
          sectionName.clear();
          section.clear();
          state = State::kSection;
        } else if (IsBlank(c)) {
        } else if (c == ';') {
          state = State::kComment;
        } else {
          // Any other byte starts a key, including '='.
          key += c;
          state = State::kKey;
        }
        break;
      case State::kSection:
      case State::kKey: {
        std::string& target = (state == State::kSection) ? sectionName : key;
        if (lead) {
          p = takeCharacter(p, trail, &target);
          continue;
        }
        // Only ']' ends a section name and only '=' ends a key. A line feed before either one
        // becomes part of the text.
        if (state == State::kSection && c == ']') {
          state = State::kLineStart;
        } else if (state == State::kKey && c == '=') {
          state = State::kValue;
        } else if (c == '\r') {
        } else if (c == '\\') {
          // A backslash as the last byte is dropped.
          if (!p[1]) {  // an escape at the very end has nothing to escape
            ++p;
            continue;
          }
          // The next byte is taken literally. Example: "a\=b=1" gives the key "a=b" with the value
          // "1".
          target += *++p;
        } else {
          target += c;
        }
        break;
      }
      case State::kValue:
        if (lead) {
          p = takeCharacter(p, trail, &value);
          continue;
        }
        // A value runs to the line feed; carriage returns are dropped, and ';' or '\' stay in the
        // value.
        if (c == '\n') {
          storeKey();
          state = State::kLineStart;
        } else if (c != '\r') {
          value += c;
        }
        break;
      case State::kComment:
        if (lead) {
          p = takeCharacter(p, trail, nullptr);
          continue;
        }
        // A comment runs to the end of its line.
        if (c == '\n') state = State::kLineStart;
        break;
    }
    ++p;
  }
  // A last line with no line feed is stored only if it has a key.
  if (!key.empty()) storeKey();
  // The section still being built is stored last.
  sections_[sectionName] = section;
}

const std::string* CIni::Find(const char* section, const char* key) const {
  // A null section or key looks up "".
  auto s = sections_.find(section ? section : "");
  if (s == sections_.end()) return nullptr;
  auto k = s->second.find(key ? key : "");
  return k == s->second.end() ? nullptr : &k->second;
}

std::string CIni::GetString(const char* section, const char* key) const {
  const std::string* value = Find(section, key);
  return value ? *value : std::string();
}

int32_t CIni::GetInt(const char* section, const char* key) const {
  return GetInt(section, key, 0);
}

bool CIni::GetBool(const char* section, const char* key) const {
  return GetBool(section, key, false);
}

std::string CIni::GetString(const char* section, const char* key, std::string defaultValue) const {
  const std::string* value = Find(section, key);
  return value ? *value : defaultValue;
}

int32_t CIni::GetInt(const char* section, const char* key, int32_t defaultValue) const {
  const std::string* value = Find(section, key);
  // An empty value counts as missing and gets the default.
  return (!value || value->empty()) ? defaultValue : Atoi32(*value);
}

bool CIni::GetBool(const char* section, const char* key, bool defaultValue) const {
  const std::string* value = Find(section, key);
  // An empty value gets the default; otherwise any number other than 0 is true.
  return (!value || value->empty()) ? defaultValue : Atoi32(*value) != 0;
}

}  // namespace velmora
