#include "classes/string/mbstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "classes/string/splitwalk.h"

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

namespace {

bool IsTrailByte(unsigned char byte, int charsetKind) {
  switch (charsetKind) {
    case CHARSET_SHIFT_JIS:
      return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case CHARSET_EUC_JP:
      return byte >= 0xA1 && byte <= 0xFE;
    case CHARSET_UTF8:
      return byte >= 0x80 && byte <= 0xBF;
    default:
      return false;
  }
}

}  // namespace

int CharLength(const char* p, int charsetKind) {
  int trail = 0;
  if (!IsLeadByte(static_cast<unsigned char>(*p), &trail, charsetKind)) return 1;
  // The NUL is no trailing byte, so the check never reads past the end of the text.
  for (int i = 1; i <= trail; ++i) {
    if (!IsTrailByte(static_cast<unsigned char>(p[i]), charsetKind)) return 1;
  }
  return trail + 1;
}

const char* NextChar(const char* p, int charsetKind) {
  return *p ? p + CharLength(p, charsetKind) : p;
}

int CharPosition(const char* text, int pos, int charsetKind) {
  if (!text || pos < 0) return -1;
  int length = static_cast<int>(std::strlen(text));
  for (int j = 0; j < length;) {
    const int bytes = CharLength(text + j, charsetKind);
    if (bytes == 1) {
      if (j == pos) return 0;
    } else if (pos >= j && pos < j + bytes) {
      return pos - j + 1;
    }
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
    const size_t bytes = static_cast<size_t>(CharLength(text.c_str() + i, CHARSET_SHIFT_JIS));
    if (bytes > 1) {
      result.append(text, i, bytes);
      i += bytes;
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

bool HasExtension(const std::string& name, const std::string& extension) {
  return name.size() > extension.size() && ToLower(name.substr(name.size() - extension.size())) == extension;
}

void SplitString(const char* text, std::vector<std::string>& out, const std::string& separator,
                 const std::string& escapeChars) {
  SplitWalk(
      text, separator, escapeChars,
      [&out](std::string& piece) {
        out.push_back(std::move(piece));
        return true;
      },
      [](uint64_t) { return true; });
}

void Split(const char* text, std::vector<std::string>& out, const std::string& separator) {
  SplitString(text, out, separator, std::string());
}

namespace {

// How many bytes of `next` the text `inserted` takes when it is put right before them:
// a lead byte that ends it pairs with a trailing byte that follows (Shift_JIS rules).
size_t BytesJoinedAfter(const std::string& inserted, const char* next) {
  size_t last = 0;
  for (size_t at = 0; at < inserted.size();
       at += static_cast<size_t>(CharLength(inserted.c_str() + at, CHARSET_SHIFT_JIS)))
    last = at;
  if (last + 1 != inserted.size()) return 0;
  const char joined[3] = {inserted[last], *next, '\0'};
  return static_cast<size_t>(CharLength(joined, CHARSET_SHIFT_JIS) - 1);
}

}  // namespace

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;  // nothing to look for
  // The result is built in one pass. `boundary` is a character start (in the input)
  // at or before the search position; a match that starts between boundaries lies
  // inside a double-byte character and is skipped. Inserted text is never searched
  // again, but a lead byte at its end still takes the next input byte as its trail.
  const char* input = text.c_str();
  std::string result;
  result.reserve(text.size());
  size_t boundary = 0, copied = 0, pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    while (boundary < pos) boundary += static_cast<size_t>(CharLength(input + boundary, CHARSET_SHIFT_JIS));
    if (boundary != pos) {
      ++pos;
      continue;
    }
    result.append(text, copied, pos - copied);
    result += to;
    pos += from.size();
    copied = pos;
    boundary = pos + BytesJoinedAfter(to, input + pos);
  }
  result.append(text, copied, std::string::npos);
  return result;
}

std::string SubstrByChars(const std::string& text, int start, int count, int charsetKind) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  auto step = [&](const char* q, int n) {
    // A negative count steps to the end of the text.
    for (int i = 0; (n < 0 || i < n) && q < end; ++i) q += CharLength(q, charsetKind);
    return q;
  };
  const char* from = step(p, start);
  const char* to = step(from, count);
  return std::string(from, to);
}

std::string ToString(int value) {
  return std::to_string(value);  // "%d", without the cost of a format
}

std::string LongToString(long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  return buffer;
}

const char* FindChar(const char* text, char ch, int charsetKind, std::string* before) {
  const char* p = text;
  while (*p) {
    const int bytes = CharLength(p, charsetKind);
    if (bytes == 1 && *p == ch) break;
    p += bytes;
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
