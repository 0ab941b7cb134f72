// The ime tag: the player types a text into a variable, either in a text field over
// the game picture ("type" field) or into the current message layer through the input
// method. The engine waits until Enter; every change reaches the variable at once.
#include <memory>

#include "classes/gui/win32/cime.h"
#include "classes/gui/win32/ctextfield.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

const char kFieldNotMade[] = "%s(%d): [%s] テキストフィールドが作成できません。";

}  // namespace

void CVelmora::TagIme(CScriptBlock& block, bool) {
  const std::string variable = ParamText(block, "varname");
  const uint32_t load = block.foreignLoad;
  const std::string text = ParamText(block, "default");
  if (ParamText(block, "type") == "field") {
    textFieldRect = CRect(ParamInt(block, "left", 0), ParamInt(block, "top", 0), ParamInt(block, "width", 0),
                          ParamInt(block, "height", 0), true);
    textField.reset();
    textField = std::make_unique<CTextField>();
    const CRect field = TextFieldWindowRect();
    if (textField->Create(field.GetX(), field.GetY(), field.GetWidth(), field.GetHeight(), text)) {
      // Nothing could be typed, so the input would be waited for for ever: it ends at
      // once with the text that Enter in an untouched field would leave.
      textField.reset();
      Log(1, kFieldNotMade, caret.file.c_str(), block.line, block.command.c_str());
      SetVariableText(variable, CTextField::InitialText(text), load);
      return;
    }
    textField->SetOnChange(
        [this, variable, load](const std::string& typed) { SetVariableText(variable, typed, load); });
    textField->SetOnEnter([this] { OnImeEnter(); });
  } else {
    ime.reset();
    ime = std::make_unique<CIme>();
    ime->Attach(stage->currentMessageLayer, text);
    ime->SetOnChange(
        [this, variable, load](const std::string& typed) { SetVariableText(variable, typed, load); });
    ime->SetOnEnter([this] { OnImeEnter(); });
  }
  SetState(WAIT);
}

void CVelmora::SetVariableText(const std::string& name, const std::string& text, uint32_t foreignLoad) {
  WriteAsLoad(foreignLoad, "ime", [&](CVelmoraVariables& store) { store.SetString(name, text); });
}

void CVelmora::OnImeEnter() {
  // Not from inside their own enter handlers: the objects go with the next update.
  frameCallbacks.push_back([this] { ime.reset(); });
  frameCallbacks.push_back([this] { textField.reset(); });
  EndWait();
}

}  // namespace velmora
