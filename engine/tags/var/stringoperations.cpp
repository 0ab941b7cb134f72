#include "engine/tags/var/stringoperations.h"

#include <cstdint>
#include <string>
#include <vector>

#include "classes/string/mbstring.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace velmora {
namespace {

const char kNegativeSubstrRange[] = "positionパラメータまたはlengthパラメータに負の値が設定されています。";
const char kSubstrBeyondSource[] =
    "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";

const std::string kDefaultDelimiter = ",";
const std::string kDefaultEscape = "\\";

void Length(const CVarContext& context) {
  context.Variables().SetInt(context.Name(), static_cast<int32_t>(context.Text("source").size()));
}

void Find(const CVarContext& context) {
  // A plain byte search: a match may begin on the second byte of a double-byte
  // character, as scripts written against this operation expect.
  size_t offset = context.Text("source").find(context.Text("string"));
  context.Variables().SetInt(context.Name(), offset == std::string::npos ? -1 : static_cast<int32_t>(offset));
}

void Substr(const CVarContext& context) {
  const std::string& source = context.Text("source");
  int32_t position = context.Number("position");
  int32_t length = context.Number("length");
  if (position < 0 || length < 0) {
    context.LogError(kNegativeSubstrRange);
    return;
  }
  // Summed in 64 bits: two large values must not wrap around to a small one.
  if (int64_t{position} + length > static_cast<int64_t>(source.size())) {
    context.LogError(kSubstrBeyondSource);
    return;
  }
  context.Variables().SetString(context.Name(), source.substr(position, length));
}

void Implode(const CVarContext& context) {
  if (!context.Has("source")) return;
  const std::string& base = context.Text("source");
  const std::string& delimiter = context.TextOr("delimiter", kDefaultDelimiter);
  CVelmoraVariables& variables = context.Variables();
  int32_t count = variables.GetInt(base + ".size");
  std::string joined;
  // A text too long to store ends the joining: the store then refuses it.
  for (int32_t i = 0; i < count && joined.size() <= CVariables::kMaxTextSize; ++i) {
    if (i > 0) joined += delimiter;
    joined += variables.GetString(base + "." + ToString(i));
  }
  variables.SetString(context.Name(), joined);
}

void Explode(const CVarContext& context) {
  if (!context.Has("source")) return;
  // An empty delimiter splits nothing: the whole text is one piece.
  std::vector<std::string> pieces;
  SplitString(context.Text("source").c_str(), pieces, context.TextOr("delimiter", kDefaultDelimiter),
              context.TextOr("escape", kDefaultEscape));
  CVelmoraVariables& variables = context.Variables();
  const std::string& name = context.Name();
  variables.SetInt(name + ".size", static_cast<int32_t>(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i)
    variables.SetString(name + "." + ToString(static_cast<int>(i)), pieces[i]);
}

}  // namespace

void AddStringOperations(CVarOperationTable& table) {
  table.Add("length", Length);
  table.Add("find", Find);
  table.Add("substr", Substr);
  table.Add("implode", Implode);
  table.Add("explode", Explode);
}

}  // namespace velmora
