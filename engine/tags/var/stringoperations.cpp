#include "engine/tags/var/stringoperations.h"

#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "classes/string/bytesearch.h"
#include "classes/string/mbstring.h"
#include "classes/string/splitwalk.h"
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
  context.SetNumber(context.Name(), static_cast<int32_t>(context.Text("source").size()));
}

void Find(const CVarContext& context) {
  // A plain byte search: a match may begin on the second byte of a double-byte
  // character, as scripts written against this operation expect.
  bool ended = false;
  const size_t offset = ByteSearch::Find(
      context.Text("source"), context.Text("string"),
      [&context](uint64_t bytes) { return context.CountWork(WorkWeight::kSearchedByte * bytes); }, &ended);
  if (ended) return;
  context.SetNumber(context.Name(), offset == std::string::npos ? -1 : static_cast<int32_t>(offset));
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
  // The length is a value like any other: the copy, and the copy stored, are counted
  // before they are made.
  if (context.CountWork(2 * WorkWeight::kTextByte * static_cast<uint64_t>(length)))
    context.SetText(context.Name(), source.substr(position, length));
}

// The decimal digits of `number` after `stem`, in place of what followed it.
void AppendIndex(std::string& name, size_t stem, size_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  name.resize(stem);
  name.append(digits, end);
}

void Implode(const CVarContext& context) {
  if (!context.Has("source")) return;
  const std::string& base = context.Text("source");
  const std::string& delimiter = context.TextOr("delimiter", kDefaultDelimiter);
  CVelmoraVariables& variables = context.Variables();
  const int32_t count = variables.GetInt(base + ".size");
  std::string element = base + ".";
  const size_t stem = element.size();
  std::string joined;
  // The size is a saved value like any other: each round counts its name, its
  // element, its delimiter and a word, so that two thousand million rounds end at the
  // work's bound, and hear a stop, long before they are done. A text too long to store
  // ends the joining too: the store then refuses it.
  for (int32_t i = 0; i < count && joined.size() <= CVariables::kMaxTextSize; ++i) {
    AppendIndex(element, stem, static_cast<size_t>(i));
    const CVariant* value = variables.Find(element);
    const std::string* text = value ? &value->Text() : nullptr;
    const uint64_t bytes = element.size() + (text ? text->size() : 0) + (i > 0 ? delimiter.size() : 0);
    if (!context.CountWork(WorkWeight::kJoinedElement + WorkWeight::kTextByte * bytes)) return;
    if (i > 0) joined += delimiter;
    if (text) joined += *text;
  }
  context.SetText(context.Name(), joined);
}

void Explode(const CVarContext& context) {
  if (!context.Has("source")) return;
  const std::string& name = context.Name();
  // Every piece is cut and counted, and found room for in the store, before the first
  // is stored: a text of commas makes no more pieces than the store holds. Kept in
  // blocks that never move, so that the pieces take no more than themselves at once.
  std::deque<std::string> pieces;
  const size_t pieceNameBytes = name.size() + 1 + std::numeric_limits<uint32_t>::digits10 + 1;
  size_t bytes = name.size() + 5;  // name.size
  SplitWalk(
      context.Text("source").c_str(), context.TextOr("delimiter", kDefaultDelimiter),
      context.TextOr("escape", kDefaultEscape),
      [&](std::string& piece) {
        bytes += pieceNameBytes + piece.size();
        pieces.push_back(std::move(piece));
        return pieces.size() <= CVariables::kMostVariables && context.CountWork(WorkWeight::kSplitPiece);
      },
      [&context](uint64_t work) { return context.CountWork(WorkWeight::kSplitStep * work); });
  if (context.WorkEnded() || !context.HasRoomFor(pieces.size() + 1, bytes)) return;
  // Storing copies every piece into a variable of its own, counted before the first.
  if (!context.CountWork(WorkWeight::kTextByte * bytes + WorkWeight::kStoredVariable * pieces.size()) ||
      !context.MayWrite(name + ".size"))
    return;
  context.SetNumber(name + ".size", static_cast<int32_t>(pieces.size()));
  std::string element = name + ".";
  const size_t stem = element.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    AppendIndex(element, stem, i);
    context.SetText(element, pieces[i]);
  }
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
