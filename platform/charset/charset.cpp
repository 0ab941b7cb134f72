#include "platform/charset/charset.h"

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora::platform {
namespace {

int g_gameCharsetKind = 0;

bool IsUnicodeTarget(const char* name) {
  return strncasecmp(name, "UTF", 3) == 0 || strncasecmp(name, "UCS", 3) == 0;
}

// The replacement for one bad sequence, already in the target character set.
std::string ReplacementIn(const char* to) {
  std::string replacement;
  if (IsUnicodeTarget(to)) {
    std::string converted;
    if (!ConvertCharset("\xEF\xBF\xBD", "UTF-8", to, converted, InvalidInput::kStop)) return converted;
  }
  if (!ConvertCharset("?", "ASCII", to, replacement, InvalidInput::kStop)) return replacement;
  return "?";
}

// How many bytes of `in` form one character of the source set that `probe` (a
// converter from that set to UTF-32) accepts; 0 when they are no such character. A
// character the target set lacks is then skipped whole: skipping only its first byte
// would let a trailing byte such as 0x40 come out as "@".
size_t SourceCharacterLength(iconv_t probe, const char* in, size_t inLeft) {
  iconv(probe, nullptr, nullptr, nullptr, nullptr);
  char* p = const_cast<char*>(in);
  size_t left = inLeft;
  char one[4];  // room for exactly one UTF-32 character
  char* outPtr = one;
  size_t outLeft = sizeof one;
  iconv(probe, &p, &left, &outPtr, &outLeft);
  return outLeft == 0 ? inLeft - left : 0;
}

// A stateful set (ISO-2022-JP and its kin, UTF-7) reads its bytes by the shift state
// that earlier escape sequences set.
bool IsStateful(const char* name) {
  for (const char* family : {"ISO-2022", "ISO2022", "CSISO2022", "UTF-7", "UTF7"}) {
    if (strncasecmp(name, family, strlen(family)) == 0) return true;
  }
  return false;
}

// Writes the sequence that returns a stateful target to its initial state (nothing for
// a stateless one), so that text inserted after it reads as ASCII.
void ReturnToInitialState(iconv_t cd, std::string& out) {
  char buffer[32];
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, outPtr);
}

}  // namespace

bool ConvertCharset(const std::string& text, const char* from, const char* to, std::string& out,
                    InvalidInput invalid, const ConversionProgress& progress) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return true;

  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[4096];
  bool failed = false;
  std::string replacement;
  iconv_t probe = reinterpret_cast<iconv_t>(-1);
  // The final call with no input flushes a stateful encoding's shift sequence.
  for (bool flushing = false;;) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t leftBefore = inLeft;
    size_t result = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                             : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Kept before anything else can change it.
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    out.append(buffer, outPtr);
    const bool bad = error != 0 && error != E2BIG;
    if (progress && !progress(leftBefore - inLeft, bad ? 1 : 0)) {
      failed = true;
      break;
    }
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (error == E2BIG) continue;
    // EILSEQ (a bad sequence) or EINVAL (a sequence cut off at the end).
    if (invalid == InvalidInput::kStop || flushing) {
      failed = true;
      break;
    }
    if (invalid == InvalidInput::kReplace) {
      if (replacement.empty()) replacement = ReplacementIn(to);
      // The replacement must not land inside a shifted run of the target, where "?"
      // would pair with the next byte into a double-byte character. Resetting also
      // resets the reading side, so a stateful source keeps its state instead.
      if (!IsStateful(from)) ReturnToInitialState(cd, out);
      out += replacement;
    }
    // One bad sequence: a sequence cut off by the end of the text is the rest of it;
    // otherwise a whole character of the source set, or else one byte.
    size_t skip = 1;
    if (error == EINVAL) {
      skip = inLeft;
    } else {
      if (probe == reinterpret_cast<iconv_t>(-1)) probe = iconv_open("UTF-32LE", from);
      if (probe != reinterpret_cast<iconv_t>(-1))
        skip = std::max<size_t>(1, SourceCharacterLength(probe, in, inLeft));
    }
    in += skip;
    inLeft -= skip;
  }
  if (probe != reinterpret_cast<iconv_t>(-1)) iconv_close(probe);
  iconv_close(cd);
  return failed;
}

const char* CharsetKindName(int charsetKind) {
  switch (charsetKind) {
    case 0:
      return "CP932";
    case 1:
      return "EUC-JP";
    case 2:
      return "UTF-8";
    default:
      return "ISO-8859-1";
  }
}

namespace {

// The conversions of one multibyte kind, remembered per code: kUnknown until asked.
class CodeTable {
 public:
  explicit CodeTable(int charsetKind) : cd_(iconv_open("UTF-16LE", CharsetKindName(charsetKind))) {
    std::fill(std::begin(units_), std::end(units_), kUnknown);
  }
  ~CodeTable() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  uint16_t Convert(uint16_t code) {
    if (units_[code] == kUnknown) units_[code] = Lookup(code);
    return static_cast<uint16_t>(units_[code]);
  }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;

  uint32_t Lookup(uint16_t code) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return 0;
    char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char* in = code > 0xFF ? bytes : bytes + 1;
    size_t inLeft = code > 0xFF ? 2 : 1;
    unsigned char units[4];
    char* out = reinterpret_cast<char*>(units);
    size_t outLeft = sizeof units;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // The whole code must be one character: a trail byte left over means two.
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        outLeft == sizeof units)
      return 0;
    return static_cast<uint32_t>(units[0] | units[1] << 8);
  }

  iconv_t cd_;
  uint32_t units_[0x10000];
};

}  // namespace

uint16_t CharacterCodeToUtf16(int charsetKind, uint16_t code) {
  if (charsetKind == 2) return code;
  if (charsetKind != 0 && charsetKind != 1) return code <= 0xFF ? code : 0;
  if (code < 0x80) return code;
  static std::unique_ptr<CodeTable> tables[2];
  if (!tables[charsetKind]) tables[charsetKind] = std::make_unique<CodeTable>(charsetKind);
  return tables[charsetKind]->Convert(code);
}

void SetGameCharsetKind(int charsetKind) {
  g_gameCharsetKind = charsetKind;
}
int GetGameCharsetKind() {
  return g_gameCharsetKind;
}

std::string GameTextToUtf8(const std::string& text) {
  if (g_gameCharsetKind == 2) return text;
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return text;
  std::string out;
  ConvertCharset(text, CharsetKindName(g_gameCharsetKind), "UTF-8", out, InvalidInput::kReplace);
  return out;
}

std::string Utf8ToGameText(const std::string& text) {
  if (g_gameCharsetKind == 2) return text;
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return text;
  std::string out;
  ConvertCharset(text, "UTF-8", CharsetKindName(g_gameCharsetKind), out, InvalidInput::kReplace);
  return out;
}

}  // namespace velmora::platform
