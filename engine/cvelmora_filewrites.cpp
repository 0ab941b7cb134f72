// What the tags that write or delete files ask the file layer (filewrites.h), and what
// the game's scripts teach its test of code (codefiles.h).
#include "classes/file/codefiles.h"
#include "classes/file/writtenfiles.h"
#include "engine/compiler/ccompiledscript.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/gameblockindex.h"
#include "engine/savedata/foreign/inerttags.h"

namespace velmora {
namespace {

// A value that the script wrote as it stands, not one an expression makes when the
// block runs.
const std::string* LiteralParam(const CScriptBlock& block, const char* key) {
  auto found = block.params.find(key);
  if (found == block.params.end() || found->second.empty() || found->second[0] == '$') return nullptr;
  return &found->second;
}

// A block whose "file" the game meant as a script: one of the tags that jump, call or
// take scripts, or any with a label. One that only hands its parameters to a handler
// may name a picture there, whose extension no script has.
bool MeansAScript(const CScriptBlock& block) {
  return NamesScriptFile(block) && (block.params.count("label") || !block.params.count("handler"));
}

bool CallsNative(const CScriptBlock& block) {
  if (block.command == "callnative") return true;
  auto handler = block.params.find("handler");
  return handler != block.params.end() && handler->second == "callnative";
}

}  // namespace

FileNamer CVelmora::NamerOfParam(const CScriptBlock& block, const char* key) const {
  if (chosenParams_.block != &block || chosenParams_.mask == 0) return FileNamer::kScript;
  auto found = block.params.find(key);
  if (found == block.params.end()) return FileNamer::kScript;
  const size_t position = static_cast<size_t>(found - block.params.begin());
  return (chosenParams_.mask & ChosenBit(position)) != 0 ? FileNamer::kExpression : FileNamer::kScript;
}

FileWriteRefusal CVelmora::JudgeParamFileWrite(const CScriptBlock& block, const char* key,
                                               const std::string& name, bool deletes) {
  LearnCodeNamesOfAllScripts();
  const FileWriteRefusal refusal = JudgeFileWrite(name, NamerOfParam(block, key));
  if (refusal != FileWriteRefusal::kNone) LogRefusedFileWrite(block, name, refusal, deletes);
  return refusal;
}

void CVelmora::LogRefusedFileWrite(const CScriptBlock& block, const std::string& name,
                                   FileWriteRefusal refusal, bool deletes) {
  if (refusal == FileWriteRefusal::kCode) {
    if (deletes) {
      Log(1, "%s(%d): [%s] %s はスクリプトやプログラムのファイルのため、削除しません。", caret.file.c_str(),
          block.line, block.command.c_str(), name.c_str());
    } else {
      Log(1, "%s(%d): [%s] %s はスクリプトやプログラムのファイルのため、書き込みません。", caret.file.c_str(),
          block.line, block.command.c_str(), name.c_str());
    }
  } else if (refusal == FileWriteRefusal::kPlayerData) {
    if (deletes) {
      Log(1, "%s(%d): [%s] %s はプレイヤーのデータのファイルで、名前を式が決めたため、削除しません。",
          caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
    } else {
      Log(1, "%s(%d): [%s] %s はプレイヤーのデータのファイルで、名前を式が決めたため、書き込みません。",
          caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
    }
  } else if (refusal == FileWriteRefusal::kShipped) {
    if (deletes) {
      Log(1, "%s(%d): [%s] %s はゲームが持つファイルで、名前を式が決めたため、削除しません。",
          caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
    } else {
      Log(1, "%s(%d): [%s] %s はゲームが持つファイルで、名前を式が決めたため、書き込みません。",
          caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
    }
  } else if (refusal == FileWriteRefusal::kRecord) {
    if (deletes) {
      Log(1, "%s(%d): [%s] %s は書き込んだファイルの記録のため、削除しません。", caret.file.c_str(),
          block.line, block.command.c_str(), name.c_str());
    } else {
      Log(1, "%s(%d): [%s] %s は書き込んだファイルの記録のため、書き込みません。", caret.file.c_str(),
          block.line, block.command.c_str(), name.c_str());
    }
  } else if (refusal == FileWriteRefusal::kUnrecorded) {
    LogUnrecordedWrite(block, name);
  }
}

bool CVelmora::RefusesUnrecordedWrite(const CScriptBlock& block, const std::string& name) {
  if (CWrittenFiles::Instance().IsKept()) return false;
  LogUnrecordedWrite(block, name);
  return true;
}

void CVelmora::LogUnrecordedWrite(const CScriptBlock& block, const std::string& name) {
  // Every such write of the run is refused for the same reason.
  if (unrecordedWriteLogged_) return;
  unrecordedWriteLogged_ = true;
  Log(1,
      "%s(%d): [%s] %s "
      "を書き込みません。書き込んだファイルの記録を残せないため、スクリプトが名前を決めるファイルは書き込みま"
      "せん。",
      caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
}

void CVelmora::LearnCodeNames(const Script& blocks) {
  for (const auto& block : blocks) {
    if (MeansAScript(*block)) {
      if (const std::string* file = LiteralParam(*block, "file")) LearnScriptName(*file);
    }
    if (CallsNative(*block)) {
      if (const std::string* module = LiteralParam(*block, "module")) LearnLibraryName(*module);
    }
  }
}

void CVelmora::LearnCodeNamesOfAllScripts() {
  if (allScriptNamesLearned_) return;
  allScriptNamesLearned_ = true;
  for (std::string name : CGameBlockIndex::ListScriptNames()) {
    if (scripts.count(name)) continue;
    CCompiledScript script;
    if (!script.Load(name, charsetKind, nullptr)) LearnCodeNames(script.blocks);
  }
}

}  // namespace velmora
