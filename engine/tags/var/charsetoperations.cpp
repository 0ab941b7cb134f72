#include "engine/tags/var/charsetoperations.h"

#include <algorithm>
#include <cstdint>

#include "classes/base/clong32.h"
#include "classes/script/evaluationwork.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

const char kMissingFromOrTo[] =
    "[var system=\"convert_encoding\"] 変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
const char kUnknownTo[] =
    "[var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。";
const char kUnknownFrom[] =
    "[var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。";

// What a conversion writes at once, at most.
constexpr size_t kConversionPart = 4096;

// One object per set, so that the same set always gives the same pointer (repeated
// string literals need not).
const char kShiftJis[] = "CP932";
const char kEucJp[] = "EUC-JP";
const char kJis[] = "ISO-2022-JP";
const char kUtf8[] = "UTF-8";

// The character-set names of scripts, exactly and with case, as iconv names.
const char* ScriptCharsetName(const std::string& name) {
  if (name == "sjis") return kShiftJis;
  if (name == "euc") return kEucJp;
  if (name == "jis") return kJis;
  if (name == "utf8") return kUtf8;
  return nullptr;
}

// A character the target set lacks, or a malformed byte, becomes one replacement
// character; the rest of the text is converted as usual. The conversion counts the
// bytes it reads, and every bad sequence, which costs the converter many times a byte;
// from or into EUC-JP and ISO-2022-JP, whose converters are the slow ones, each costs
// ten times more. It stores nothing once the work ended. It ends too once the text is
// longer than a variable holds, which the store then refuses.
void StoreConverted(const CVarContext& context, const char* from, const char* to) {
  const bool slow = from == kEucJp || from == kJis || to == kEucJp || to == kJis;
  const uint64_t byte = slow ? WorkWeight::kConvertedByteSlowly : WorkWeight::kConvertedByte;
  const uint64_t badSequence = slow ? WorkWeight::kBadSequenceSlowly : WorkWeight::kBadSequence;
  const std::string& source = context.Text("source");
  // Room for what a text of the sets scripts name usually grows to, and at most for the
  // longest text a variable holds and one part more: growing past that would hold the
  // text twice.
  std::string converted;
  converted.reserve(std::min(2 * source.size(), CVariables::kMaxTextSize + kConversionPart));
  platform::ConvertCharset(source, from, to, converted, platform::InvalidInput::kReplace,
                           [&context, &converted, byte, badSequence](size_t bytesRead, size_t badSequences) {
                             return context.CountWork(byte * bytesRead + badSequence * badSequences) &&
                                    converted.size() <= CVariables::kMaxTextSize;
                           });
  if (!context.WorkEnded()) context.SetText(context.Name(), converted);
}

void ConvertEncoding(const CVarContext& context) {
  if (!context.Has("from") || !context.Has("to")) {
    context.LogError(kMissingFromOrTo);
    return;
  }
  const char* from = ScriptCharsetName(context.Text("from"));
  if (!from) {
    context.LogError(kUnknownFrom);
    return;
  }
  const char* to = ScriptCharsetName(context.Text("to"));
  if (!to || to == from) {
    context.LogError(kUnknownTo);
    return;
  }
  StoreConverted(context, from, to);
}

void ToUtf8(const CVarContext& context) {
  StoreConverted(context, kShiftJis, kUtf8);
}

void ToShiftJis(const CVarContext& context) {
  StoreConverted(context, kUtf8, kShiftJis);
}

void CharacterReferenceToUtf8(const CVarContext& context) {
  bool ended = false;
  std::string converted = CharacterReferencesToUtf8(
      context.Text("source"), [&context](uint64_t bytes) { return context.CountWork(bytes); }, &ended);
  if (!ended) context.SetText(context.Name(), converted);
}

// A code unit of the Basic Multilingual Plane, written as UTF-8 without a converter: a
// text may hold millions of references.
void AppendCodeUnit(std::string& out, uint16_t unit) {
  // Neither 0 nor half of a surrogate pair is a character on its own.
  if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) {
    out += "\xEF\xBF\xBD";
  } else if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

}  // namespace

std::string CharacterReferencesToUtf8(const std::string& text, const std::function<bool(uint64_t)>& countWork,
                                      bool* ended) {
  *ended = false;
  std::string result;
  // Counted as it is read: each byte, and each reference.
  if (!countWork(WorkWeight::kTextByte * text.size())) {
    *ended = true;
    return result;
  }
  result.reserve(text.size());
  const char* p = text.c_str();
  const char* end = p + text.size();
  uint64_t references = 0;
  while (p < end) {
    if (p[0] != '&' || p[1] != '#') {
      result.push_back(*p++);
      continue;
    }
    if (++references % kReferencesBetweenCounts == 0 &&
        !countWork(kReferencesBetweenCounts * WorkWeight::kCharacterReference)) {
      *ended = true;
      return std::string();
    }
    const char* digits = p + 2;
    int base = 10;
    if (*digits == 'x' || *digits == 'X') {
      ++digits;
      base = 16;
    }
    const char* after = digits;
    uint32_t number = StrToULong32(digits, &after, base);
    if (after == digits) {  // no number: not a reference
      result.append(p, digits);
      p = digits;
      continue;
    }
    AppendCodeUnit(result, static_cast<uint16_t>(number & 0xFFFF));
    p = after < end ? after + 1 : end;  // the ";" (or whatever ends the digits) goes too
  }
  return result;
}

void AddCharsetOperations(CVarOperationTable& table) {
  table.Add("convert_encoding", ConvertEncoding);
  table.Add("to_utf8", ToUtf8);
  table.Add("to_sjis", ToShiftJis);
  table.Add("character_reference_to_utf8", CharacterReferenceToUtf8);
}

}  // namespace velmora
