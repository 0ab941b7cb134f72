// A message text layer: typesets scenario text and reveals it character by character.
//
// The message tags hand it text one printable unit at a time (a character, an ASCII
// word, or a ruby base with its ruby). Every unit becomes a block of characters; blocks
// fill lines from left to right, lines break by the Japanese rules (characters that may
// not begin or end a line, punctuation hanging past the edge, indents after opening
// brackets) and stack downward in the text area of the current property until the page
// is full. Lines are positioned lazily, once before the next update, draw or outline
// request. Characters arrive and leave through per-character tweens of the registry.
//
// The layer draws nothing itself: its lines, blocks and characters are display objects,
// and every character shows its glyph through an image layer of the active back-end.
// Game thread only.
//
// A page holds at most kMostLines lines and kMostCharacters characters, whoever prints:
// line feeds start lines without asking whether the page is full (the next block asks),
// and blocks of no height, negative spacing or kerning never fill a page, so without the
// bounds one print could make millions of lines or characters that every frame walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/random/mersenne_twister.hpp>

#include "classes/font/cfontrenderer.h"
#include "classes/graphics/ilayerfactory.h"
#include "classes/graphics/ipixelbudget.h"
#include "classes/layer/cdisplayobject.h"
#include "classes/text/ctextproperty.h"

namespace velmora {

class CTextLine;
class CTextBlock;
class CTextChar;

class CTextLayer : public CDisplayObject {
 public:
  // The look of the text laid out next.
  using CProperty = CTextProperty;

  // One animation of the page's characters (or blocks): each moves from its place
  // displaced by `offset` back into place, or out of place by `offset`, one after the
  // other `delaystep` milliseconds apart.
  struct CTweenInfo {
    enum PROPERTY {
      PROPERTY_X,
      PROPERTY_Y,
      PROPERTY_ALPHA,
      PROPERTY_XSCALE,
      PROPERTY_YSCALE,
      PROPERTY_ROTATE,
      PROPERTY_NONE
    };
    int32_t property = PROPERTY_NONE;
    bool entire = false;  // each block as one object instead of each character
    int32_t ease = 31;    // easing curve id; ids outside 1..30 move linearly
    int32_t offset = 0;   // pixels, 0..255 of alpha, 16.16 scale or degrees
    int32_t duration = 0;
    int32_t delaystep = 0;  // milliseconds per position in the order
    bool random = false;    // the order positions are shuffled
    int32_t yoyo = 0;       // back-and-forth legs
    bool out = false;       // false: from current + offset to current; true: from current to current + offset

    bool operator==(const CTweenInfo& other) const {
      return property == other.property && entire == other.entire && ease == other.ease &&
             offset == other.offset && duration == other.duration && delaystep == other.delaystep &&
             random == other.random && yoyo == other.yoyo && out == other.out;
    }
  };

  // A line of the page, a block of a line (one unit), a character of a block.
  using COneLine = CTextLine;
  using LinePtr = std::shared_ptr<CTextLine>;
  using BlockPtr = std::shared_ptr<CTextBlock>;
  using CharPtr = std::shared_ptr<CTextChar>;
  using Lines = std::vector<LinePtr>;
  using TweenInfos = std::vector<CTweenInfo>;
  // The engine's generator: random reveal orders are reproducible where it is.
  using RandomEngine = boost::random::mt19937;
  // Asked now and then while text is laid out: true when the layout is to end at once.
  using StopCheck = std::function<bool()>;

  // What printing a unit or starting a line gave, beside the character count (0 or
  // more). With each, nothing of that unit or line was made.
  enum Result : int32_t {
    // The unit is wider or taller than the text area: it fits on no page.
    kTooWide = -1,
    // The page is full; the unit fits on the next one.
    kPageFull = -2,
    // The page holds its most lines or characters.
    kPastPageBounds = -3,
    // The pixel budget in force has no room for what the unit or the line would keep.
    kPastBudget = -4,
    // The stop check asked the layout to end.
    kStopped = -5,
  };

  // The most lines and characters (ruby included) of a page. An ordinary page holds a
  // few lines and a few hundred characters; the fullest we know of, a full-HD page in a
  // small font, some 4,000 characters, and 135 lines of the smallest legible size (8
  // pixels) fill 1,080 pixels. The bounds are eight times those characters and thirty
  // times those lines, room for a tall text area scrolled as a roll of credits. A page
  // at the bounds is made in some 20 ms, keeps 30 to 60 MB and is drawn in some 12 ms
  // by the software renderer (release build); past them, one print of a few megabytes
  // made millions of objects that took seconds to make, a gigabyte to keep and half a
  // second every frame.
  static constexpr int32_t kMostLines = 4096;
  static constexpr int32_t kMostCharacters = 32768;
  // Print asks the stop check after every this many units.
  static constexpr int32_t kUnitsBetweenStopChecks = 256;

  // Neither renderer nor factory may be null for a layer that prints; the factory (not
  // owned) must outlive the layer.
  CTextLayer(std::shared_ptr<CFontRenderer> renderer, ILayerFactory* layerFactory);
  ~CTextLayer() override;
  CTextLayer& operator=(const CTextLayer&) = delete;

  // A copy keeps the renderer and factory, copies the page deeply and runs no tweens.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  // The outlines of the page's blocks and glyphs.
  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;

  // The widest line of the page, and the page's height down to the current line's
  // bottom (pixels).
  virtual int32_t GetTextWidth() const;
  virtual int32_t GetTextHeight() const;
  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8; setting it gives it to the renderer and resets
  // the line-breaking sets to the encoding's defaults.
  virtual int32_t GetEncoding() const { return encoding_; }
  virtual void SetEncoding(int32_t encoding);
  // Characters that may not begin (head) or end (foot) a line, each one character in
  // the layer's encoding; an empty set takes the encoding's defaults.
  virtual void SetProhibitChars(const std::set<std::string>& head, const std::set<std::string>& foot);
  virtual void ResetProhibitChars() { SetProhibitChars({}, {}); }
  // Opening character -> closing character: after an opening one, lines start where
  // it ended until its closing one. With nest, an indent may open inside another.
  // Open indents stay open.
  virtual void SetIndent(const std::map<std::string, std::string>& pairs, bool nest);

  // Places a block on the page; true when the page is full (the block is then dropped),
  // or when it would need a line that the page's bounds or the pixel budget refuse
  // (AddText tells which).
  virtual bool AddBlock(BlockPtr block);
  // Prints zero-terminated text unit by unit: the number of characters on the page, or
  // a Result for the unit that was not printed (`rest`, when given, then points at it;
  // nothing from it on is printed). Asks the stop check now and then.
  virtual int32_t Print(const char* text, const char** rest);
  virtual int32_t Print(const char* text) { return Print(text, nullptr); }
  // Prints one unit with a ruby text above it (empty for none); results as Print. A
  // line feed starts a new line.
  virtual int32_t AddText(const std::string& unit, const std::string& ruby);
  // Starts a new line: the character count, or kPastPageBounds or kPastBudget when no
  // line was started.
  virtual int32_t NewLine();
  // Shows the click-wait mark after the text (or at the start of the next line when
  // it does not fit); an empty one removes it.
  virtual void SetGlyph(std::shared_ptr<IDisplayObject> mark);
  // Ends the page. With tween records the page leaves through them while the next one
  // is written; otherwise it goes at once. Open indents and the line-breaking sets stay.
  virtual void Clear(const TweenInfos& pageOut);
  virtual void Clear() { Clear(TweenInfos()); }

  // The most character tweens that the runs of one page start (records x characters).
  // A game's page holds a few hundred characters moved through one to three records;
  // a full-HD page in a small font, some 4,000 through a handful: 20,000 tweens. The
  // bound is six times that, and keeps a page's tweens near 40 MB and their frame step
  // short, where records x characters alone reach gigabytes.
  static constexpr size_t kMaxCharTweensPerPage = size_t{1} << 17;

  // Reveals the page's characters with every record of `tweens`. With keep, only the
  // characters printed since the last run move; otherwise the whole page. The records
  // that would start tweens past kMaxCharTweensPerPage, and those after them, start
  // none.
  virtual void StartCharTweens(const TweenInfos& tweens, bool keep);
  // Every running character tween jumps to its end.
  virtual void AbortTweens();
  virtual void ResetShow();
  virtual bool IsCharTweensFinished() const;
  // The tweens of the leaving page.
  virtual bool IsExtraTweensFinished() const;

  // Positions the lines in the text area and the blocks about the entire anchor.
  virtual void Arrange();
  // The reveal order of each animated character (from character number `first` on),
  // of each ruby character, and of each block of the page.
  virtual void CollectCharTweens(int32_t first, std::deque<int32_t>& charOrders,
                                 std::deque<float>& rubyOrders, std::deque<int32_t>& blockOrders) const;

  CProperty& GetProperty() { return property_; }
  const CProperty& GetProperty() const { return property_; }
  CFontRenderer* GetFontRenderer() const { return renderer_.get(); }
  ILayerFactory* GetLayerFactory() const { return layerFactory_; }
  const Lines& GetLines() const { return lines_; }
  const Lines& GetOutgoingLines() const { return outgoingLines_; }
  // Characters on the page, ruby included.
  int32_t GetCharacterCount() const { return characterCount_; }
  // Null goes back to the layer's own generator.
  void SetRandomEngine(RandomEngine* engine) { randomEngine_ = engine ? engine : &ownRandomEngine_; }
  // While set (not owned; a copy of the layer has none), every character made weighs
  // by it the glyph page it shows and the hit area a link gives it before it gets
  // them, and goes without what finds no room: it keeps its place in the layout. What
  // the text keeps beside (textkeeps.h) is weighed too, each block before it is placed
  // and each line before it starts, the prepared copies cut to a screen of
  // `screenWidth` x `screenHeight`: a unit or line that finds no room is not made
  // (kPastBudget).
  void SetPixelBudget(IPixelBudget* budget, int32_t screenWidth = 0, int32_t screenHeight = 0) {
    pixelBudget_ = budget;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
  }
  IPixelBudget* GetPixelBudget() const { return pixelBudget_; }
  // Asked with the pixel budget for each block before it is placed: true when the
  // copies of its glyphs, scaled and turned further by the transforms of this layer and
  // of what holds it, pass the budget beyond what the block's own weight took. The unit
  // is then not made (kPastBudget). None by default; a copy of the layer has none.
  using CopiesCheck = std::function<bool(const CTextBlock&)>;
  void SetCopiesCheck(CopiesCheck copiesRefused) { copiesRefused_ = std::move(copiesRefused); }
  const CopiesCheck& GetCopiesCheck() const { return copiesRefused_; }
  int32_t GetBudgetScreenWidth() const { return screenWidth_; }
  int32_t GetBudgetScreenHeight() const { return screenHeight_; }
  // The check that a long layout asks (a copy of the layer keeps it); none by default.
  void SetStopCheck(StopCheck stopRequested) { stopRequested_ = std::move(stopRequested); }
  // True the first time it is asked after a print of the page passed the page's bounds,
  // so that the caller tells of it once a page.
  bool TakePastBoundsNotice();

 protected:
  // For Clone: a layer without renderer or factory that prints nothing visible.
  CTextLayer();
  CTextLayer(const CTextLayer& other);

  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

  // The factory hooks of the page.
  virtual LinePtr CreateLine();
  virtual BlockPtr CreateBlock(const std::string& text, const std::string& ruby);
  virtual CharPtr CreateChar(uint16_t code, bool ruby);

  CTextLine& CurrentLine() { return *lines_.back(); }
  bool IsIndentOpen() const { return !indentPositions_.empty(); }
  void ArrangeIfNeeded() {
    if (!arranged_) Arrange();
  }

 private:
  // Blocks and characters read the layer's state when they are built.
  friend class CTextBlock;
  friend class CTextChar;

  // The block that keeps a line's start at the innermost indent.
  void AddIndentBlock(CTextLine& line);
  void CloseInnermostIndent();
  // Whether the blocks that would come down from `previous` to begin `line`, and
  // `block` after them, fit there.
  bool CarriedBackFits(const CTextLine& previous, const CTextLine& line, const CTextBlock& block) const;
  // Moves `x` past a block of the width; whether the block ends within the text area.
  bool FitsAfter(int32_t& x, int32_t width) const;
  // Breaks the line before `block` and places it on the next line.
  bool BreakLineBefore(BlockPtr block);
  // Whether a new line may start: 0, or the Result that refuses it (kept for AddText).
  int32_t RefuseLine();
  // Whether the page has room for the characters of `unit` and `ruby`, counted before
  // any is made.
  bool HasRoomFor(const std::string& unit, const std::string& ruby) const;
  // What the block keeps beside its glyph pages (textkeeps.h).
  int64_t BytesKept(const CTextBlock& block) const;
  // Runs `tweens` over the page's blocks from character `first` on, into `ids`, as long
  // as `ids` stays within kMaxCharTweensPerPage.
  void RunTweens(const TweenInfos& tweens, int32_t first, std::unordered_set<int32_t>& ids);
  void DropOutgoingPage();

  std::shared_ptr<CFontRenderer> renderer_;
  ILayerFactory* layerFactory_ = nullptr;
  CProperty property_;
  int32_t encoding_ = 0;
  std::unordered_set<std::string> headProhibited_;
  std::unordered_set<std::string> footProhibited_;
  std::map<std::string, std::string> indentPairs_;
  bool nest_ = false;
  bool arranged_ = false;
  // The next block is exempt from the line-start and line-end tests.
  bool afterNewLine_ = false;
  // A block is being moved down from the previous line.
  bool carrying_ = false;
  std::deque<std::string> openClosers_;
  std::deque<int32_t> indentPositions_;
  int32_t currentLine_ = 0;
  // The heights of the finished lines of the page.
  int32_t pageHeight_ = 0;
  int32_t characterCount_ = 0;
  int32_t tweenStart_ = 0;
  Lines lines_;
  Lines outgoingLines_;
  std::unordered_set<int32_t> charTweenIds_;
  std::unordered_set<int32_t> pageOutTweenIds_;
  RandomEngine ownRandomEngine_;
  RandomEngine* randomEngine_ = &ownRandomEngine_;
  IPixelBudget* pixelBudget_ = nullptr;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  StopCheck stopRequested_;
  CopiesCheck copiesRefused_;
  // Why the last line was refused while a unit was placed; 0 when none was.
  int32_t lineRefusal_ = 0;
  // A print of the page passed the page's bounds; told of it.
  bool pastBounds_ = false;
  bool pastBoundsTold_ = false;
};

// One registered tween of a character's or block's property (a CTweenInfo PROPERTY);
// 0 for a property outside the list. Coming in (out false), the object stands at
// current + offset at once and returns to its current value.
int32_t CreateCharTween(const std::shared_ptr<IDisplayObject>& object, int32_t property, int32_t ease,
                        int32_t offset, int32_t duration, int32_t delay, int32_t yoyo, bool out);

}  // namespace velmora
