// Control tags: a tag built at run time, the end of the game, native plug-in calls,
// the macro file list and copying and deleting files.
#include <cstdio>
#include <vector>

#include "classes/file/cvelmorapackfile.h"
#include "classes/file/gamepaths.h"
#include "classes/file/writtenfiles.h"
#include "classes/system/replacefile.h"
#include "classes/system/systemutil.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

constexpr uint32_t kCopyPiece = 1048576;
// A tag tag runs its block at once, inside its own call; a data text that expands to
// another tag tag again would otherwise recurse until the stack runs out.
constexpr int kMaxTagNesting = 32;
int tagNesting = 0;

struct TagNestingGuard {
  TagNestingGuard() { ++tagNesting; }
  ~TagNestingGuard() { --tagNesting; }
};

// Copies the whole file or archive entry through one buffer, into a temporary file
// beside the destination that then replaces it: a failed copy leaves the old file,
// and a file copied onto itself is read whole before it is replaced. True on failure.
bool CopyToFile(CFile& source, const std::string& destination, FileNamer namer) {
  CReplacingFile out;
  if (out.Open(destination, namer)) return true;
  std::vector<uint8_t> buffer(kCopyPiece);
  for (;;) {
    const uint32_t got = source.Read(buffer.data(), kCopyPiece);
    if (got == 0) break;
    if (out.Write(buffer.data(), got)) return true;
  }
  return out.Commit();
}

}  // namespace

void CVelmora::TagTag(CScriptBlock& block, bool engineIssued) {
  CScriptBlock built;
  if (!CScriptBlock::FromTagText(ParamText(block, "data"), built)) {
    Log(1, "%s(%d): パラメータが不正です。", caret.file.c_str(), block.line);
    return;
  }
  if (tagNesting >= kMaxTagNesting) {
    Log(1, "%s(%d): tagタグの入れ子が深すぎます。", caret.file.c_str(), block.line);
    return;
  }
  TagNestingGuard nesting;
  // Every name in a text that an expression made is that expression's choice, and so
  // is every name that the block leaves to a handler.
  built.namesChosen = NamerOfParam(block, "data") == FileNamer::kExpression;
  RunTag(built, engineIssued);
}

void CVelmora::TagExit(CScriptBlock&, bool) {
  SetState(EXIT);
}

void CVelmora::TagCallNative(CScriptBlock& block, bool) {
  // Every failure gives the empty text; nothing is logged.
  const std::string result =
      CallNative(ParamText(block, "module"), ParamText(block, "method"), ParamText(block, "param"));
  variables->SetString(ParamText(block, "result"), result);
}

void CVelmora::TagMacroAdd(CScriptBlock& block, bool) {
  const std::string file = AdmittedSettingName(kMacroFilesField, block, ParamText(block, "file"));
  NoteSetting(kMacroFilesField, block);
  for (const std::string& known : macroFiles) {
    if (known == file) return;
  }
  // Compiled when the macro search first looks into it.
  macroFiles.push_back(file);
}

void CVelmora::TagMacroDel(CScriptBlock& block, bool) {
  const std::string file = ParamText(block, "file");
  NoteSetting(kMacroFilesField, block);
  for (auto known = macroFiles.begin(); known != macroFiles.end(); ++known) {
    if (*known == file) {
      macroFiles.erase(known);
      return;
    }
  }
}

void CVelmora::TagFile(CScriptBlock& block, bool) {
  // A save file still on its way to the disk is in place before a script copies or
  // deletes it: a deleted one would otherwise come back.
  CSaveFileQueue::WaitForAll();
  const std::string command = ParamText(block, "command");
  if (command == "copy") {
    CVelmoraPackFile source;
    const std::string sourceName = ParamText(block, "src");
    // The record of what writers made is read by the engine alone.
    if (IsRecordFileName(sourceName) || source.Open(sourceName.c_str())) {
      Log(1, "%s(%d): ファイルが見つかりません。", caret.file.c_str(), block.line);
      return;
    }
    const std::string destination = ParamText(block, "dst");
    const bool inside = IsInsideGameOrSaveFolder(destination);
    if (inside && (JudgeParamFileWrite(block, "dst", destination, false) != FileWriteRefusal::kNone ||
                   RefusesUnrecordedWrite(block, destination)))
      return;
    if (!inside || CopyToFile(source, destination, NamerOfParam(block, "dst"))) {
      Log(1, "%s(%d): 書き込み先ファイルが作成できません。", caret.file.c_str(), block.line);
    }
  } else if (command == "delete") {
    // Plain files only, and silently but for a refusal: files inside archives stay as
    // they are.
    const std::string target = ParamText(block, "target");
    if (IsInsideGameOrSaveFolder(target) &&
        JudgeParamFileWrite(block, "target", target, true) == FileWriteRefusal::kNone)
      RemoveGameFile(target, NamerOfParam(block, "target"));
  } else if (command == "clear_cache") {
    // Archives and files that appeared since are seen from now on.
    ClearFileCaches();
  }
}

}  // namespace velmora
