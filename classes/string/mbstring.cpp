#include "classes/string/mbstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace velmora {

bool IsLeadByte(unsigned char byte, int* trailCount, int charsetKind) {
  switch (charsetKind) {
    case CHARSET_SHIFT_JIS:
      if (static_cast<unsigned>((byte ^ 0x20) - 0xA1) < 0x3C) {
        if (trailCount) *trailCount = 1;
        return true;
      }
      return false;
    case CHARSET_EUC_JP:
      if ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) {
        if (trailCount) *trailCount = 1;
        return true;
      }
      return false;
    case CHARSET_UTF8: {
      if (!(byte & 0x80)) return false;
      int trail = -1;
      for (int bit = 7; bit >= 0 && (byte & (1 << bit)); --bit) ++trail;
      if (trailCount) *trailCount = trail;
      return true;
    }
    default:
      return false;
  }
}

const char* NextChar(const char* p, int charsetKind) {
  if (!*p) return p;
  int trail = 0;
  if (IsLeadByte(static_cast<unsigned char>(*p), &trail, charsetKind)) {
    for (int i = 0; i < trail; ++i) {
      if (!p[1]) return p + 1;  // cut off by the end of the text
      ++p;
    }
  }
  return p + 1;
}

int CharPosition(const char* text, int pos, int charsetKind) {
  if (!text || pos < 0) return -1;
  int length = static_cast<int>(std::strlen(text));
  for (int j = 0; j < length;) {
    int trail = 0;
    if (!IsLeadByte(static_cast<unsigned char>(text[j]), &trail, charsetKind)) {
      if (j == pos) return 0;
      ++j;
      continue;
    }
    int bytes = trail + 1;
    if (pos >= j && pos < j + bytes && pos < length) return pos - j + 1;
    j += bytes;
  }
  return -1;
}

namespace {

// Changes the case of single-byte characters; double-byte characters stay as they are.
template <typename Change>
std::string ChangeCase(const std::string& text, Change change) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int trail = 0;
    if (IsLeadByte(static_cast<unsigned char>(text[i]), &trail, CHARSET_SHIFT_JIS)) {
      size_t end = std::min(text.size(), i + 1 + static_cast<size_t>(trail));
      result.append(text, i, end - i);
      i = end;
    } else {
      result.push_back(static_cast<char>(change(static_cast<unsigned char>(text[i]))));
      ++i;
    }
  }
  return result;
}

}  // namespace

std::string ToLower(const std::string& text) {
  return ChangeCase(text, [](unsigned char byte) { return std::tolower(byte); });
}

std::string ToUpper(const std::string& text) {
  return ChangeCase(text, [](unsigned char byte) { return std::toupper(byte); });
}

void SplitString(const char* text, std::vector<std::string>& out, const std::string& separator,
                 const std::string& escapeChars) {
  out.emplace_back();
  if (!text) return;
  const char* pending = nullptr;  // start of the run not yet added to the current piece
  auto flush = [&](const char* upTo) {
    if (pending) out.back().append(pending, upTo);
    pending = nullptr;
  };
  const char* p = text;
  while (*p) {
    if (escapeChars.find(*p) != std::string::npos) {
      flush(p);
      if (p[1] == '\n') {  // an escaped line break: drop the escape, keep the break
        ++p;
        continue;
      }
      if (!p[1]) {  // a trailing escape character is dropped
        ++p;
        break;
      }
      // The escaped byte starts a new run and is taken literally; for a lead byte only
      // the lead byte is stepped over, and its trailing byte is examined afresh.
      pending = p + 1;
      p += 2;
      continue;
    }
    if (!separator.empty()) {
      size_t matched = 0;
      while (matched < separator.size() && p[matched] && p[matched] == separator[matched]) ++matched;
      if (matched == separator.size() || (matched > 0 && !p[matched])) {
        flush(p);
        out.emplace_back();
        p += matched;
        continue;
      }
    }
    if (!pending) pending = p;
    p = NextChar(p, CHARSET_SHIFT_JIS);
  }
  flush(p);
}

void Split(const char* text, std::vector<std::string>& out, const std::string& separator) {
  SplitString(text, out, separator, std::string());
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;  // nothing to look for
  auto characterLength = [](char lead) {
    int trail = 0;
    return IsLeadByte(static_cast<unsigned char>(lead), &trail, CHARSET_SHIFT_JIS)
               ? static_cast<size_t>(trail) + 1
               : 1;
  };
  // The result is built in one pass. `boundary` is a character start (in the input)
  // at or before the search position; a match that starts between boundaries lies
  // inside a double-byte character and is skipped. Inserted text is never searched
  // again, but a lead byte at its end still takes the next input byte as its trail.
  std::string result;
  result.reserve(text.size());
  size_t boundary = 0, copied = 0, pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    while (boundary < pos) boundary += characterLength(text[boundary]);
    if (boundary != pos) {
      ++pos;
      continue;
    }
    result.append(text, copied, pos - copied);
    result += to;
    size_t end = 0;
    while (end < to.size()) end += characterLength(to[end]);
    pos += from.size();
    copied = pos;
    boundary = pos + (end - to.size());
  }
  result.append(text, copied, std::string::npos);
  return result;
}

std::string SubstrByChars(const std::string& text, int start, int count, int charsetKind) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  auto step = [&](const char* q, int n) {
    // A negative count steps to the end of the text.
    for (int i = 0; (n < 0 || i < n) && q < end; ++i) {
      int trail = 0;
      size_t bytes = IsLeadByte(static_cast<unsigned char>(*q), &trail, charsetKind) ? trail + 1 : 1;
      q += std::min(bytes, static_cast<size_t>(end - q));
    }
    return q;
  };
  const char* from = step(p, start);
  const char* to = step(from, count);
  return std::string(from, to);
}

std::string ToString(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

const char* FindChar(const char* text, char ch, int charsetKind, std::string* before) {
  const char* p = text;
  while (*p) {
    int trail = 0;
    if (!IsLeadByte(static_cast<unsigned char>(*p), &trail, charsetKind) && *p == ch) break;
    p = NextChar(p, charsetKind);
  }
  if (before) before->assign(text, p);
  return p;
}

std::string FormatHex(int value, bool withPrefix, bool upperCase) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, upperCase ? "%s%X" : "%s%x", withPrefix ? "0x" : "",
                static_cast<unsigned>(value));
  return buffer;
}

int FixedToHundredths(int value) {
  return (value / 65536) * 100 + ((value % 65536) * 100) / 65536;
}

}  // namespace velmora
