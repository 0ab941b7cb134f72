#include "engine/cvelmoravariables.h"

#include <ctime>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "classes/file/gamepaths.h"
#include "classes/serialize/cserializer.h"
#include "classes/system/systemutil.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefolderscope.h"
#include "engine/savefiledate.h"

namespace velmora {
namespace {

using Image = std::unordered_map<std::string, std::string>;

bool StartsWith(const std::string& text, std::string_view prefix) {
  return std::string_view(text).substr(0, prefix.size()) == prefix;
}

// Scopes hold no scopes of their own in anything the engine writes. A save file that
// nests them is corrupt or hostile: the scopes of a scope are not read, so that
// loading can neither exhaust the stack nor make the call-depth bound of the scopes
// multiply with every level.
constexpr int kMaxScopeNesting = 1;
thread_local int loadDepth = 0;

struct LoadDepthGuard {
  LoadDepthGuard() { ++loadDepth; }
  ~LoadDepthGuard() { --loadDepth; }
};

bool IsKeptElsewhere(const std::string& name) {
  return StartsWith(name, "g.") || StartsWith(name, "s.") || StartsWith(name, "t.");
}

}  // namespace

CVelmoraVariables::~CVelmoraVariables() = default;

CVariant* CVelmoraVariables::Find(const std::string& name) {
  if (!scopes_.empty()) {
    if (CVariant* local = scopes_.back()->CVariables::Find(name)) return local;
  }
  return CVariables::Find(name);
}

int32_t CVelmoraVariables::GetInt(const std::string& name) {
  CVariant* value = Find(name);
  return value ? value->ToInt() : 0;
}

std::string CVelmoraVariables::GetString(const std::string& name) {
  CVariant* value = Find(name);
  return value ? value->ToString() : std::string();
}

CVelmoraVariables::Gate::~Gate() {
  store_.gate_ = outer_;
  if (readAbsent_) LayoutChanged();
}

bool CVelmoraVariables::CreatesWhenRead(const std::string& name) {
  if (!gate_ || !IsPlayerData(name)) return true;
  gate_->readAbsent_ = true;
  return false;
}

bool CVelmoraVariables::SetEngineInt(const std::string& name, int32_t value) {
  const Gate open(*this, false);
  return CVelmoraVariables::SetInt(name, value);
}

bool CVelmoraVariables::SetEngineString(const std::string& name, const std::string& value) {
  const Gate open(*this, false);
  return CVelmoraVariables::SetString(name, value);
}

void CVelmoraVariables::Erase(const std::string& name) {
  if (gate_ && (name.empty() ? !Refuse() : !MayWrite(name))) return;
  CVariables::Erase(name);
}

bool CVelmoraVariables::SetInt(const std::string& name, int32_t value) {
  if (gate_ && !MayWrite(name)) return true;
  CVariant* held = CVariables::Find(name);
  // A text is only equal when it is a number: "hello" reads as 0 but is not 0.
  if (held && (!held->IsString() || held->IsNumeric()) && held->ToInt() == value) return false;
  if (held ? Replace(*held, value) : CVariables::SetInt(name, value)) return true;
  if (StartsWith(name, "g.")) globalChanged_ = true;
  return false;
}

bool CVelmoraVariables::SetString(const std::string& name, const std::string& value) {
  if (gate_ && !MayWrite(name)) return true;
  if (RefuseLongText(value.size())) return true;
  CVariant* held = CVariables::Find(name);
  if (held && held->TextEquals(value)) return false;
  if (held ? Replace(*held, value) : CVariables::SetString(name, value)) return true;
  if (StartsWith(name, "g.")) globalChanged_ = true;
  return false;
}

CVelmoraVariables* CVelmoraVariables::PushScope() {
  std::unique_ptr<CVelmoraVariables> scope;
  if (spareScopes_.empty()) {
    scope = std::make_unique<CVelmoraVariables>();
  } else {
    scope = std::move(spareScopes_.back());
    spareScopes_.pop_back();
  }
  scope->SetCharset(GetCharset());
  // The new scope is empty: names find what they found unless it hides variables.
  if (!scopes_.empty() && !scopes_.back()->table_.empty()) LayoutChanged();
  scopes_.push_back(std::move(scope));
  return scopes_.back().get();
}

void CVelmoraVariables::PopScope() {
  if (scopes_.empty()) return;
  std::unique_ptr<CVelmoraVariables> scope = std::move(scopes_.back());
  scopes_.pop_back();
  if (!scope->table_.empty() || (!scopes_.empty() && !scopes_.back()->table_.empty())) LayoutChanged();
  if (spareScopes_.size() >= kMostSpareScopes) return;
  scope->Empty();
  spareScopes_.push_back(std::move(scope));
}

void CVelmoraVariables::Empty() {
  // A new table rather than a cleared one: the order in which a table lists its
  // variables, and so the bytes of a saved scope, depends on its history.
  if (!table_.empty() || !scopes_.empty()) LayoutChanged();
  Table().swap(table_);
  bytes_ = 0;
  textLimitReached_ = false;
  boundReached_ = false;
  quoteChars_.clear();
  QuotesChanged();
  globalChanged_ = false;
  loadedPastBounds_ = false;
  scopes_.clear();
  spareScopes_.clear();
}

CVelmoraVariables* CVelmoraVariables::CurrentScope() const {
  return scopes_.empty() ? nullptr : scopes_.back().get();
}

bool CVelmoraVariables::SetLocal(const std::string& name, const std::string& value) {
  CVelmoraVariables* scope = CurrentScope();
  if (!scope) return true;
  if (gate_ && IsKeptElsewhere(name)) {
    // A temporary is not the player's: hidden or not, nothing of it is kept to tell.
    if (IsPlayerData(name)) Refuse();
    return true;
  }
  return scope->SetString(name, value);
}

bool CVelmoraVariables::ScopesHoldKeptElsewhere() const {
  for (const auto& scope : scopes_)
    for (const auto& [name, value] : scope->table_)
      if (IsKeptElsewhere(name)) return true;
  return false;
}

size_t CVelmoraVariables::PairScopesWithCalls(size_t calls) {
  if (scopes_.size() == calls) return 0;
  const size_t removed = scopes_.size() > calls ? scopes_.size() - calls : 0;
  // The innermost scopes go; new ones come in at the top.
  scopes_.resize(calls);
  for (auto& scope : scopes_) {
    if (scope) continue;
    scope = std::make_unique<CVelmoraVariables>();
    scope->SetCharset(GetCharset());
  }
  LayoutChanged();
  return removed;
}

bool CVelmoraVariables::TakeQuotesOf(const CVelmoraVariables& other) {
  if (quoteChars_ == other.quoteChars_) return false;
  quoteChars_ = other.quoteChars_;
  QuotesChanged();
  return true;
}

void CVelmoraVariables::Save(CSerializer& into) const {
  into.Write(quoteChars_, 1);

  Image image;
  for (const auto& [name, value] : table_) {
    if (!IsKeptElsewhere(name)) image.emplace(name, value.ToString());
  }
  into.Write(image, 2);

  std::deque<const CVelmoraVariables*> scopes;
  for (const auto& scope : scopes_) scopes.push_back(scope.get());
  into.Write(scopes, 3);
}

void CVelmoraVariables::Load(CSerializer& from) {
  LoadDepthGuard depth;
  from.Read(quoteChars_, 1);
  QuotesChanged();

  // No more variables than a store holds: a longer count is not read at all.
  Image image;
  loadedPastBounds_ = from.ReadAtMost(image, 2, static_cast<uint32_t>(mostLoaded_));
  table_.clear();
  for (const auto& [name, text] : image) table_[name].SetString(text);
  RecountBytes();

  scopes_.clear();
  LayoutChanged();
  if (loadDepth > kMaxScopeNesting) return;
  // The serializer hands out the scopes it creates; they are owned from here on. Each
  // belongs to a call, and calls do not nest deeper than the engine lets them.
  std::deque<CVelmoraVariables*> loaded;
  from.ReadAtMost(loaded, 3, CVelmora::kMaxCallDepth);
  for (CVelmoraVariables* scope : loaded) scopes_.emplace_back(scope);
  LayoutChanged();
}

void CVelmoraVariables::SaveByPrefix(CSerializer& into, const std::string& prefix, int32_t id) const {
  Image image;
  for (const auto& [name, value] : table_) {
    if (name.compare(0, prefix.size(), prefix) == 0) image.emplace(name, value.ToString());
  }
  into.Write(image, id);
}

bool CVelmoraVariables::LoadByPrefix(CSerializer& from, int32_t id) {
  Image image;
  if (from.ReadAtMost(image, id, kMostVariables)) return true;
  Size size;
  for (const auto& [name, text] : image) size += {1, name.size() + text.size()};
  if (!size.WithinBounds()) return true;
  for (const auto& [name, text] : image) table_[name].SetString(text);
  RecountBytes();
  LayoutChanged();
  return false;
}

CVariables::Size CVelmoraVariables::LoadedSize() const {
  Size size = GetSize();
  for (const auto& scope : scopes_) size += scope->GetSize();
  return size;
}

bool CVelmoraVariables::LoadedPastBounds() const {
  if (loadedPastBounds_) return true;
  for (const auto& scope : scopes_)
    if (scope->loadedPastBounds_) return true;
  return false;
}

CVariables::Size CVelmoraVariables::GameWideSize() const {
  Size size;
  for (const auto& [name, value] : table_)
    if (StartsWith(name, "g.") || StartsWith(name, "s.")) size += {1, BytesOf(name, value)};
  return size;
}

size_t CVelmoraVariables::DropKeptElsewhere() {
  // A scope is read before the store's own table: one holding such a name would hide
  // the player's data from the game's own expressions, which then write it back.
  size_t dropped = 0;
  for (const auto& scope : scopes_) dropped += scope->DropKeptElsewhere();
  for (auto it = table_.begin(); it != table_.end();) {
    if (IsKeptElsewhere(it->first)) {
      bytes_ -= BytesOf(it->first, it->second);
      it = table_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  if (dropped != 0) LayoutChanged();
  return dropped;
}

bool CVelmoraVariables::IsPlayerData(const std::string& name) {
  return name == "g" || name == "s" || StartsWith(name, "g.") || StartsWith(name, "s.");
}

bool CVelmoraVariables::SetFileUpdateTime(const std::string& name, const std::string& file,
                                          const std::string& format) {
  // A relative name is taken below the save folder, never from the game folder or
  // the archives. Before the first save the folder may not exist: staying in the game
  // folder would then find a file of the game's instead. A name that leaves the folder
  // (absolute, "..", a drive, a link the folder holds) has no time, as a slot name
  // that leaves it is refused: games name the file by variables, which saves set.
  if (!IsInsideSaveFolder(file) || !MayWrite(name)) return true;
  std::tm local{};
  int64_t time = 0;
  {
    CSaveFolderScope folder;
    if (folder.Entered()) time = GetFileModifiedTime(file, &local);
  }
  if (time == 0) return true;

  const SaveFileDate date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
  // Without the "g." change mark: the time is the file's, not the player's data.
  return CVariables::SetString(name, FormatSaveFileDate(format, date));
}

}  // namespace velmora
