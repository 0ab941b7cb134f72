#include "engine/compiler/cvelmoraparser.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "classes/base/clong32.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/scriptsource.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

const char kGoto[] = "\vgoto";
// The commands the compiler makes most, built once.
const std::string kGotoCommand = kGoto;
const std::string kPrintCommand = "print";
const std::string kAtCommand = "@";
const char kIndex[] = "\vindex";
const char kLuaEnd[] = "[/lua]";

const char kLineTagWithoutSettings[] =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
const char kLineTagNotConfigured[] =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";
const char kElseIfWithoutIf[] = "elseif に対応する if が見つかりません。";
const char kElseIfAfterElse[] = "else の次に elseif がきています。";
const char kElseWithoutIf[] = "else に対応する if が見つかりません。";
const char kElseAfterElse[] = "else の次に else がきています。";
const char kEndIfWithoutIf[] = "/if に対応する if が見つかりません。";
const char kEndLoopWithoutLoop[] = "/loop に対応する loop が見つかりません。";
const char kIfNotClosed[] = "if に対応する /if が見つかりません。";
const char kLoopNotClosed[] = "loop に対応する /loop が見つかりません。";
const char kBadScpSupportMode[] = "&scpsupport modeパラメータが不正です。";
const char kInternalName[] = "内部用のタグ名やパラメータ名はスクリプトに書けません。無視されます。";

// `name` is `literal`: the lengths first, then the bytes in a comparison of known
// length, which the compiler makes in place instead of calling memcmp.
template <size_t N>
bool Is(std::string_view name, const char (&literal)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Sets the "\vindex" of a jump to the block `target`, in decimal.
void SetIndex(CScriptParser::Params& params, int32_t target) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, target).ptr;
  params.insert_or_assign(std::string_view(kIndex),
                          std::string_view(digits, static_cast<size_t>(end - digits)));
}

const std::string* Find(const CScriptParser::Params& params, const char* key) {
  auto found = params.find(key);
  return found != params.end() ? &found->second : nullptr;
}

std::string Get(const CScriptParser::Params& params, const char* key) {
  const std::string* value = Find(params, key);
  return value ? *value : std::string();
}

}  // namespace

CVelmoraParser::CVelmoraParser() {
  atChars_ = {'@'};
  lineHeadChars_ = {'*'};
  tagChars_ = {{'[', ']'}};
  lineCommentMarkers_ = {"//", ";"};
  blockCommentMarkers_ = {{"/*", "*/"}};
  letterLineTags_ = true;
  escapeChar_ = '\\';

  std::string settings;
  if (!ReadScriptSource("tag.ini", settings)) {
    tagSettings_ = std::make_unique<CIni>();
    tagSettings_->Parse(settings.c_str());
  }
}

CVelmoraParser::~CVelmoraParser() = default;

void CVelmoraParser::Parse() {
  // Scenarios make a block per 30 to 40 bytes: room for one per 24 bytes spares the
  // list of blocks its growing (copied whole each time) on nearly any scenario, and the
  // room left over is never touched.
  if (position_) blocks_.reserve(blocks_.size() + static_cast<size_t>(textEnd_ - position_) / 24);
  CScriptParser::Parse();
  // The table is filled once, at its final size, instead of growing label by label.
  labels_.reserve(labels_.size() + labelDefinitions_.size());
  for (auto& [name, block] : labelDefinitions_) labels_[std::move(name)] = block;  // a later one wins
  labelDefinitions_.clear();
  // Left open, a false condition would jump to block 0 and start the file over.
  for (int32_t line : ifLines_) AddWarningAt(line, kIfNotClosed);
  for (int32_t loopBlock : loopStack_) AddWarningAt(blocks_[loopBlock]->line, kLoopNotClosed);
}

void CVelmoraParser::AddWarning(const std::string& message) {
  AddWarningAt(lineNumber_, message);
}

void CVelmoraParser::AddWarningAt(int32_t line, const std::string& message) {
  AddGameTextWarningAt(line, InGameText(message));
}

void CVelmoraParser::AddGameTextWarningAt(int32_t line, const std::string& message) {
  warnings_.push_back("(" + ToString(line) + "): " + message);
}

// The messages are written in UTF-8; the log takes them in the script's character set,
// next to the script's own names.
std::string CVelmoraParser::InGameText(const std::string& utf8) const {
  std::string converted;
  platform::ConvertCharset(utf8, "UTF-8", platform::CharsetKindName(charsetKind_), converted);
  return converted;
}

CScriptBlock& CVelmoraParser::Append(std::string_view command, int32_t line, Params&& params) {
  return blocks_.emplace_back(command, line, std::move(params));
}

void CVelmoraParser::SetJumpTarget(int32_t blockIndex, int32_t target) {
  SetIndex(blocks_[blockIndex]->params, target);
}

void CVelmoraParser::ScanText() {
  textRunStart_ = position_;
  textRunLine_ = lineNumber_;
  CScriptParser::ScanText();
}

void CVelmoraParser::OnAtChar(char /*atChar*/) {
  Append(kAtCommand, lineNumber_);
}

void CVelmoraParser::OnText(std::string_view run) {
  size_t leadingSpaces = 0;
  while (leadingSpaces < run.size() && run[leadingSpaces] == ' ') ++leadingSpaces;
  if (leadingSpaces > 0 && textRunStart_) {
    // An escaped space keeps itself and everything after it.
    const char* raw = textRunStart_;
    while (*raw == ' ') ++raw;
    if (raw[0] == escapeChar_ && raw[1] == ' ') leadingSpaces = static_cast<size_t>(raw - textRunStart_);
  }
  if (leadingSpaces == run.size()) return;
  run.remove_prefix(leadingSpaces);
  // The block's only parameter, built in place.
  Append(kPrintCommand, textRunLine_).params.AppendInOrder(std::string_view("data"), run);
}

void CVelmoraParser::OnLineTag(char head, const std::string& name, const std::vector<std::string>& args) {
  if (head == '*') {
    labelDefinitions_.emplace_back(name, BlockCount());
    return;
  }
  if (!args.empty() && !tagSettings_) {
    AddWarningAt(tagLine_, kLineTagWithoutSettings);
    return;
  }
  Params params;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string key = tagSettings_->GetString(name.c_str(), ToString(static_cast<int>(i)).c_str());
    if (key.empty()) {
      AddWarningAt(tagLine_, kLineTagNotConfigured);
      return;
    }
    params[key] = args[i];
  }
  OnTag('[', ']', name, params);
}

CVelmoraParser::ControlTag CVelmoraParser::ControlTagOf(std::string_view name) {
  // Most names are ruled out by their first byte.
  switch (name.empty() ? '\0' : name[0]) {
    case 'i':
      return Is(name, "if") ? ControlTag::kIf : ControlTag::kNone;
    case 'e':
      return Is(name, "elseif") ? ControlTag::kElseIf
             : Is(name, "else") ? ControlTag::kElse
                                : ControlTag::kNone;
    case 'l':
      return Is(name, "loop") ? ControlTag::kLoop : ControlTag::kNone;
    case '/':
      return Is(name, "/if")     ? ControlTag::kEndIf
             : Is(name, "/loop") ? ControlTag::kEndLoop
                                 : ControlTag::kNone;
    default:
      return ControlTag::kNone;
  }
}

void CVelmoraParser::ReserveParams(std::string_view name, Params& params, size_t count) {
  // An if, an elseif and a loop get the index of the block their jump goes to.
  const ControlTag kind = ControlTagOf(name);
  const bool getsIndex = kind == ControlTag::kIf || kind == ControlTag::kElseIf || kind == ControlTag::kLoop;
  if (getsIndex) ++count;
  // One parameter is held in place. The index's key sorts before nearly any key a
  // script writes, so its place is kept free in front of the others.
  if (count > 1) params.UseStorage(blocks_.ParamRoom(count), count, getsIndex);
}

void CVelmoraParser::OnTag(char /*open*/, char /*close*/, std::string_view name, Params& params) {
  if (!name.empty() && name[0] == '&') {
    OnPreprocessor(std::string(name), params);
    return;
  }
  if (IsCompilerMadeName(name)) {
    AddWarningAt(tagLine_, kInternalName);
    return;
  }
  for (auto param = params.begin(); param != params.end();) {
    if (IsCompilerMadeName(param->first)) {
      AddWarningAt(tagLine_, kInternalName);
      param = params.erase(param);
    } else {
      ++param;
    }
  }
  const ControlTag kind = ControlTagOf(name);
  if (kind != ControlTag::kNone) {
    OnControlTag(kind, name, params);
    return;
  }
  CScriptBlock& block = Append(name, tagLine_, std::move(params));
  if (Is(name, "lua")) CutLuaScript(block);
}

void CVelmoraParser::OnControlTag(ControlTag kind, std::string_view name, Params& params) {
  if (kind == ControlTag::kIf) {
    ifStack_.push_back(BlockCount());
    jumpListStarts_.push_back(pendingJumps_.size());
    ifLines_.push_back(tagLine_);
    Append(name, tagLine_, std::move(params));
  } else if (kind == ControlTag::kElseIf || kind == ControlTag::kElse) {
    bool isElse = kind == ControlTag::kElse;
    if (ifStack_.empty()) {
      AddWarningAt(tagLine_, isElse ? kElseWithoutIf : kElseIfWithoutIf);
      return;
    }
    if (ifStack_.back() < 0) {
      AddWarningAt(tagLine_, isElse ? kElseAfterElse : kElseIfAfterElse);
      return;
    }
    // The branch before this one ends in a jump to the end of the chain.
    pendingJumps_.push_back(BlockCount());
    Append(kGotoCommand, 0);
    SetJumpTarget(ifStack_.back(), BlockCount());
    if (isElse) {
      ifStack_.back() = -1;
    } else {
      ifStack_.back() = BlockCount();
      Append(name, tagLine_, std::move(params));
    }
  } else if (kind == ControlTag::kEndIf) {
    if (ifStack_.empty()) {
      AddWarningAt(tagLine_, kEndIfWithoutIf);
      return;
    }
    if (ifStack_.back() >= 0) SetJumpTarget(ifStack_.back(), BlockCount());
    for (size_t i = jumpListStarts_.back(); i < pendingJumps_.size(); ++i)
      SetJumpTarget(pendingJumps_[i], BlockCount());
    ifStack_.pop_back();
    pendingJumps_.resize(jumpListStarts_.back());
    jumpListStarts_.pop_back();
    ifLines_.pop_back();
  } else if (kind == ControlTag::kLoop) {
    loopStack_.push_back(BlockCount());
    Append(name, tagLine_, std::move(params));
  } else if (kind == ControlTag::kEndLoop) {
    if (loopStack_.empty()) {
      AddWarningAt(tagLine_, kEndLoopWithoutLoop);
      return;
    }
    int32_t loopBlock = loopStack_.back();
    loopStack_.pop_back();
    SetIndex(Append(kGotoCommand, 0).params, loopBlock);
    SetJumpTarget(loopBlock, BlockCount());
  }
}

void CVelmoraParser::CutLuaScript(CScriptBlock& block) {
  const size_t endLength = std::strlen(kLuaEnd);
  const char* scan = position_;
  int32_t newlines = 0;
  while (*scan && std::strncmp(scan, kLuaEnd, endLength) != 0) {
    if (*scan == '\n') ++newlines;
    scan = NextChar(scan, charsetKind_);
  }
  if (*scan) {
    block.params["script"].assign(position_, scan);
    scan += endLength;
    lineStartCount_ = 0;
  }
  position_ = scan;
  // The Lua text's lines are lines of the file: what follows keeps its true line.
  lineNumber_ += newlines;
}

void CVelmoraParser::OnPreprocessor(const std::string& name, const Params& params) {
  if (name == "&linetag") {
    const std::string* prefix = Find(params, "prefix");
    if (Atoi32(Get(params, "allow")) == 0) {
      lineHeadChars_ = {'*'};
      letterLineTags_ = false;
    } else if (prefix && !prefix->empty()) {
      lineHeadChars_.insert((*prefix)[0]);
      letterLineTags_ = false;
    } else {
      lineHeadChars_ = {'*'};
      letterLineTags_ = true;
    }
  } else if (name == "&scpsupport") {
    if (params.empty()) {
      lineEndChars_.clear();
      return;
    }
    const std::string* mode = Find(params, "mode");
    if (mode && *mode == "init") {
      lineEndChars_.clear();
    } else if (mode && (*mode == "add" || *mode == "addsp")) {
      std::string command = Get(params, "command");
      lineEndChars_[Get(params, "char")] += !command.empty() && command[0] == '@' ? "@" : "[" + command + "]";
    } else {
      AddWarningAt(tagLine_, kBadScpSupportMode);
    }
  } else if (name == "&autoinsert") {
    std::string target = Get(params, "target");
    if (target == "blankline") {
      blankLineInsert_ = Get(params, "command");
    } else if (target == "linehead") {
      lineHeadInsert_ = Get(params, "command");
    } else if (target == "lineend") {
      lineEndInsert_ = Get(params, "command");
    }
  } else {
    AddGameTextWarningAt(tagLine_, InGameText("未知のプリプロセッサ ") + name +
                                       InGameText(" が見つかりました。無視されます。"));
  }
}

void CVelmoraParser::OnLineHead() {
  if (!lineHeadInsert_.empty()) ParseFragment(lineHeadInsert_);
}

void CVelmoraParser::OnLineEnd(const std::string& lastChar) {
  auto entry = lineEndChars_.find(lastChar);
  if (entry == lineEndChars_.end()) entry = lineEndChars_.find(std::string());
  if (entry != lineEndChars_.end()) ParseFragment(entry->second);
  if (!lineEndInsert_.empty()) ParseFragment(lineEndInsert_);
}

void CVelmoraParser::OnBlankLine() {
  if (!blankLineInsert_.empty()) ParseFragment(blankLineInsert_);
}

void CVelmoraParser::ParseFragment(const std::string& text) {
  if (inFragment_) return;
  // A copy: a directive inside the fragment may replace the very text being compiled.
  const std::string fragment = text;
  const char* savedStart = textStart_;
  const char* savedPosition = position_;
  const char* savedEnd = textEnd_;
  const int32_t savedLineStart = lineStartCount_;
  // Restored too: the fragment's own newlines must not shift the lines of the file,
  // and its text runs must not leave the outer run pointing into the fragment.
  const int32_t savedLine = lineNumber_;
  const char* savedRunStart = textRunStart_;
  const int32_t savedRunLine = textRunLine_;
  const int32_t savedTagLine = tagLine_;

  const size_t firstBlock = blocks_.size();

  textStart_ = position_ = fragment.c_str();
  textEnd_ = textStart_ + std::strlen(textStart_);
  lineStartCount_ = 1;
  inFragment_ = true;
  RunMainLoop();
  inFragment_ = false;

  // Everything the fragment made belongs to the line where it was inserted.
  for (size_t i = firstBlock; i < blocks_.size(); ++i) {
    if (blocks_[i]->line > 0) blocks_[i]->line = savedLine;
  }

  textStart_ = savedStart;
  position_ = savedPosition;
  textEnd_ = savedEnd;
  lineStartCount_ = savedLineStart;
  lineNumber_ = savedLine;
  textRunStart_ = savedRunStart;
  textRunLine_ = savedRunLine;
  tagLine_ = savedTagLine;
}

}  // namespace velmora
