// Writing a kept page again: its blocks run against a text layer as the message tags
// ran them, fonts and ruby included, and each recorded voice becomes a link that plays
// the voice again.
#include "classes/text/clinkabletextlayer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// The layer's current look changed by the block's text-property parameters.
CFontProperty ChangedProperty(const CTextLayer& layer, const CScriptBlock& block, bool scrollView) {
  CFontProperty property(layer.GetProperty());
  property.ApplyParameters(block.params);
  if (scrollView) property.top = 0;
  return property;
}

}  // namespace

void CBackLog::RenderPage(const std::shared_ptr<CLinkableTextLayer>& layer, const PropertyStack& properties,
                          const Blocks& blocks, bool scrollView) {
  if (!layer) return;
  PropertyStack stack = properties;
  if (scrollView)
    for (CFontProperty& property : stack) property.top = 0;
  if (!stack.empty()) layer->GetProperty() = stack.back();

  bool rubyOpen = false;
  std::string rubyBase;
  std::string rubyText;
  const auto pop = [&] {
    if (stack.size() <= 1) return;
    stack.pop_back();
    layer->GetProperty() = stack.back();
  };
  for (const CScriptBlock& block : blocks) {
    const std::string& command = block.command;
    if (command == "print") {
      const std::string text = ParamText(block, "data");
      if (rubyOpen) {
        rubyBase += text;
      } else {
        layer->Print(text.c_str());
      }
    } else if (command == "rt") {
      layer->NewLine();
    } else if (command == "font") {
      CFontProperty property = ChangedProperty(*layer, block, scrollView);
      const std::string* exclude = FindParam(block, "exclude_backlog");
      if (!exclude || exclude->empty() || *exclude == "0") layer->GetProperty() = property;
      stack.push_back(property);
    } else if (command == "/font") {
      pop();
    } else if (command == "ruby") {
      if (!rubyOpen) {
        rubyOpen = true;
        rubyBase.clear();
        rubyText = ParamText(block, "text");
      }
    } else if (command == "/ruby") {
      if (rubyOpen) {
        rubyOpen = false;
        layer->AddText(rubyBase, rubyText);
      }
    } else if (command == "voice") {
      CFontProperty property = ChangedProperty(*layer, block, false);
      layer->GetProperty() = property;
      stack.push_back(property);
      // The link may outlive this backlog (a loaded save brings a new one) and its
      // layer (a copy takes the links over): it reaches both through their owners.
      std::weak_ptr<CLinkableTextLayer> weak = layer;
      CVelmora* owner = owner_;
      layer->BeginLink([owner, block, weak] { owner->backlog->PlayVoice(block, weak); });
    } else if (command == "/voice") {
      layer->EndLink();
      pop();
    }
  }
  layer->ResetShow();
}

void CBackLog::PlayVoice(const CScriptBlock& voice, const std::weak_ptr<CLinkableTextLayer>& layer) {
  // Played as a load replays a recorded block: a voice that a save from elsewhere
  // brought is weighed against its load's budget, its sound too, and plays no more once
  // that budget is spent.
  CScriptBlock block = voice;
  block.command = "seplay";
  owner_->ReplayTag(block);
  if (std::shared_ptr<CLinkableTextLayer> shown = layer.lock()) shown->EnableLinks();
}

}  // namespace velmora
