#include "classes/font/cfontrenderer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurfacefactory.h"
#include "tests/classes/font/glyph_reference.h"
#include "tests/support/font_support.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

using test::CellPixels;
using test::ReferenceCell;
using test::TestGlyph;

// A font that delivers the glyphs a test gives it and counts what it is asked.
class FakeFont : public CFont {
 public:
  bool Open(const std::string& face, int32_t, uint8_t size, bool, bool, bool) override {
    ++opens;
    if (refuse) return true;
    openedFace = face;
    size_ = size;
    return false;
  }
  bool GetGlyph(uint16_t code, CGlyph& glyph) override {
    ++glyphRequests;
    auto found = glyphs.find(code);
    if (found == glyphs.end()) return true;
    glyph = found->second.View();
    return false;
  }
  void SetLines(int32_t underscorePosition, int32_t underscoreSize, int32_t strikeoutPosition,
                int32_t strikeoutSize) {
    underscorePosition_ = underscorePosition;
    underscoreSize_ = underscoreSize;
    strikeoutPosition_ = strikeoutPosition;
    strikeoutSize_ = strikeoutSize;
  }

  std::map<uint16_t, TestGlyph> glyphs;
  bool refuse = false;
  int opens = 0;
  int glyphRequests = 0;
  std::string openedFace;
};

// A surface that cannot be given pixels.
class RefusingSurface : public CSurface {
 public:
  bool Init(int32_t, int32_t, PIXEL_BITS, int32_t) override { return true; }
};

// A factory that makes no surface, or only surfaces that refuse their pixels.
class FailingSurfaceFactory : public ISurfaceFactory {
 public:
  std::shared_ptr<ISurface> Create() override {
    ++calls;
    if (returnNull) return nullptr;
    return std::make_shared<RefusingSurface>();
  }
  bool returnNull = true;
  int calls = 0;
};

// A glyph filling a w x h cell with a soft pattern.
TestGlyph Block(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  return TestGlyph::Coverage(width, height, 0, 0, width, height, pixels);
}

class CFontRendererTest : public ::testing::Test {
 protected:
  // A renderer over one fake font, with a face name no other test uses: the glyph
  // cache and the atlases are shared by the whole process.
  std::unique_ptr<CFontRenderer> MakeRenderer(const std::shared_ptr<FakeFont>& font,
                                              ISurfaceFactory* factory = nullptr) {
    return std::make_unique<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font},
                                           factory ? factory : &factory_);
  }
  std::string UniqueFace() {
    return "fake face " + std::to_string(serial_++) + " " +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  CSurfaceFactory factory_;
  static int serial_;
};
int CFontRendererTest::serial_ = 0;

TEST_F(CFontRendererTest, ChoosesTheFirstFontThatOpens) {
  auto refusing = std::make_shared<FakeFont>();
  refusing->refuse = true;
  auto accepting = std::make_shared<FakeFont>();
  accepting->glyphs.emplace(0x41, Block(3, 4));
  CFontRenderer renderer({refusing, accepting}, &factory_);
  const std::string face = UniqueFace();
  EXPECT_FALSE(renderer.SetFont(face, 0x80, 16, true, false, true, false, false));
  EXPECT_EQ(accepting->openedFace, face);
  EXPECT_EQ(renderer.GetFaceName(), face);
  EXPECT_EQ(renderer.GetSize(), 16);
  EXPECT_TRUE(renderer.IsBold());
  EXPECT_FALSE(renderer.IsItalic());
  EXPECT_TRUE(renderer.IsUnderline());
  EXPECT_FALSE(renderer.GetGlyph(0x41, 0xFFFFFF, 0, 0).IsEmpty());

  // No font opens: failure, the previous font stays, the new settings are kept.
  accepting->refuse = true;
  EXPECT_TRUE(renderer.SetFont(face + " other", 0x80, 20, false, true, false, true, false));
  EXPECT_EQ(renderer.GetSize(), 20);
  EXPECT_TRUE(renderer.IsItalic());
  EXPECT_TRUE(renderer.IsStrikeout());
  accepting->glyphs.emplace(0x42, Block(2, 2));
  EXPECT_FALSE(renderer.GetGlyph(0x42, 0xFFFFFF, 0, 0).IsEmpty());  // from the kept font
}

TEST_F(CFontRendererTest, NothingIsDrawnWithoutAFontACodeOrAGlyph) {
  auto font = std::make_shared<FakeFont>();
  auto renderer = MakeRenderer(font);
  EXPECT_TRUE(renderer->GetGlyph(0x41, 0, 0, 0).IsEmpty());  // no font chosen yet
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 16, false, false, false, false, false));
  EXPECT_TRUE(renderer->GetGlyph(0, 0, 0, 0).IsEmpty());
  EXPECT_EQ(font->glyphRequests, 0);
  EXPECT_TRUE(renderer->GetGlyph(0x41, 0, 0, 0).IsEmpty());  // the font has none
  EXPECT_TRUE(renderer->GetGlyph(0x41, 0, 0, 0).IsEmpty());
  EXPECT_EQ(font->glyphRequests, 2);  // failures are not cached
  // A glyph whose bitmap leaves its cell is not drawn.
  font->glyphs.emplace(0x43, TestGlyph::Coverage(2, 2, 1, 0, 2, 2, {1, 2, 3, 4}));
  EXPECT_TRUE(renderer->GetGlyph(0x43, 0, 0, 0).IsEmpty());
}

// Two layers asking for the same face, size, style, colours and code share one cell;
// another colour is another cell.
TEST_F(CFontRendererTest, RenderersShareTheGlyphCache) {
  auto firstFont = std::make_shared<FakeFont>();
  auto secondFont = std::make_shared<FakeFont>();
  firstFont->glyphs.emplace(0x82A0, Block(10, 12));
  secondFont->glyphs.emplace(0x82A0, Block(10, 12));
  auto first = MakeRenderer(firstFont);
  auto second = MakeRenderer(secondFont);
  const std::string face = UniqueFace();
  for (CFontRenderer* renderer : {first.get(), second.get()}) {
    ASSERT_FALSE(renderer->SetFont(face, 0x80, 12, false, false, false, false, false));
    renderer->SetShadow(true);
  }
  const auto before = CFontRenderer::GetCacheStatistics();
  const CFontRenderer::CClippedSurface a = first->GetGlyph(0x82A0, 0x102030, 0x405060, 0);
  const CFontRenderer::CClippedSurface b = second->GetGlyph(0x82A0, 0x102030, 0x405060, 0);
  ASSERT_FALSE(a.IsEmpty());
  EXPECT_EQ(a.GetSurface(), b.GetSurface());
  EXPECT_EQ(a.GetRect().GetX(), b.GetRect().GetX());
  EXPECT_EQ(a.GetRect().GetY(), b.GetRect().GetY());
  EXPECT_EQ(a.GetRect().GetWidth(), 11);  // one more for the shadow
  EXPECT_EQ(secondFont->glyphRequests, 0);
  EXPECT_EQ(CFontRenderer::GetCacheStatistics().glyphs, before.glyphs + 1);

  const CFontRenderer::CClippedSurface red = second->GetGlyph(0x82A0, 0xFF0000, 0x405060, 0);
  EXPECT_FALSE(red.GetSurface() == a.GetSurface() && red.GetRect().GetX() == a.GetRect().GetX() &&
               red.GetRect().GetY() == a.GetRect().GetY());
  EXPECT_EQ(secondFont->glyphRequests, 1);
  second->SetShadow(false);  // the style is part of the key too
  EXPECT_NE(second->GetGlyph(0x82A0, 0x102030, 0x405060, 0).GetRect().GetWidth(), 11);
}

// The passes land in the page at the cell's place, as the formulas say, whatever the
// style and however many cells came before.
TEST_F(CFontRendererTest, DrawsEveryStyleIntoItsCell) {
  auto font = std::make_shared<FakeFont>();
  const TestGlyph glyph = TestGlyph::Coverage(7, 9, 1, 2, 4, 5, {0,   40,  255, 0,    //
                                                                 128, 255, 255, 90,   //
                                                                 255, 17,  200, 255,  //
                                                                 3,   255, 128, 0,    //
                                                                 0,   64,  255, 250});
  font->glyphs.emplace(0x41, glyph);
  font->SetLines(7, 1, 4, 2);
  auto renderer = MakeRenderer(font);
  CGlyphStyle style;
  style.textColour = 0xF0C080;
  style.shadowColour = 0x204060;
  style.outlineColour = 0x90A0B0;
  style.underscorePosition = 7;
  style.underscoreSize = 1;
  style.strikeoutPosition = 4;
  style.strikeoutSize = 2;
  test::ExpectEveryStyleExact(
      *renderer,
      [&](int bits) {
        ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 9, false, false, bits & 4, bits & 8, false));
      },
      0x41, glyph, style);
}

// A space without lines is a clear cell as wide as the font's cell plus the margins;
// with an underline it goes through the passes.
TEST_F(CFontRendererTest, SpacesAreClearCellsUnlessLined) {
  auto font = std::make_shared<FakeFont>();
  font->glyphs.emplace(0x20, TestGlyph::Coverage(6, 12, 0, 0, 0, 0, {}));
  font->glyphs.emplace(0x3000, TestGlyph::Coverage(12, 12, 0, 0, 0, 0, {}));
  font->SetLines(10, 1, 0, 0);
  auto renderer = MakeRenderer(font);
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 12, false, false, false, false, false));
  renderer->SetOutline(true);
  const CFontRenderer::CClippedSurface space = renderer->GetGlyph(0x20, 0xFFFFFF, 0, 0x0000FF);
  ASSERT_FALSE(space.IsEmpty());
  EXPECT_EQ(space.GetRect().GetWidth(), 8);
  EXPECT_EQ(space.GetRect().GetHeight(), 14);
  for (uint32_t pixel : CellPixels(space)) ASSERT_EQ(pixel, 0u);
  EXPECT_EQ(renderer->GetGlyph(0x3000, 0xFFFFFF, 0, 0x0000FF).GetRect().GetWidth(), 14);

  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 12, false, false, true, false, false));
  const std::vector<uint32_t> lined = CellPixels(renderer->GetGlyph(0x20, 0xFFFFFF, 0, 0x0000FF));
  EXPECT_EQ(lined[11 * 8], 0xFFFFFFFFu);  // the underline at row 10 + 1
  EXPECT_EQ(lined[10 * 8] >> 24, 0xFFu);  // its outline above
}

TEST_F(CFontRendererTest, TurnsTextIntoCharacterCodes) {
  auto renderer = MakeRenderer(std::make_shared<FakeFont>());
  struct Case {
    int32_t encoding;
    const char* text;
    uint16_t code;
  };
  const Case cases[] = {
      {2, "\xE3\x81\x82", 0x3042},
      {0, "\x82\xA0", 0x82A0},
      {0, "A\x82", 0x41},
      {0, "\xB1", 0xB1},
      {1, "\xA4\xA2", 0xA4A2},
      {1, "\x8E\xB1", 0x8EB1},
      {2, "A", 0x41},
      {2, "\xF0\x9F\x98\x80", 0xD83D},  // beyond the plane: high surrogate
      {2, "\xE3\x81", 0xFFFD},
      {2, "\xC0\xAF", 0xFFFD},
      {2, "\x80", 0xFFFD},
      {2, "", 0},
      {0, "", 0},
      {5, "A", 0},
  };
  for (const Case& c : cases) {
    renderer->SetEncoding(c.encoding);
    EXPECT_EQ(renderer->GetCharCode(c.text), c.code) << c.encoding << " " << c.text;
    EXPECT_EQ(renderer->GetEncoding(), c.encoding);
  }
}

TEST_F(CFontRendererTest, SetEncodingReachesEveryFont) {
  auto first = std::make_shared<FakeFont>();
  auto second = std::make_shared<FakeFont>();
  CFontRenderer renderer({first, second}, &factory_);
  renderer.SetEncoding(2);
  EXPECT_EQ(first->GetEncoding(), 2);
  EXPECT_EQ(second->GetEncoding(), 2);
}

// Cells go left to right with a free column after each, a row that is full continues
// one pixel below its tallest cell, and a full page gives way to a new one while the
// cells of the old one stay as they were.
TEST_F(CFontRendererTest, FillsAtlasPagesRowByRow) {
  auto font = std::make_shared<FakeFont>();
  font->glyphs.emplace(1, Block(200, 100));
  font->glyphs.emplace(2, Block(200, 150));
  font->glyphs.emplace(3, Block(200, 60));
  font->glyphs.emplace(4, Block(100, 300));
  auto renderer = MakeRenderer(font);
  // A size class of its own (sizes 248 to 255), so the atlas starts empty.
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 250, false, false, false, false, false));
  const auto a = renderer->GetGlyph(1, 0xFFFFFF, 0, 0);
  const auto b = renderer->GetGlyph(2, 0xFFFFFF, 0, 0);
  const auto c = renderer->GetGlyph(3, 0xFFFFFF, 0, 0);
  ASSERT_FALSE(a.IsEmpty() || b.IsEmpty() || c.IsEmpty());
  EXPECT_EQ(a.GetSurface()->GetWidth(), 512);
  EXPECT_EQ(a.GetSurface()->GetHeight(), 512);
  EXPECT_EQ(a.GetRect().GetX(), 0);
  EXPECT_EQ(a.GetRect().GetY(), 0);
  EXPECT_EQ(b.GetRect().GetX(), 201);
  EXPECT_EQ(b.GetRect().GetY(), 0);
  EXPECT_EQ(c.GetRect().GetX(), 0);  // 402 + 200 passes 512: next row
  EXPECT_EQ(c.GetRect().GetY(), 151);
  EXPECT_EQ(c.GetSurface(), a.GetSurface());
  const std::vector<uint32_t> firstPixels = CellPixels(a);

  const auto d = renderer->GetGlyph(4, 0xFFFFFF, 0, 0);  // 151 + 300 fits; the next does not
  EXPECT_EQ(d.GetRect().GetX(), 201);
  EXPECT_EQ(d.GetRect().GetY(), 151);
  font->glyphs.emplace(5, Block(100, 100));
  const auto e = renderer->GetGlyph(5, 0xFFFFFF, 0, 0);
  EXPECT_EQ(e.GetRect().GetX(), 302);
  EXPECT_EQ(e.GetRect().GetY(), 151);
  font->glyphs.emplace(6, Block(150, 100));
  const auto f = renderer->GetGlyph(6, 0xFFFFFF, 0, 0);  // 403 + 150 passes: row at 452, 452 + 100 passes
  EXPECT_NE(f.GetSurface(), a.GetSurface());
  EXPECT_EQ(f.GetRect().GetX(), 0);
  EXPECT_EQ(f.GetRect().GetY(), 0);
  EXPECT_EQ(CellPixels(a), firstPixels);
  EXPECT_EQ(renderer->GetGlyph(1, 0xFFFFFF, 0, 0).GetSurface(), a.GetSurface());
}

TEST_F(CFontRendererTest, ACellLargerThanAPageGetsASurfaceOfItsOwn) {
  auto font = std::make_shared<FakeFont>();
  const TestGlyph wide = Block(700, 40);
  font->glyphs.emplace(0x41, wide);
  auto renderer = MakeRenderer(font);
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 40, false, false, false, false, false));
  renderer->SetOutline(true);
  const auto cell = renderer->GetGlyph(0x41, 0x123456, 0, 0x654321);
  ASSERT_FALSE(cell.IsEmpty());
  EXPECT_EQ(cell.GetSurface()->GetWidth(), 702);
  EXPECT_EQ(cell.GetSurface()->GetHeight(), 42);
  CGlyphStyle style;
  style.outline = true;
  style.textColour = 0x123456;
  style.outlineColour = 0x654321;
  EXPECT_EQ(CellPixels(cell), ReferenceCell(wide, style));
  EXPECT_EQ(renderer->GetGlyph(0x41, 0x123456, 0, 0x654321).GetSurface(), cell.GetSurface());
}

TEST_F(CFontRendererTest, APageThatCannotBeMadeDrawsNothingAndIsTriedAgain) {
  auto font = std::make_shared<FakeFont>();
  font->glyphs.emplace(0x41, Block(3, 3));
  FailingSurfaceFactory failing;
  auto broken = MakeRenderer(font, &failing);
  const std::string face = UniqueFace();
  // A size class no other test touches: its atlas has no page yet.
  ASSERT_FALSE(broken->SetFont(face, 0x80, 232, false, false, false, false, false));
  EXPECT_TRUE(broken->GetGlyph(0x41, 0, 0, 0).IsEmpty());
  EXPECT_TRUE(broken->GetGlyph(0x41, 0, 0, 0).IsEmpty());
  failing.returnNull = false;
  EXPECT_TRUE(broken->GetGlyph(0x41, 0, 0, 0).IsEmpty());
  EXPECT_EQ(failing.calls, 3);
  auto working = MakeRenderer(font);
  ASSERT_FALSE(working->SetFont(face, 0x80, 232, false, false, false, false, false));
  EXPECT_FALSE(working->GetGlyph(0x41, 0, 0, 0).IsEmpty());
}

// The cache keeps at most its limit of pages: the least recently used go first, but a
// glyph already handed out keeps its page and its pixels, and a glyph asked for again
// after its page went is drawn again the same.
TEST_F(CFontRendererTest, TheCacheDropsTheLeastRecentlyUsedPages) {
  auto font = std::make_shared<FakeFont>();
  const TestGlyph big = Block(400, 400);  // one cell per page
  font->glyphs.emplace(0x41, big);
  auto renderer = MakeRenderer(font);
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 240, false, false, false, false, false));
  const int64_t pageBytes = int64_t{CFontRenderer::kPageSize} * CFontRenderer::kPageSize * 4;
  const int pagesToFill = static_cast<int>(CFontRenderer::kGlyphCacheLimitBytes / pageBytes) + 8;

  const CFontRenderer::CClippedSurface first = renderer->GetGlyph(0x41, 0, 0, 0);
  const std::vector<uint32_t> firstPixels = CellPixels(first);
  const CFontRenderer::CClippedSurface kept = renderer->GetGlyph(0x41, 1, 0, 0);
  for (int colour = 2; colour < pagesToFill; ++colour) {
    ASSERT_FALSE(renderer->GetGlyph(0x41, static_cast<uint32_t>(colour), 0, 0).IsEmpty());
    // Used all along: its page is never the least recently used.
    EXPECT_EQ(renderer->GetGlyph(0x41, 1, 0, 0).GetSurface(), kept.GetSurface());
    ASSERT_LE(CFontRenderer::GetCacheStatistics().bytes, CFontRenderer::kGlyphCacheLimitBytes);
  }
  const int requests = font->glyphRequests;
  const CFontRenderer::CClippedSurface again = renderer->GetGlyph(0x41, 0, 0, 0);
  EXPECT_EQ(font->glyphRequests, requests + 1);  // drawn again
  EXPECT_NE(again.GetSurface(), first.GetSurface());
  EXPECT_EQ(CellPixels(again), firstPixels);
  EXPECT_EQ(CellPixels(first), firstPixels);  // the handed-out glyph is untouched
}

// A back-end that goes takes its glyphs with it: a glyph asked for again is drawn
// again on a new page, while one handed out keeps its page.
TEST_F(CFontRendererTest, ReleasedGlyphsAreDrawnAgainOnNewPages) {
  CSurfaceFactory ownFactory;
  auto font = std::make_shared<FakeFont>();
  font->glyphs.emplace(0x41, Block(6, 8));
  auto renderer = MakeRenderer(font, &ownFactory);
  ASSERT_FALSE(renderer->SetFont(UniqueFace(), 0x80, 8, false, false, false, false, false));
  const CFontRenderer::CClippedSurface first = renderer->GetGlyph(0x41, 0, 0, 0);
  ASSERT_FALSE(first.IsEmpty());
  const std::vector<uint32_t> pixels = CellPixels(first);
  const CFontRenderer::CCacheStatistics before = CFontRenderer::GetCacheStatistics();

  CFontRenderer::ReleaseCachedGlyphs(ownFactory);
  const CFontRenderer::CCacheStatistics after = CFontRenderer::GetCacheStatistics();
  EXPECT_EQ(after.glyphs, before.glyphs - 1);
  EXPECT_EQ(after.pages, before.pages - 1);
  const int requests = font->glyphRequests;
  const CFontRenderer::CClippedSurface again = renderer->GetGlyph(0x41, 0, 0, 0);
  EXPECT_EQ(font->glyphRequests, requests + 1);
  EXPECT_NE(again.GetSurface(), first.GetSurface());
  EXPECT_EQ(CellPixels(first), pixels);
  EXPECT_EQ(CellPixels(again), pixels);
}

// The bound holds for pages that are textures of the hardware back-end, whose rows
// (and pitch) can be reached only while they are locked: a page counts its pixels'
// bytes from its size.
class Direct3DGlyphCache : public test::GlWindowTest {};

TEST_F(Direct3DGlyphCache, TexturePagesCountTowardsTheBound) {
  ASSERT_NE(OpenWindow(32, 32), nullptr);
  auto hardware = std::make_shared<CDxRenderer>();
  ASSERT_FALSE(hardware->Init(window_));
  CDxSurfaceFactory textures(hardware);
  auto font = std::make_shared<FakeFont>();
  font->glyphs.emplace(0x41, Block(400, 400));  // one cell per page
  CFontRenderer renderer({font}, &textures);
  ASSERT_FALSE(renderer.SetFont("texture pages", 0x80, 240, false, false, false, false, false));
  const int64_t pageBytes = int64_t{CFontRenderer::kPageSize} * CFontRenderer::kPageSize * 4;
  const CFontRenderer::CCacheStatistics before = CFontRenderer::GetCacheStatistics();
  ASSERT_FALSE(renderer.GetGlyph(0x41, 0, 0, 0).IsEmpty());
  EXPECT_EQ(CFontRenderer::GetCacheStatistics().bytes, before.bytes + pageBytes);
  const int pagesToFill = static_cast<int>(CFontRenderer::kGlyphCacheLimitBytes / pageBytes) + 4;
  for (int colour = 1; colour < pagesToFill; ++colour) {
    ASSERT_FALSE(renderer.GetGlyph(0x41, static_cast<uint32_t>(colour), 0, 0).IsEmpty());
    ASSERT_LE(CFontRenderer::GetCacheStatistics().bytes, CFontRenderer::kGlyphCacheLimitBytes);
  }
  // The first glyph's page went: it is drawn again.
  const int requests = font->glyphRequests;
  renderer.GetGlyph(0x41, 0, 0, 0);
  EXPECT_EQ(font->glyphRequests, requests + 1);
}

}  // namespace
}  // namespace velmora
