// The flow tags that move the cursor: the compiler's jumps and conditions, and the
// jump, call and return tags.
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// An absent parameter reads as the empty text.
[[gnu::always_inline]] inline const std::string& Param(const CScriptBlock& block, std::string_view key) {
  static const std::string kAbsent;
  const std::string* value = FindParam(block, key);
  return value ? *value : kAbsent;
}

}  // namespace

void CVelmora::TagGoto(CScriptBlock& block, bool) {
  // The cursor is already past this block, so the block at the new index runs next.
  caret.index = ParamInt(block, "\vindex", 0);
}

void CVelmora::TagIf(CScriptBlock& block, bool) {
  // "if", "elseif" and "loop": a false condition jumps past the body.
  if (ParamInt(block, "estimate", 0) == 0) caret.index = ParamInt(block, "\vindex", 0);
}

void CVelmora::TagJump(CScriptBlock& block, bool) {
  const std::string& file = Param(block, "file");
  const std::string& label = Param(block, "label");
  if (Jump(file, label)) {
    Log(1, "%s(%d): [%s file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。", caret.file.c_str(),
        block.line, block.command.c_str(), file.c_str(), label.c_str());
  }
}

void CVelmora::TagCall(CScriptBlock& block, bool) {
  if (IsCallStackFull()) {
    LogCallTooDeep(block);
    return;
  }
  const std::string& file = Param(block, "file");
  const std::string& label = Param(block, "label");
  if (Call(file, label)) {
    Log(1, "%s(%d): [%s file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。", caret.file.c_str(),
        block.line, block.command.c_str(), file.c_str(), label.c_str());
  }
}

void CVelmora::TagReturn(CScriptBlock&, bool) {
  if (Return()) SetState(EXIT);
}

}  // namespace velmora
