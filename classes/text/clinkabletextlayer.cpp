#include "classes/text/clinkabletextlayer.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace {

using CharMap = std::unordered_map<const CTextChar*, CLinkableTextLayer::CLinkableOneChar*>;

void MapChars(const CTextBlock::Chars& from, const CTextBlock::Chars& to, CharMap& map) {
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    map[from[i].get()] = dynamic_cast<CLinkableTextLayer::CLinkableOneChar*>(to[i].get());
  }
}

// Each character of `from` to its copy in `to`, a deep copy of the same lines.
void MapLines(const CTextLayer::Lines& from, const CTextLayer::Lines& to, CharMap& map) {
  for (size_t l = 0; l < from.size() && l < to.size(); ++l) {
    const CTextLine::Blocks& fromBlocks = from[l]->GetBlocks();
    const CTextLine::Blocks& toBlocks = to[l]->GetBlocks();
    for (size_t b = 0; b < fromBlocks.size() && b < toBlocks.size(); ++b) {
      MapChars(fromBlocks[b]->GetChars(), toBlocks[b]->GetChars(), map);
      MapChars(fromBlocks[b]->GetRubyChars(), toBlocks[b]->GetRubyChars(), map);
    }
  }
}

}  // namespace

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CFontRenderer> renderer, ILayerFactory* layerFactory,
                                       ISurfaceFactory* surfaceFactory)
    : CTextLayer(std::move(renderer), layerFactory), surfaceFactory_(surfaceFactory) {}

CLinkableTextLayer::CLinkableTextLayer(const CLinkableTextLayer& other)
    : IDisplayObject(other),
      CTextLayer(other),
      surfaceFactory_(other.surfaceFactory_),
      linksEnabled_(other.linksEnabled_),
      linkOpen_(other.linkOpen_) {
  // The copy's characters have taken the hit areas over; its links list them.
  CharMap map;
  MapLines(other.GetLines(), GetLines(), map);
  MapLines(other.GetOutgoingLines(), GetOutgoingLines(), map);
  for (const LinkPtr& source : other.links_) {
    auto link = std::make_shared<COneLink>(this, source->callback_);
    link->highlighted_ = source->highlighted_;
    for (const CLinkableOneChar* c : source->chars_) {
      const auto found = map.find(c);
      if (found != map.end() && found->second) link->chars_.push_back(found->second);
    }
    links_.push_back(std::move(link));
  }
  auto& source = const_cast<CLinkableTextLayer&>(other);
  source.DropLinks();
  source.linkOpen_ = false;
}

CLinkableTextLayer::~CLinkableTextLayer() {
  DropLinks();
}

std::shared_ptr<IDisplayObject> CLinkableTextLayer::Clone(bool copy) const {
  return std::shared_ptr<IDisplayObject>(copy ? new CLinkableTextLayer(*this) : new CLinkableTextLayer());
}

bool CLinkableTextLayer::AddBlock(BlockPtr block) {
  const CTextBlock* placed = block.get();
  if (CTextLayer::AddBlock(std::move(block))) return true;
  // A block that moves between lines comes through here again and joins again.
  if (linkOpen_ && !links_.empty()) links_.back()->AddChars(*placed);
  return false;
}

void CLinkableTextLayer::Clear(const TweenInfos& pageOut) {
  CTextLayer::Clear(pageOut);
  DropLinks();
  linkOpen_ = false;
}

void CLinkableTextLayer::Arrange() {
  if (linkOpen_) EndLink();
  CTextLayer::Arrange();
}

void CLinkableTextLayer::BeginLink(Callback callback) {
  if (linkOpen_) EndLink();
  links_.push_back(std::make_shared<COneLink>(this, std::move(callback)));
  linkOpen_ = true;
}

void CLinkableTextLayer::EnableLinks() {
  for (const LinkPtr& link : links_) {
    for (CLinkableOneChar* c : link->chars_) c->EnableLink();
  }
}

void CLinkableTextLayer::DisableLinks() {
  for (const LinkPtr& link : links_) {
    for (CLinkableOneChar* c : link->chars_) c->DisableLink();
  }
}

void CLinkableTextLayer::DropLinksIf(const std::function<bool(const Callback&)>& drop) {
  for (auto link = links_.begin(); link != links_.end();) {
    COneLink& one = **link;
    if (!one.callback_ || !drop(one.callback_)) {
      ++link;
      continue;
    }
    for (CLinkableOneChar* c : one.chars_) c->DisableLink();
    // An open link takes no more characters: they print as text.
    if (linkOpen_ && *link == links_.back()) linkOpen_ = false;
    // As DropLinks: an update may still walk a copy of the list.
    one.owner_ = nullptr;
    one.chars_.clear();
    one.callback_ = nullptr;
    link = links_.erase(link);
  }
}

void CLinkableTextLayer::DropLinks() {
  // A link may still be in a copy of the list that an update walks: it must not
  // reach the characters any more.
  for (const LinkPtr& link : links_) {
    link->owner_ = nullptr;
    link->chars_.clear();
  }
  links_.clear();
}

void CLinkableTextLayer::OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) {
  CTextLayer::OnUpdate(world, alpha, dirty);
  // A callback may clear the page or open links: walk the links as they were.
  const std::vector<LinkPtr> links = links_;
  for (const LinkPtr& link : links) link->Update();
}

CTextLayer::CharPtr CLinkableTextLayer::CreateChar(uint16_t code, bool ruby) {
  return std::make_shared<CLinkableOneChar>(*this, code, ruby);
}

CLinkableTextLayer::CLinkableOneChar::CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool ruby)
    : CTextChar(layer, code, ruby) {
  if (!layer.linkOpen_ || !layer.surfaceFactory_ || !layer.GetLayerFactory()) return;
  const CProperty& property = layer.GetProperty();
  // Nothing past the text area can be clicked: kerning and spacing as large as a save
  // or a script may set them would otherwise ask for a gigabyte a character.
  const int32_t width = std::min(GetAdvance(), property.width);
  const int32_t height = std::min(ruby ? property.rubysize + property.spacetop
                                       : property.size + property.spacemiddle + property.spacebottom,
                                  property.height);
  const int32_t pixelBytes = BytesPerPixel(ISurface::PIXEL_A8R8G8B8);
  // A character without extent (no glyph, or kerning or spacing eating it up) cannot
  // be hit; one larger than any surface gets none either, and weighs nothing.
  if (width <= 0 || height <= 0 || !FitsSurface(width, height, pixelBytes)) return;
  IPixelBudget* budget = layer.GetPixelBudget();
  if (budget && budget->Take(int64_t{width} * height * pixelBytes, {})) return;
  std::shared_ptr<ISurface> surface = layer.surfaceFactory_->Create();
  if (!surface || surface->Init(width, height, ISurface::PIXEL_A8R8G8B8, 0)) return;
  surface->Lock();
  surface->Fill(0xFFFFFFFF);
  surface->Unlock();
  hitArea_ = layer.GetLayerFactory()->Create();
  hitArea_->SetSurface(std::move(surface));
  hitArea_->SetY(ruby ? -property.spacetop : -property.spacemiddle);
  hitArea_->SetAlpha(0);
  hitArea_->SetBlendMode(IDisplayObject::BLEND_ADD);
  EnableLink();
}

CLinkableTextLayer::CLinkableOneChar::CLinkableOneChar(const CLinkableOneChar& other)
    : IDisplayObject(other),
      CTextChar(other),
      clicked_(other.clicked_),
      hover_(other.hover_),
      hitArea_(other.hitArea_),
      pulseTween_(other.pulseTween_) {
  auto& source = const_cast<CLinkableOneChar&>(other);
  source.hitArea_.reset();
  source.pulseTween_ = 0;
  // An enabled hit area now reports to the copy.
  if (hitArea_ && hitArea_->GetEventHandler(ILayer::EVENT_CLICK)) EnableLink();
}

CLinkableTextLayer::CLinkableOneChar::~CLinkableOneChar() {
  if (pulseTween_ != 0) AbortTween(pulseTween_);
}

std::shared_ptr<IDisplayObject> CLinkableTextLayer::CLinkableOneChar::Clone(bool copy) const {
  if (copy) return std::shared_ptr<IDisplayObject>(new CLinkableOneChar(*this));
  return CTextChar::Clone(false);
}

void CLinkableTextLayer::CLinkableOneChar::EnableLink() {
  if (!hitArea_) return;
  hitArea_->SetEventHandler(ILayer::EVENT_CLICK, [this] { OnClick(); });
  hitArea_->SetEventHandler(ILayer::EVENT_ROLLOVER, [this] { OnRollOver(); });
  hitArea_->SetEventHandler(ILayer::EVENT_ROLLOUT, [this] { OnRollOut(); });
}

void CLinkableTextLayer::CLinkableOneChar::DisableLink() {
  clicked_ = false;
  hover_ = false;
  if (pulseTween_ != 0) AbortTween(pulseTween_);
  if (!hitArea_) return;
  hitArea_->SetAlpha(0);
  hitArea_->SetEventHandler(ILayer::EVENT_CLICK, nullptr);
  hitArea_->SetEventHandler(ILayer::EVENT_ROLLOVER, nullptr);
  hitArea_->SetEventHandler(ILayer::EVENT_ROLLOUT, nullptr);
}

void CLinkableTextLayer::CLinkableOneChar::StartPulse() {
  if (pulseTween_ != 0) AbortTween(pulseTween_);
  if (!hitArea_) return;
  auto setter = [area = std::weak_ptr<ILayer>(hitArea_)](int alpha) {
    if (auto layer = area.lock()) layer->SetAlpha(alpha);
  };
  auto* pulse = new TTween<int>(std::move(setter), 0, 128, 500, 0);
  pulse->SetYoyo(-1);
  pulseTween_ = RegisterTween(pulse);
}

void CLinkableTextLayer::CLinkableOneChar::StopPulse() {
  if (TTween<int>* pulse = FindTween(pulseTween_)) pulse->SetYoyo(pulse->IsReturning() ? 0 : 1);
}

void CLinkableTextLayer::CLinkableOneChar::OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) {
  CTextChar::OnUpdate(world, alpha, dirty);
  if (hitArea_) hitArea_->Update(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) {
  CTextChar::OnDraw(world, alpha, dirty);
  if (hitArea_) hitArea_->Draw(world, alpha);
}

void CLinkableTextLayer::COneLink::Update() {
  if (!owner_) return;
  bool clicked = false;
  bool hovered = false;
  for (CLinkableOneChar* c : chars_) {
    clicked = c->TakeClick() || clicked;
    hovered = hovered || c->IsHovered();
  }
  if (clicked) {
    owner_->DisableLinks();
    highlighted_ = false;
    // The callback may drop this link with its page.
    const Callback callback = callback_;
    if (callback) callback();
    return;
  }
  if (!highlighted_ && hovered) {
    for (CLinkableOneChar* c : chars_) c->StartPulse();
    highlighted_ = true;
  } else if (highlighted_ && !hovered) {
    for (CLinkableOneChar* c : chars_) c->StopPulse();
    highlighted_ = false;
  }
}

void CLinkableTextLayer::COneLink::AddChars(const CTextBlock& block) {
  for (const auto* list : {&block.GetChars(), &block.GetRubyChars()}) {
    for (const auto& c : *list) {
      if (auto* linkable = dynamic_cast<CLinkableOneChar*>(c.get())) chars_.push_back(linkable);
    }
  }
}

}  // namespace velmora
