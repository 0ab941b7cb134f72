// The scenario compiler: turns one script text into script blocks, a label table and
// warnings.
//
// On top of the tokenizer it makes "print" blocks of text runs and "@" blocks of at
// signs, fills line tags' parameters from "tag.ini", lowers if/elseif/else and loop
// into "\vgoto" jumps carrying "\vindex" block indexes, cuts the text of embedded
// Lua into the "script" parameter of a "lua" block, evaluates the directives whose
// names begin with "&", and compiles the configured fragments of script text at
// blank lines, line heads and line ends. Compilation never fails: each problem
// becomes a warning "(line): message" and the construct is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classes/ini/cini.h"
#include "engine/compiler/cscriptblocks.h"
#include "engine/compiler/cscriptparser.h"
#include "engine/cscriptblock.h"

namespace velmora {

class CVelmoraParser : public CScriptParser {
 public:
  using Blocks = CScriptBlocks;
  using Labels = std::unordered_map<std::string, int32_t>;

  // Reads "tag.ini" through the pack archives; without it line tags cannot take
  // arguments.
  CVelmoraParser();
  ~CVelmoraParser() override;

  // Also warns about an if or a loop still open at the end of the text.
  void Parse() override;

  void OnAtChar(char atChar) override;
  void OnLineTag(char head, const std::string& name, const std::vector<std::string>& args) override;
  void OnTag(char open, char close, std::string_view name, Params& params) override;
  void OnLineHead() override;
  void OnText(std::string_view run) override;
  void OnLineEnd(const std::string& lastChar) override;
  void OnBlankLine() override;

  // Appends "(" line "): " message to the warnings, the message (UTF-8) converted to
  // the script's character set.
  void AddWarning(const std::string& message);
  // Compiles `text` in place of the position; ignored inside another fragment.
  void ParseFragment(const std::string& text);
  void OnPreprocessor(const std::string& name, const Params& params);

  // Moves the compiled blocks out.
  void TakeBlocks(Blocks& out) { out.swap(blocks_); }
  const Blocks& GetBlocks() const { return blocks_; }
  const Labels& GetLabels() const { return labels_; }
  const std::vector<std::string>& GetWarnings() const { return warnings_; }

 protected:
  void ScanText() override;
  // Lends room in the blocks' chunks: the parameters are those of a block, or dropped.
  void ReserveParams(std::string_view name, Params& params, size_t count) override;

 private:
  void AddWarningAt(int32_t line, const std::string& message);
  void AddGameTextWarningAt(int32_t line, const std::string& message);
  std::string InGameText(const std::string& utf8) const;
  // The new block takes `params` for itself.
  CScriptBlock& Append(std::string_view command, int32_t line, Params&& params = Params());
  int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }
  void SetJumpTarget(int32_t blockIndex, int32_t target);
  void CutLuaScript(CScriptBlock& block);
  // The tags that make or close jumps.
  enum class ControlTag { kNone, kIf, kElseIf, kElse, kEndIf, kLoop, kEndLoop };
  static ControlTag ControlTagOf(std::string_view name);
  void OnControlTag(ControlTag kind, std::string_view name, Params& params);

  Blocks blocks_;
  Labels labels_;
  // The labels in the order the text defines them, entered into `labels_` at the end.
  std::vector<std::pair<std::string, int32_t>> labelDefinitions_;
  std::vector<std::string> warnings_;
  std::string blankLineInsert_;
  std::string lineHeadInsert_;
  std::string lineEndInsert_;
  // Last character of a text line to the script text compiled after it; "" holds the
  // entry for any other character.
  std::map<std::string, std::string> lineEndChars_;
  std::unique_ptr<CIni> tagSettings_;
  const char* textRunStart_ = nullptr;
  int32_t textRunLine_ = 1;
  // Per open if: the block whose jump target is still open, or -1 after else.
  std::vector<int32_t> ifStack_;
  // The jumps that must go to the end of their if, those of inner ifs last, and per
  // open if where its own begin.
  std::vector<int32_t> pendingJumps_;
  std::vector<size_t> jumpListStarts_;
  // Per open if: the line of the if, for the warning when it is never closed.
  std::vector<int32_t> ifLines_;
  // Per open loop: the loop block.
  std::vector<int32_t> loopStack_;
  bool inFragment_ = false;
};

}  // namespace velmora
