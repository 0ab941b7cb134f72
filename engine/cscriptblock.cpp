/*
 * Builds script blocks, compares them, saves and loads them, formats their error lines and
 * round-trips them through tag text. Save always writes fields 2 to 4 and writes fields 5 and 6
 * only when they are set. Load reads those fields plus the legacy field 1. ToTagText and
 * FromTagText are inverses, with ReadsBackFromTagText telling when that holds.
 */
#include "engine/cscriptblock.h"

#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/string/mbstring.h"
#include "classes/string/splitescape.h"

namespace velmora {
namespace {

// The block came from a save from elsewhere (CScriptBlock::foreignLoad).
constexpr int32_t kFromElsewhereField = 5;
constexpr int32_t kNamesChosenField = 6;

}  // namespace

CScriptBlock::CScriptBlock(const std::string& command) : command(command) {}

CScriptBlock::CScriptBlock(const std::string& command, int32_t line) : command(command), line(line) {}

CScriptBlock::CScriptBlock(const std::string& command, const std::string& key, const std::string& value)
    : command(command), params{{key, value}} {}

CScriptBlock::CScriptBlock(const std::string& command, const std::string& key, const std::string& value,
                           int32_t line)
    : command(command), params{{key, value}}, line(line) {}

CScriptBlock::CScriptBlock(std::string_view command, int32_t line, Params&& params)
    : command(command), params(std::move(params)), line(line) {}

bool CScriptBlock::operator==(const CScriptBlock& other) const {
  return line == other.line && command == other.command && params == other.params;
}

void CScriptBlock::Save(CSerializer& into) const {
  into.Write(line, 2);
  into.Write(command, 3);
  into.Write(params, 4);
  // Only a true flag is saved, not the load's number, which lives with the load.
  if (foreignLoad != 0) into.Write(true, kFromElsewhereField);
  if (namesChosen) into.Write(true, kNamesChosenField);
}

void CScriptBlock::Load(CSerializer& from) {
  from.Read(line, 2);
  from.Read(command, 3);
  from.Read(params, 4);
  bool fromElsewhere = false;
  from.Read(fromElsewhere, kFromElsewhereField);
  if (fromElsewhere) foreignLoad = kMarkedInSave;
  bool chosen = false;
  from.Read(chosen, kNamesChosenField);
  // ORed in, so a block already marked stays marked whatever the save holds.
  namesChosen = namesChosen || chosen;
  int32_t legacyKind = -1;
  from.Read(legacyKind, 1);
  // An old text block, for example command "Hello", becomes command "print" with data="Hello";
  // params is set before command is overwritten.
  if (legacyKind == 0) {
    params["data"] = command;
    command = "print";
  }
}

std::string CScriptBlock::MakeErrorMessage(const std::string& file, const std::string& message) const {
  std::string text = file + "(" + ToString(line) + "): [" + command;
  for (const auto& [key, value] : params) text += " " + key + "=\"" + value + "\"";
  return text + "] " + message;
}

std::string CScriptBlock::ToTagText() const {
  constexpr char kSeparator = ',';
  constexpr char kEscape = '\\';
  std::string text;
  AppendEscapedForSplit(text, command, kSeparator, kEscape);
  for (const auto& [key, value] : params) {
    text += kSeparator;
    AppendEscapedForSplit(text, key, kSeparator, kEscape);
    text += kSeparator;
    AppendEscapedForSplit(text, value, kSeparator, kEscape);
  }
  return text;
}

bool CScriptBlock::FromTagText(const std::string& text, CScriptBlock& block) {
  std::vector<std::string> parts;
  SplitString(text.c_str(), parts, ",", "\\");
  // A name and pairs of key and value: an odd count, and a name that is not empty.
  if (parts.size() % 2 == 0 || parts[0].empty()) return false;
  block = CScriptBlock(std::move(parts[0]), 0);
  block.params.reserve(parts.size() / 2);
  // Pairs run from index 1, so with 5 parts i takes 1 and 3.
  for (size_t i = 1; i + 1 < parts.size(); i += 2)
    block.params.Append({std::move(parts[i]), std::move(parts[i + 1])});
  // Equal keys keep only the last value appended.
  block.params.Order(CScriptParams::Repeats::kKeepLast);
  return true;
}

bool CScriptBlock::ReadsBackFromTagText() const {
  const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (command.empty() || holdsNul(command)) return false;
  for (const auto& [key, value] : params)
    if (holdsNul(key) || holdsNul(value)) return false;
  return true;
}

}  // namespace velmora
