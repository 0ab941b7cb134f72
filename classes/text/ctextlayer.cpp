#include "classes/text/ctextlayer.h"

#include <algorithm>
#include <utility>

#include "classes/layer/clayerset.h"
#include "classes/string/mbstring.h"
#include "classes/text/ctextline.h"
#include "classes/text/textkeeps.h"
#include "classes/text/textunits.h"
#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace {

CTextLayer::Lines CopyLines(const CTextLayer::Lines& lines) {
  CTextLayer::Lines copies;
  copies.reserve(lines.size());
  for (const auto& line : lines) copies.push_back(std::dynamic_pointer_cast<CTextLine>(line->Clone(true)));
  return copies;
}

// A group (the engine's click-wait mark, which it moves as a whole) has no width of its
// own: the mark is as wide as the one picture it carries.
int32_t MarkWidth(const IDisplayObject& mark) {
  const auto* group = dynamic_cast<const CLayerSet*>(&mark);
  if (!group || group->GetKind() != CLayerSet::KIND_GROUP || group->GetChildren().size() != 1)
    return mark.GetWidth();
  return group->GetChildren().begin()->second->GetWidth();
}

}  // namespace

CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> renderer, ILayerFactory* layerFactory)
    : renderer_(std::move(renderer)), layerFactory_(layerFactory) {
  lines_.push_back(CreateLine());
  ResetProhibitChars();
}

CTextLayer::CTextLayer() {
  lines_.push_back(CreateLine());
}

CTextLayer::CTextLayer(const CTextLayer& other)
    : IDisplayObject(other),
      CDisplayObject(other),
      renderer_(other.renderer_),
      layerFactory_(other.layerFactory_),
      property_(other.property_),
      encoding_(other.encoding_),
      headProhibited_(other.headProhibited_),
      footProhibited_(other.footProhibited_),
      indentPairs_(other.indentPairs_),
      nest_(other.nest_),
      arranged_(other.arranged_),
      afterNewLine_(other.afterNewLine_),
      carrying_(other.carrying_),
      openClosers_(other.openClosers_),
      indentPositions_(other.indentPositions_),
      currentLine_(other.currentLine_),
      pageHeight_(other.pageHeight_),
      characterCount_(other.characterCount_),
      tweenStart_(other.tweenStart_),
      lines_(CopyLines(other.lines_)),
      outgoingLines_(CopyLines(other.outgoingLines_)),
      ownRandomEngine_(other.ownRandomEngine_),
      randomEngine_(other.randomEngine_ == &other.ownRandomEngine_ ? &ownRandomEngine_ : other.randomEngine_),
      stopRequested_(other.stopRequested_),
      pastBounds_(other.pastBounds_),
      pastBoundsTold_(other.pastBoundsTold_) {}

CTextLayer::~CTextLayer() {
  AbortTweens();
  for (const int32_t id : pageOutTweenIds_) FinishTween(id);
}

std::shared_ptr<IDisplayObject> CTextLayer::Clone(bool copy) const {
  return std::shared_ptr<IDisplayObject>(copy ? new CTextLayer(*this) : new CTextLayer());
}

void CTextLayer::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  ArrangeIfNeeded();
  CMatrix2D m(parent);
  if (!skipOwnTransform) ApplyTransform(m);
  // Each line where it stands on the page.
  for (const auto& line : lines_) line->GetPolygons(m, list, false);
}

int32_t CTextLayer::GetTextWidth() const {
  int32_t widest = 0;
  for (int32_t i = 0; i <= currentLine_; ++i)
    widest = std::max(widest, lines_[static_cast<size_t>(i)]->GetWidth());
  return widest;
}

int32_t CTextLayer::GetTextHeight() const {
  return pageHeight_ + lines_.back()->GetHeight();
}

void CTextLayer::SetEncoding(int32_t encoding) {
  encoding_ = encoding;
  if (renderer_) renderer_->SetEncoding(encoding);
  ResetProhibitChars();
}

void CTextLayer::SetProhibitChars(const std::set<std::string>& head, const std::set<std::string>& foot) {
  headProhibited_.clear();
  footProhibited_.clear();
  if (head.empty()) {
    for (auto& c : DefaultHeadProhibitedChars(encoding_)) headProhibited_.insert(std::move(c));
  } else {
    headProhibited_.insert(head.begin(), head.end());
  }
  if (foot.empty()) {
    for (auto& c : DefaultFootProhibitedChars(encoding_)) footProhibited_.insert(std::move(c));
  } else {
    footProhibited_.insert(foot.begin(), foot.end());
  }
}

void CTextLayer::SetIndent(const std::map<std::string, std::string>& pairs, bool nest) {
  indentPairs_ = pairs;
  nest_ = nest;
}

int32_t CTextLayer::Print(const char* text, const char** rest) {
  if (!text) return characterCount_;
  // Each print has its own unit, so a layer printing from inside another's print
  // cannot overwrite it.
  std::string unit;
  int32_t units = 0;
  for (const char* p = text; *p;) {
    const size_t length = NextTextUnitLength(p, encoding_);
    if (length == 0) break;
    int32_t result = 0;
    if (++units % kUnitsBetweenStopChecks == 0 && stopRequested_ && stopRequested_()) {
      result = kStopped;
    } else {
      unit.assign(p, length);
      result = AddText(unit, std::string());
    }
    if (result < 0) {
      if (rest) *rest = p;
      return result;
    }
    p += length;
  }
  return characterCount_;
}

bool CTextLayer::HasRoomFor(const std::string& unit, const std::string& ruby) const {
  int64_t characters = 0;
  for (const std::string* text : {&unit, &ruby}) {
    for (const char* p = text->c_str(); *p; p = NextChar(p, encoding_)) {
      if (characterCount_ + ++characters > kMostCharacters) return false;
    }
  }
  return true;
}

int64_t CTextLayer::BytesKept(const CTextBlock& block) const {
  int64_t bytes = TextKeeps::kBlockBytes;
  for (const CTextBlock::Chars* chars : {&block.GetChars(), &block.GetRubyChars()}) {
    for (const CharPtr& c : *chars) {
      bytes += TextKeeps::kCharacterBytes;
      if (const std::shared_ptr<ILayer>& glyph = c->GetGlyphLayer())
        bytes += TextKeeps::PreparedCopyBytes(glyph->GetWidth(), glyph->GetHeight(), property_, screenWidth_,
                                              screenHeight_);
    }
  }
  return bytes;
}

int32_t CTextLayer::RefuseLine() {
  if (static_cast<int64_t>(lines_.size()) >= kMostLines) {
    pastBounds_ = true;
    return lineRefusal_ = kPastPageBounds;
  }
  if (pixelBudget_ && pixelBudget_->Take(TextKeeps::kLineBytes, {})) return lineRefusal_ = kPastBudget;
  return 0;
}

bool CTextLayer::TakePastBoundsNotice() {
  if (!pastBounds_ || pastBoundsTold_) return false;
  pastBoundsTold_ = true;
  return true;
}

int32_t CTextLayer::AddText(const std::string& unit, const std::string& ruby) {
  if (!unit.empty() && unit[0] == '\n') return NewLine();
  // Counted before anything is made: a ruby base that collected a whole script's text
  // is one unit.
  if (!HasRoomFor(unit, ruby)) {
    pastBounds_ = true;
    return kPastPageBounds;
  }
  const int32_t count = characterCount_;
  BlockPtr block = CreateBlock(unit, ruby);
  // A block wider or taller than the text area fits on no page.
  if (property_.width < block->GetWidth() || property_.height < block->GetHeight()) {
    characterCount_ = count;
    return kTooWide;
  }
  if (pixelBudget_ &&
      (pixelBudget_->Take(BytesKept(*block), {}) || (copiesRefused_ && copiesRefused_(*block)))) {
    characterCount_ = count;
    return kPastBudget;
  }
  const int32_t flags = block->GetFlags();
  lineRefusal_ = 0;
  if (AddBlock(std::move(block))) {
    characterCount_ = count;
    return lineRefusal_ != 0 ? lineRefusal_ : kPageFull;
  }
  if ((flags & CTextBlock::FLAG_INDENT_OPEN) && (!IsIndentOpen() || nest_)) {
    // The next lines start just after the opening character.
    indentPositions_.push_back(CurrentLine().GetWidth());
    openClosers_.push_back(indentPairs_[unit]);
  } else if (flags & CTextBlock::FLAG_INDENT_CLOSE) {
    CloseInnermostIndent();
  }
  return characterCount_;
}

int32_t CTextLayer::NewLine() {
  if (const int32_t refused = RefuseLine()) return refused;
  arranged_ = false;
  afterNewLine_ = true;
  CurrentLine().Align(property_);
  pageHeight_ += CurrentLine().GetHeight();
  ++currentLine_;
  lines_.push_back(CreateLine());
  // The page height is tested by the next block placed.
  if (IsIndentOpen()) AddIndentBlock(CurrentLine());
  return characterCount_;
}

void CTextLayer::AddIndentBlock(CTextLine& line) {
  BlockPtr block = CreateBlock(std::string(), std::string());
  block->SetWidth(indentPositions_.back());
  line.AddBlock(std::move(block));
}

void CTextLayer::CloseInnermostIndent() {
  if (!IsIndentOpen()) return;
  openClosers_.pop_back();
  indentPositions_.pop_back();
}

bool CTextLayer::AddBlock(BlockPtr block) {
  arranged_ = false;
  CTextLine& line = CurrentLine();
  const CProperty& p = property_;
  if (p.width < line.GetWidth() + block->GetWidth()) return BreakLineBefore(std::move(block));

  if (p.height < pageHeight_ + block->GetHeight()) return true;
  const CTextLine::Blocks& blocks = line.GetBlocks();
  const bool atLineStart = blocks.empty() || (IsIndentOpen() && blocks.size() == 1 && blocks[0]->IsEmpty());
  if (currentLine_ > 0 && (block->GetFlags() & CTextBlock::FLAG_NO_LINE_START) && atLineStart) {
    CTextLine& previous = *lines_[static_cast<size_t>(currentLine_ - 1)];
    if (p.hung && !carrying_ && previous.GetWidth() != 0 && p.width >= previous.GetWidth()) {
      // Hangs past the right edge of the text area.
      previous.AddBlock(std::move(block));
      previous.Align(p);
      return false;
    }
    if (previous.GetBlocks().size() >= 2) {
      // The previous line's last block comes down to begin this line (and the one
      // before it when that one may not begin a line either), unless they could not
      // all stand here: then nothing moves, so nothing can be dropped.
      if (CarriedBackFits(previous, line, *block)) {
        carrying_ = true;
        BlockPtr moved = previous.PopBlock();
        AddBlock(std::move(moved));
        previous.Align(p);
        return AddBlock(std::move(block));
      }
    }
  }
  carrying_ = false;
  line.AddBlock(std::move(block));
  return false;
}

bool CTextLayer::CarriedBackFits(const CTextLine& previous, const CTextLine& line,
                                 const CTextBlock& block) const {
  const CTextLine::Blocks& blocks = previous.GetBlocks();
  // The blocks that placing the last one brings along, as AddBlock moves them.
  size_t first = blocks.size();
  int32_t height = 0;
  while (first >= 2) {
    const CTextBlock& moved = *blocks[--first];
    height = std::max(height, moved.GetHeight());
    if (!(moved.GetFlags() & CTextBlock::FLAG_NO_LINE_START)) break;
  }
  // They come down in their order and the block follows them: each must fit where it
  // lands (a block of negative kerning makes a sum say nothing of its parts), or the
  // block would break the line again and bring them down once more.
  int32_t x = line.GetWidth();
  for (size_t i = first; i < blocks.size(); ++i)
    if (!FitsAfter(x, blocks[i]->GetWidth())) return false;
  return FitsAfter(x, block.GetWidth()) && property_.height >= pageHeight_ + height;
}

bool CTextLayer::FitsAfter(int32_t& x, int32_t width) const {
  x += width;
  return x <= property_.width;
}

bool CTextLayer::BreakLineBefore(BlockPtr block) {
  CTextLine& line = CurrentLine();
  const CProperty& p = property_;
  const CTextLine::Blocks& blocks = line.GetBlocks();
  if (IsIndentOpen() && blocks.size() == 1 && blocks[0]->IsEmpty()) {
    // The indent leaves no room for the block: it closes here, instead of leaving a
    // line that holds nothing but the indent (which after a page clear would repeat
    // on every page).
    CloseInnermostIndent();
    line.PopBlock();
    return AddBlock(std::move(block));
  }
  // A block that does not fit at the start of a line (one placed while the text area
  // was wider) stands on no line of this page: breaking would only add empty lines.
  if (blocks.empty()) return true;
  // Nothing has moved yet: a line refused leaves the page as it was.
  if (RefuseLine()) return true;

  // Blocks that may not end a line go down with the block, unless the next line could
  // not hold them and the block after them: then they stay, since carrying them would
  // lose them, or break the next line the same way again.
  size_t keep = blocks.size();
  while (keep >= 2 && (blocks[keep - 1]->GetFlags() & CTextBlock::FLAG_NO_LINE_END)) --keep;
  if (keep < blocks.size()) {
    int32_t remaining = 0;
    int32_t carriedHeight = 0;
    // The next line starts at the indent unless the block closes it there.
    int32_t x = IsIndentOpen() && p.width >= indentPositions_.back() + block->GetWidth()
                    ? indentPositions_.back()
                    : 0;
    bool fits = true;
    for (size_t i = 0; i < blocks.size(); ++i) {
      int32_t& tallest = i < keep ? remaining : carriedHeight;
      tallest = std::max(tallest, blocks[i]->GetHeight());
      if (i >= keep) fits = FitsAfter(x, blocks[i]->GetWidth()) && fits;
    }
    fits = FitsAfter(x, block->GetWidth()) && fits;
    if (remaining == 0) remaining = StandardBlockHeight(p);
    if (!fits || p.height < pageHeight_ + remaining + carriedHeight) keep = blocks.size();
  }
  std::vector<BlockPtr> carried;
  while (line.GetBlocks().size() > keep) carried.insert(carried.begin(), line.PopBlock());

  line.Align(p);
  pageHeight_ += line.GetHeight();
  ++currentLine_;
  lines_.push_back(CreateLine());
  if (IsIndentOpen()) {
    if (p.width < indentPositions_.back() + block->GetWidth()) {
      CloseInnermostIndent();
    } else {
      AddIndentBlock(CurrentLine());
    }
  }
  for (auto& c : carried) AddBlock(std::move(c));
  return AddBlock(std::move(block));
}

void CTextLayer::SetGlyph(std::shared_ptr<IDisplayObject> mark) {
  for (const auto& line : lines_) {
    for (const auto& block : line->GetBlocks()) block->SetGlyph(nullptr, false);
    line->SetGlyph(nullptr);
  }
  if (!mark) return;
  CTextLine& line = CurrentLine();
  const CTextLine::Blocks& blocks = line.GetBlocks();
  if (blocks.empty()) {
    line.SetGlyph(std::move(mark));
    return;
  }
  // With hanging, the mark may hang past the edge like punctuation.
  const bool fits = property_.hung ? line.GetWidth() <= property_.width
                                   : line.GetWidth() + MarkWidth(*mark) <= property_.width;
  if (fits) {
    blocks.back()->SetGlyph(std::move(mark), false);
  } else {
    blocks.front()->SetGlyph(std::move(mark), true);
  }
}

void CTextLayer::Clear(const TweenInfos& pageOut) {
  if (characterCount_ == 0 && currentLine_ == 0) return;
  AbortTweens();
  DropOutgoingPage();
  if (!pageOut.empty()) {
    // The page stays on screen while it leaves.
    ArrangeIfNeeded();
    RunTweens(pageOut, 0, pageOutTweenIds_);
    outgoingLines_ = std::move(lines_);
  }
  lines_.clear();
  arranged_ = false;
  pastBounds_ = false;
  pastBoundsTold_ = false;
  characterCount_ = 0;
  tweenStart_ = 0;
  currentLine_ = 0;
  pageHeight_ = 0;
  lines_.push_back(CreateLine());
  if (IsIndentOpen()) AddIndentBlock(CurrentLine());
}

void CTextLayer::DropOutgoingPage() {
  for (const int32_t id : pageOutTweenIds_) FinishTween(id);
  pageOutTweenIds_.clear();
  outgoingLines_.clear();
}

void CTextLayer::Arrange() {
  const CProperty& p = property_;
  if (!CurrentLine().GetBlocks().empty()) CurrentLine().Align(p);
  int32_t y = 0;
  int32_t widest = 0;
  for (const auto& line : lines_) {
    line->SetX(p.left);
    line->SetY(p.top + y);
    y += line->GetHeight();
    widest = std::max(widest, line->GetWidth());
  }
  if (p.anchorcenter) {
    switch (p.align) {
      case CTextProperty::ALIGN_LEFT:
        property_.entireanchorx = widest / 2;
        break;
      case CTextProperty::ALIGN_RIGHT:
        property_.entireanchorx = p.width - widest / 2;
        break;
      case CTextProperty::ALIGN_CENTER:
      case CTextProperty::ALIGN_EQUALIZE:
        property_.entireanchorx = p.width / 2;
        break;
      default:
        break;
    }
    property_.entireanchory = y / 2;
  }
  for (const auto& line : lines_) line->ApplyAnchors(p);
  arranged_ = true;
}

void CTextLayer::OnUpdate(const CMatrix2D& world, float alpha, int32_t) {
  ArrangeIfNeeded();
  for (const auto& line : outgoingLines_) line->Update(world, alpha);
  for (const auto& line : lines_) line->Update(world, alpha);
}

void CTextLayer::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  ArrangeIfNeeded();
  // The new page over the leaving one.
  for (const auto& line : outgoingLines_) line->Draw(world, alpha);
  for (const auto& line : lines_) line->Draw(world, alpha);
}

CTextLayer::LinePtr CTextLayer::CreateLine() {
  return std::make_shared<CTextLine>();
}

CTextLayer::BlockPtr CTextLayer::CreateBlock(const std::string& text, const std::string& ruby) {
  return std::make_shared<CTextBlock>(*this, text, ruby);
}

CTextLayer::CharPtr CTextLayer::CreateChar(uint16_t code, bool ruby) {
  return std::make_shared<CTextChar>(*this, code, ruby);
}

}  // namespace velmora
