// Writing a kept page again: its blocks run against a text layer as the message tags
// ran them, fonts and ruby included, and each recorded voice becomes a link that plays
// the voice again. The blocks from elsewhere render within their sizes and budgets
// (foreignpagesizes.h, foreignpagecharge.h), and a long page gives way to a request to
// end the program.
#include <algorithm>

#include "classes/text/clinkabletextlayer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/foreignpagesizes.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// A request to end the program is asked after every this many blocks of a page, beside
// the checks of the prints' own layout.
constexpr size_t kBlocksBetweenStopChecks = 256;

// The layer's current look changed by the block's text-property parameters; a block
// from elsewhere's text area held to the screen of `screenWidth` x `screenHeight`.
CFontProperty ChangedProperty(const CTextLayer& layer, const CScriptBlock& block, bool scrollView,
                              int32_t screenWidth, int32_t screenHeight) {
  CFontProperty property(layer.GetProperty());
  property.ApplyParameters(block.params);
  if (scrollView) property.top = 0;
  if (block.foreignLoad != 0) HoldTextArea(property, screenWidth, screenHeight);
  return property;
}

bool FromElsewhere(const CBackLog::Blocks& blocks) {
  return std::any_of(blocks.begin(), blocks.end(),
                     [](const CScriptBlock& block) { return block.foreignLoad != 0; });
}

// Gives the layer back the budget of pixels it had, however the page's rendering ends.
class OuterBudget {
 public:
  explicit OuterBudget(CTextLayer& layer)
      : layer_(layer),
        budget_(layer.GetPixelBudget()),
        width_(layer.GetBudgetScreenWidth()),
        height_(layer.GetBudgetScreenHeight()) {}
  ~OuterBudget() { layer_.SetPixelBudget(budget_, width_, height_); }
  OuterBudget(const OuterBudget&) = delete;
  OuterBudget& operator=(const OuterBudget&) = delete;

 private:
  CTextLayer& layer_;
  IPixelBudget* budget_;
  int32_t width_;
  int32_t height_;
};

}  // namespace

std::shared_ptr<CForeignPageCharge> CBackLog::RenderPage(const std::shared_ptr<CLinkableTextLayer>& layer,
                                                         const PropertyStack& properties,
                                                         const Blocks& blocks, bool scrollView) {
  if (!layer) return nullptr;
  const int32_t screenWidth = owner_ ? owner_->stage->GetWidth() : 0;
  const int32_t screenHeight = owner_ ? owner_->stage->GetHeight() : 0;
  // A page with blocks from elsewhere is theirs: its sizes are held, and their text is
  // weighed against their loads' budgets and the view's bound while it is shown.
  const bool fromElsewhere = owner_ && FromElsewhere(blocks);
  std::shared_ptr<CForeignPageCharge> charge =
      fromElsewhere ? std::make_shared<CForeignPageCharge>(foreignText_) : nullptr;
  OuterBudget outer(*layer);
  PropertyStack stack = properties;
  for (CFontProperty& property : stack) {
    if (scrollView) property.top = 0;
    if (fromElsewhere) HoldTextArea(property, screenWidth, screenHeight);
  }
  if (!stack.empty()) layer->GetProperty() = stack.back();

  bool rubyOpen = false;
  std::string rubyBase;
  std::string rubyText;
  // The text of blocks from elsewhere found no room once: the rest of theirs makes none.
  bool pastBound = false;
  const auto pop = [&] {
    if (stack.size() <= 1) return;
    stack.pop_back();
    layer->GetProperty() = stack.back();
  };
  for (size_t index = 0; index < blocks.size(); ++index) {
    const CScriptBlock& block = blocks[index];
    if ((index + 1) % kBlocksBetweenStopChecks == 0 && StopRequested()) break;
    const std::string& command = block.command;
    const bool foreign = charge && block.foreignLoad != 0;
    if (charge) {
      if (foreign) charge->RenderFor(owner_->foreignLoads.Find(block.foreignLoad));
      layer->SetPixelBudget(foreign ? charge.get() : nullptr, screenWidth, screenHeight);
    }
    // Its text and lines are left out, its fonts and links still taken.
    const bool leftOut = foreign && pastBound;
    int32_t result = 0;
    if (command == "print") {
      const std::string text = ParamText(block, "data");
      if (rubyOpen) {
        rubyBase += text;
      } else if (!leftOut) {
        result = layer->Print(text.c_str());
      }
    } else if (command == "rt") {
      if (!leftOut) result = layer->NewLine();
    } else if (command == "font") {
      CFontProperty property = ChangedProperty(*layer, block, scrollView, screenWidth, screenHeight);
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
        if (!leftOut) result = layer->AddText(rubyBase, rubyText);
      }
    } else if (command == "voice") {
      CFontProperty property = ChangedProperty(*layer, block, false, screenWidth, screenHeight);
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
    if (foreign) {
      if (const int64_t limit = charge->TakeRefusal()) {
        pastBound = true;
        LogPageTextPastBound(*owner_, block, owner_->foreignLoads.Find(block.foreignLoad), limit);
      }
    }
    if (result == CTextLayer::kStopped) break;
  }
  layer->ResetShow();
  return charge;
}

bool CBackLog::StopRequested() const {
  // The check that long text asks: the engine's own (CVelmora::StopRequested).
  return owner_ && owner_->stage->textStopCheck && owner_->stage->textStopCheck();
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
