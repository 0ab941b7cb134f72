#include "classes/graphics/pngtexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile_pictures.h"

namespace velmora {
namespace {

using Chunk = std::vector<uint8_t>;
using test::Deflated;

Chunk Join(std::initializer_list<Chunk> parts) {
  Chunk joined;
  for (const Chunk& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

Chunk Text(const std::string& text) {
  return Chunk(text.begin(), text.end());
}

TEST(PngTexts, ReadsEachKindOfChunkAsLibpngDoesAndDropsDamagedOnes) {
  const Chunk stream = Deflated("inflated text");
  struct Case {
    const char* what;
    const char* type;
    Chunk data;
    PngTexts::Map kept;
  } cases[] = {
      {"plain", "tEXt", Text(std::string("Title\0picture", 13)), {{"Title", "picture"}}},
      {"plain, text up to its zero", "tEXt", Text(std::string("k\0ab\0cd", 7)), {{"k", "ab"}}},
      {"plain without data", "tEXt", {}, {{"", ""}}},
      {"plain without text", "tEXt", Text("keyword"), {{"keyword", ""}}},
      {"compressed", "zTXt", Join({Text(std::string("k\0\0", 3)), stream}), {{"k", "inflated text"}}},
      {"compressed, bytes after the stream",
       "zTXt",
       Join({Text(std::string("k\0\0", 3)), stream, Text("xx")}),
       {{"k", "inflated text"}}},
      {"compressed by an unknown method", "zTXt", Join({Text(std::string("k\0\1", 3)), stream}), {}},
      {"compressed, cut stream",
       "zTXt",
       Join({Text(std::string("k\0\0", 3)), Chunk(stream.begin(), stream.end() - 3)}),
       {}},
      {"compressed without a keyword", "zTXt", Join({Text(std::string("\0\0", 2)), stream}), {}},
      {"international", "iTXt", Text(std::string("k\0\0\0en\0Key\0text", 15)), {{"k", "text"}}},
      {"international, compressed",
       "iTXt",
       Join({Text(std::string("k\0\1\0en\0Key\0", 11)), stream}),
       {{"k", "inflated text"}}},
      {"international without its fields", "iTXt", Text(std::string("k\0\0\0en", 6)), {}},
      {"international with a bad flag", "iTXt", Text(std::string("k\0\2\0\0\0text", 10)), {}},
      {"another chunk", "tIME", Text(std::string("k\0t", 3)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngTexts texts;
    texts.Take(c.type, c.data.empty() ? nullptr : c.data.data(), c.data.size());
    EXPECT_EQ(texts.Texts(), c.kept);
  }
}

TEST(PngTexts, AStreamThatInflatesPastTheRoomLeftEndsTheKeeping) {
  PngTexts texts;
  const Chunk small = Join({Text(std::string("a\0\0", 3)), Deflated("first")});
  const Chunk large = Join({Text(std::string("b\0\0", 3)), Deflated(std::string(PngTexts::MAX_BYTES, 'x'))});
  texts.Take("zTXt", small.data(), small.size());
  texts.Take("zTXt", large.data(), large.size());
  texts.Take("zTXt", small.data(), small.size());
  EXPECT_EQ(texts.Texts(), (PngTexts::Map{{"a", "first"}}));
  EXPECT_EQ(texts.KeptBytes(), 6u);
}

}  // namespace
}  // namespace velmora
