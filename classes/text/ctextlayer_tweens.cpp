// How a page's characters arrive and leave: one tween per character (or block) and
// record, delayed by its position in the reveal order.
#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "classes/text/ctextlayer.h"
#include "classes/text/ctextline.h"
#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace {

int32_t ValueOf(const IDisplayObject& object, int32_t property) {
  switch (property) {
    case CTextLayer::CTweenInfo::PROPERTY_X:
      return object.GetX();
    case CTextLayer::CTweenInfo::PROPERTY_Y:
      return object.GetY();
    case CTextLayer::CTweenInfo::PROPERTY_ALPHA:
      return object.GetAlpha();
    case CTextLayer::CTweenInfo::PROPERTY_XSCALE:
      return object.GetXScale();
    case CTextLayer::CTweenInfo::PROPERTY_YSCALE:
      return object.GetYScale();
    default:
      return object.GetRotate();
  }
}

void SetValue(IDisplayObject& object, int32_t property, int32_t value) {
  switch (property) {
    case CTextLayer::CTweenInfo::PROPERTY_X:
      object.SetX(value);
      break;
    case CTextLayer::CTweenInfo::PROPERTY_Y:
      object.SetY(value);
      break;
    case CTextLayer::CTweenInfo::PROPERTY_ALPHA:
      object.SetAlpha(value);
      break;
    case CTextLayer::CTweenInfo::PROPERTY_XSCALE:
      object.SetXScale(value);
      break;
    case CTextLayer::CTweenInfo::PROPERTY_YSCALE:
      object.SetYScale(value);
      break;
    default:
      object.SetRotate(value);
      break;
  }
}

// The engine's generator as the standard library's shuffle takes it.
class ShuffleBits {
 public:
  using result_type = uint32_t;
  explicit ShuffleBits(CTextLayer::RandomEngine& engine) : engine_(engine) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }
  result_type operator()() { return static_cast<result_type>(engine_()); }

 private:
  CTextLayer::RandomEngine& engine_;
};

int32_t SaturatedSum(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t CreateCharTween(const std::shared_ptr<IDisplayObject>& object, int32_t property, int32_t ease,
                        int32_t offset, int32_t duration, int32_t delay, int32_t yoyo, bool out) {
  if (!object || property < CTextLayer::CTweenInfo::PROPERTY_X ||
      property > CTextLayer::CTweenInfo::PROPERTY_ROTATE)
    return 0;
  const int32_t current = ValueOf(*object, property);
  const int32_t displaced = SaturatedSum(current, offset);
  // The tween holds its object weakly: a page that is gone is never written.
  auto setter = [weak = std::weak_ptr<IDisplayObject>(object), property](int value) {
    if (auto target = weak.lock()) SetValue(*target, property, value);
  };
  const int32_t from = out ? current : displaced;
  const int32_t to = out ? displaced : current;
  // Coming in, the object stands displaced from the moment the run starts.
  if (!out) setter(from);
  const int32_t id = RegisterTween(new TTween<int>(std::move(setter), from, to, duration, delay));
  if (TTween<int>* tween = FindTween(id)) {
    tween->SetEase(ease);
    tween->SetYoyo(yoyo);
  }
  return id;
}

void CTextLayer::CollectCharTweens(int32_t first, std::deque<int32_t>& charOrders,
                                   std::deque<float>& rubyOrders, std::deque<int32_t>& blockOrders) const {
  charOrders.clear();
  rubyOrders.clear();
  blockOrders.clear();
  int32_t n = 0;
  for (const auto& line : lines_) {
    for (const auto& block : line->GetBlocks()) {
      if (block->GetFirstCharIndex() < first) continue;
      // The ruby characters share their base's span, spread evenly over it.
      float position = static_cast<float>(n);
      for (size_t i = 0; i < block->GetChars().size(); ++i) charOrders.push_back(n++);
      const CTextBlock::Chars& ruby = block->GetRubyChars();
      if (ruby.empty()) continue;
      const float step = static_cast<float>(block->GetChars().size()) / static_cast<float>(ruby.size());
      for (size_t i = 0; i < ruby.size(); ++i) {
        rubyOrders.push_back(position);
        position = position + step;
      }
    }
  }
  // A block's order is the number of text characters before it on the page.
  n = 0;
  for (const auto& line : lines_) {
    for (const auto& block : line->GetBlocks()) {
      blockOrders.push_back(n);
      n += static_cast<int32_t>(block->GetChars().size());
    }
  }
}

void CTextLayer::RunTweens(const TweenInfos& tweens, int32_t first, std::unordered_set<int32_t>& ids) {
  std::deque<int32_t> charOrders;
  std::deque<float> rubyOrders;
  std::deque<int32_t> blockOrders;
  CollectCharTweens(first, charOrders, rubyOrders, blockOrders);
  // One shuffle serves every record of the run, so records move together; the
  // generator is drawn from only when a record asks for a random order.
  std::deque<int32_t> shuffledChars;
  std::deque<float> shuffledRuby;
  std::deque<int32_t> shuffledBlocks;
  const bool anyRandom =
      std::any_of(tweens.begin(), tweens.end(), [](const CTweenInfo& t) { return t.random; });
  if (anyRandom) {
    shuffledChars = charOrders;
    shuffledRuby = rubyOrders;
    shuffledBlocks = blockOrders;
    ShuffleBits bits(*randomEngine_);
    std::shuffle(shuffledChars.begin(), shuffledChars.end(), bits);
    std::shuffle(shuffledRuby.begin(), shuffledRuby.end(), bits);
    std::shuffle(shuffledBlocks.begin(), shuffledBlocks.end(), bits);
  }
  for (const CTweenInfo& info : tweens) {
    // A record starts at most one tween per block, or per character and ruby character.
    const bool moves =
        info.property >= CTweenInfo::PROPERTY_X && info.property <= CTweenInfo::PROPERTY_ROTATE;
    const size_t most = !moves ? 0 : info.entire ? blockOrders.size() : charOrders.size() + rubyOrders.size();
    if (ids.size() + most > kMaxCharTweensPerPage) break;
    std::deque<int32_t> orders = info.random ? (info.entire ? shuffledBlocks : shuffledChars)
                                             : (info.entire ? blockOrders : charOrders);
    std::deque<float> rubyQueue = info.random ? shuffledRuby : rubyOrders;
    for (const auto& line : lines_) line->StartCharTweens(first, info, orders, rubyQueue, ids);
  }
}

void CTextLayer::StartCharTweens(const TweenInfos& tweens, bool keep) {
  ArrangeIfNeeded();
  if (!keep) tweenStart_ = 0;
  RunTweens(tweens, tweenStart_, charTweenIds_);
  // The next run that keeps moves only what is printed after this one.
  tweenStart_ = characterCount_;
}

void CTextLayer::AbortTweens() {
  for (const int32_t id : charTweenIds_) FinishTween(id);
  charTweenIds_.clear();
}

void CTextLayer::ResetShow() {
  AbortTweens();
  arranged_ = false;
}

bool CTextLayer::IsCharTweensFinished() const {
  return std::none_of(charTweenIds_.begin(), charTweenIds_.end(), IsTweenActive);
}

bool CTextLayer::IsExtraTweensFinished() const {
  return std::none_of(pageOutTweenIds_.begin(), pageOutTweenIds_.end(), IsTweenActive);
}

}  // namespace velmora
