#include "engine/cscriptblock.h"

#include <utility>

#include "classes/serialize/cserializer.h"
#include "classes/string/mbstring.h"

namespace velmora {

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
}

void CScriptBlock::Load(CSerializer& from) {
  from.Read(line, 2);
  from.Read(command, 3);
  from.Read(params, 4);
  int32_t legacyKind = -1;
  from.Read(legacyKind, 1);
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
  std::string text = command;
  for (const auto& [key, value] : params) {
    text += ',';
    text += key;
    text += ',';
    text += ReplaceAll(value, ",", "\\,");
  }
  return text;
}

}  // namespace velmora
