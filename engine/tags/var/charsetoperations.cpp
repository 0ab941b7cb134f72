#include "engine/tags/var/charsetoperations.h"

#include <cstdint>

#include "classes/base/clong32.h"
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
// character; the rest of the text is converted as usual.
std::string Convert(const std::string& text, const char* from, const char* to) {
  std::string converted;
  platform::ConvertCharset(text, from, to, converted, platform::InvalidInput::kReplace);
  return converted;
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
  context.Variables().SetString(context.Name(), Convert(context.Text("source"), from, to));
}

void ToUtf8(const CVarContext& context) {
  context.Variables().SetString(context.Name(), Convert(context.Text("source"), kShiftJis, kUtf8));
}

void ToShiftJis(const CVarContext& context) {
  context.Variables().SetString(context.Name(), Convert(context.Text("source"), kUtf8, kShiftJis));
}

void CharacterReferenceToUtf8(const CVarContext& context) {
  context.Variables().SetString(context.Name(), CharacterReferencesToUtf8(context.Text("source")));
}

std::string CodeUnitToUtf8(uint16_t unit) {
  // Neither 0 nor half of a surrogate pair is a character on its own.
  if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return "\xEF\xBF\xBD";
  const char utf16[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return Convert(std::string(utf16, 2), "UTF-16LE", kUtf8);
}

}  // namespace

std::string CharacterReferencesToUtf8(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    if (p[0] != '&' || p[1] != '#') {
      result.push_back(*p++);
      continue;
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
    result += CodeUnitToUtf8(static_cast<uint16_t>(number & 0xFFFF));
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
