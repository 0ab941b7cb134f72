// The page of a message text layer: lines of blocks of characters.
//
// A line holds blocks from left to right and stands its blocks on its bottom; a block
// is one printed unit (a character, an ASCII word, or a ruby base with its ruby text)
// with one set of text properties and turns, scales and fades with the property's
// "entire" transforms about a point common to the whole text; a character shows one
// glyph through an image layer and turns and scales about its own centre, which is what
// the character tweens animate. All three are display objects, so the text layer's
// matrix and opacity reach every glyph through the usual update and draw passes.
//
// Blocks and characters read their layer's property, encoding, line-breaking sets,
// indent state and renderer when they are built and are never rebuilt afterwards.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"
#include "classes/text/ctextlayer.h"

namespace velmora {

// The opacity, scales and rotation a block takes from the property's "entire" fields
// and a character from its own ones.
struct CTextTransform {
  int32_t alpha = 255;
  int32_t xscale = 0x10000;  // 16.16 fixed point
  int32_t yscale = 0x10000;
  int32_t rotate = 0;  // degrees

  // Writes them and the layout position into the display object.
  void ApplyTo(IDisplayObject& object, int32_t x, int32_t y) const;
};

class CTextChar : public CDisplayObject {
 public:
  // A character of `layer` in its current property (the ruby's with `ruby`). Takes the
  // next character number of the layer, whether or not the font has a glyph for it.
  CTextChar(CTextLayer& layer, uint16_t code, bool ruby);
  ~CTextChar() override = default;
  CTextChar& operator=(const CTextChar&) = delete;

  // A copy shows a copy of the glyph layer.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  // The outline of the glyph layer; nothing without one.
  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;

  // Writes the layout position and the property's opacity, scales and rotation into
  // the display object.
  virtual void ApplyToGlyph();
  // The glyph's width plus kerning; 0 without a glyph.
  virtual int32_t GetAdvance() const { return advance_; }

  int32_t GetIndex() const { return index_; }
  int32_t GetLayoutX() const { return layoutX_; }
  int32_t GetLayoutY() const { return layoutY_; }
  void SetLayoutPosition(int32_t x, int32_t y) {
    layoutX_ = x;
    layoutY_ = y;
  }
  // Empty when the font had no glyph image: the character then draws nothing and gets
  // no tween.
  const std::shared_ptr<ILayer>& GetGlyphLayer() const { return glyph_; }
  // Its own opacity, scales and rotation from the property, whatever its tweens move.
  const CTextTransform& GetRestTransform() const { return transform_; }

 protected:
  CTextChar() = default;
  CTextChar(const CTextChar& other);

  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  int32_t index_ = 0;
  int32_t layoutX_ = 0;
  int32_t layoutY_ = 0;
  std::shared_ptr<ILayer> glyph_;
  int32_t advance_ = 0;
  CTextTransform transform_;
};

// Shared from itself so that a tween of the whole block can hold it weakly.
class CTextBlock : public CDisplayObject, public std::enable_shared_from_this<CTextBlock> {
 public:
  using COneChar = CTextChar;
  using CharPtr = CTextLayer::CharPtr;
  using Chars = std::vector<CharPtr>;

  enum FLAG {
    FLAG_NO_LINE_START = 1,  // may not begin a line
    FLAG_NO_LINE_END = 2,    // may not end a line
    FLAG_INDENT_OPEN = 4,    // opens an indent
    FLAG_INDENT_CLOSE = 8,   // closes the innermost indent
  };

  // The block of `text` with `ruby` above it for `layer`, laid out in its property.
  CTextBlock(CTextLayer& layer, const std::string& text, const std::string& ruby);
  ~CTextBlock() override = default;
  CTextBlock& operator=(const CTextBlock&) = delete;

  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  // Its width-by-height box, then the outlines of its characters and ruby characters.
  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }

  // Writes the layout position and the property's entire opacity, scales and rotation
  // into the display object, then lays out its characters.
  virtual void ApplyToChars();
  // Starts the tweens of `info` on the block or its characters, taking their delays
  // from the fronts of the order queues.
  virtual void StartCharTweens(const CTextLayer::CTweenInfo& info, std::deque<int32_t>& orders,
                               std::deque<float>& rubyOrders, std::unordered_set<int32_t>& ids);
  // Keeps the click-wait mark below the block's start, or after its end.
  virtual void SetGlyph(std::shared_ptr<IDisplayObject> mark, bool below);
  // The first character's number; 0 without characters.
  virtual int32_t GetFirstCharIndex() const;
  // The last ruby character's number when there is ruby, else the last character's; 0
  // without characters.
  virtual int32_t GetLastCharIndex() const;

  void SetWidth(int32_t width) { width_ = width; }
  int32_t GetFlags() const { return flags_; }
  int32_t GetLayoutX() const { return layoutX_; }
  int32_t GetLayoutY() const { return layoutY_; }
  void SetLayoutPosition(int32_t x, int32_t y) {
    layoutX_ = x;
    layoutY_ = y;
  }
  const Chars& GetChars() const { return chars_; }
  const Chars& GetRubyChars() const { return rubyChars_; }
  // The entire opacity, scales and rotation from the property, whatever its tweens move.
  const CTextTransform& GetRestTransform() const { return transform_; }
  // Neither characters nor ruby: the block that holds an indent open.
  bool IsEmpty() const { return chars_.empty() && rubyChars_.empty(); }

 protected:
  CTextBlock() = default;
  CTextBlock(const CTextBlock& other);

  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  // Makes the characters of `text` in the face and size given; their advances summed.
  int32_t MakeChars(CTextLayer& layer, const std::string& text, const std::string& face, uint8_t size,
                    bool ruby, Chars& out);

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t layoutX_ = 0;
  int32_t layoutY_ = 0;
  int32_t flags_ = 0;
  Chars chars_;
  Chars rubyChars_;
  CTextTransform transform_;
  int32_t style_ = 0;
  std::shared_ptr<IDisplayObject> mark_;
};

class CTextLine : public CDisplayObject {
 public:
  using COneBlock = CTextBlock;
  using BlockPtr = CTextLayer::BlockPtr;
  using Blocks = std::vector<BlockPtr>;

  CTextLine() = default;
  ~CTextLine() override = default;
  CTextLine& operator=(const CTextLine&) = delete;

  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  // The outlines of its blocks.
  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;
  // The sum of the blocks' widths and the tallest block's height.
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }

  // Puts the line's anchor on the text area's top-left corner and every block's on
  // the entire anchor, then lays out the blocks' characters.
  virtual void ApplyAnchors(const CTextLayer::CProperty& property);
  // Starts `info` on every block whose characters are numbered from `first` on.
  virtual void StartCharTweens(int32_t first, const CTextLayer::CTweenInfo& info, std::deque<int32_t>& orders,
                               std::deque<float>& rubyOrders, std::unordered_set<int32_t>& ids);
  virtual void AddBlock(BlockPtr block);
  // Takes the last block off; null when there is none.
  virtual BlockPtr PopBlock();
  // Places the blocks by the property's alignment and stands them on the line's
  // bottom; a line without blocks gets the property's standard height.
  virtual void Align(const CTextLayer::CProperty& property);
  // Keeps the click-wait mark at the line's origin.
  virtual void SetGlyph(std::shared_ptr<IDisplayObject> mark);

  const Blocks& GetBlocks() const { return blocks_; }

 protected:
  CTextLine(const CTextLine& other);

  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  Blocks blocks_;
  std::shared_ptr<IDisplayObject> mark_;
};

// The height of a block (and of an empty line) in `property`: ruby row, spacing, text
// row, and the pixels that shadow and outline add.
int32_t StandardBlockHeight(const CTextLayer::CProperty& property);

}  // namespace velmora
