// The dialog tag: a message with OK (and Cancel, when a variable takes the answer) or a
// line of text to type, shown in the run-time dialog while the engine waits in the
// dialog state.
#include "classes/string/mbstring.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {

void CVelmora::TagDialog(CScriptBlock& block, bool) {
  const std::string* answer = FindParam(block, "varname");
  const std::string* field = FindParam(block, "textfield");
  dialogResultVariable = answer ? *answer : std::string();
  dialogLoad = block.foreignLoad;
  if (field) {
    dialogTextVariable = *field;
    dialogTextLimit = ParamInt(block, "textfieldsize", 0);
  } else {
    dialogTextVariable.clear();
    dialogTextLimit = 0;
  }
  const bool failed =
      dialog->Show(stage->window ? stage->window->GetWindowHandle() : nullptr, ParamText(block, "title"),
                   ParamText(block, "message"), answer != nullptr, field != nullptr,
                   [this](bool ok, const std::string& text) { OnDialogClose(ok, text); });
  SetState(DIALOG);
  // A dialog that cannot be shown would be waited for for ever: it is cancelled.
  if (failed) OnDialogClose(false, std::string());
}

void CVelmora::OnDialogClose(bool ok, const std::string& text) {
  WriteAsLoad(dialogLoad, "dialog", [&](CVelmoraVariables& store) {
    if (!dialogResultVariable.empty()) store.SetInt(dialogResultVariable, ok ? 1 : 0);
    if (dialogTextVariable.empty()) return;
    // The limit counts characters by the Shift_JIS rules, whatever the game's set.
    store.SetString(dialogTextVariable,
                    dialogTextLimit != 0 ? SubstrByChars(text, 0, dialogTextLimit, CHARSET_SHIFT_JIS) : text);
  });
  EndWait();
}

}  // namespace velmora
