#include "classes/string/splitwalk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Pieces = std::vector<std::string>;

// The walk as SplitString did it before it gave its pieces one at a time: the plain
// reference the walk must keep giving.
Pieces ReferenceSplit(const char* text, const std::string& separator, const std::string& escapeChars) {
  Pieces out;
  out.emplace_back();
  if (!text) return out;
  const char* pending = nullptr;
  auto flush = [&](const char* upTo) {
    if (pending) out.back().append(pending, upTo);
    pending = nullptr;
  };
  const char* p = text;
  while (*p) {
    if (escapeChars.find(*p) != std::string::npos) {
      flush(p);
      if (p[1] == '\n') {
        ++p;
        continue;
      }
      if (!p[1]) {
        ++p;
        break;
      }
      pending = p + 1;
      p += 2;
      continue;
    }
    if (!separator.empty()) {
      size_t matched = 0;
      while (matched < separator.size() && p[matched] && p[matched] == separator[matched]) ++matched;
      if (matched == separator.size() || (matched > 0 && !p[matched])) {
        flush(p);
        out.emplace_back();
        p += matched;
        continue;
      }
    }
    if (!pending) pending = p;
    p = NextChar(p, CHARSET_SHIFT_JIS);
  }
  flush(p);
  return out;
}

Pieces Split(const std::string& text, const std::string& separator, const std::string& escapes) {
  Pieces out;
  EXPECT_TRUE(SplitWalk(
      text.c_str(), separator, escapes,
      [&out](std::string& piece) {
        out.push_back(std::move(piece));
        return true;
      },
      [](uint64_t) { return true; }));
  return out;
}

// Texts of the bytes that matter to the walk: separators, escapes, line breaks,
// Shift_JIS lead and trail bytes (0x5C among them) and plain letters.
TEST(SplitWalk, GivesThePiecesOfThePlainWalkOnRandomTexts) {
  const char alphabet[] = {',', ';', '\\', '#', '\n', 'a', 'b', '\x82', '\x95', '\x5C', '\xA0', '\xFC'};
  std::mt19937 random(54);
  auto text = [&](size_t longest) {
    std::string made(random() % (longest + 1), ' ');
    for (char& c : made) c = alphabet[random() % sizeof alphabet];
    return made;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string source = text(24);
    const std::string separator = text(3);
    const std::string escapes = text(2);
    ASSERT_EQ(Split(source, separator, escapes), ReferenceSplit(source.c_str(), separator, escapes)) << round;
  }
  EXPECT_EQ(Split(std::string(), ",", "\\"), Pieces{""});
}

// Each step counts what it compares, so that a long separator that nearly matches at
// every byte makes a long count, and a count that says no ends the walk at once.
TEST(SplitWalk, CountsTheBytesItComparesAndEndsWhenTheCountSaysSo) {
  const std::string text(4096, 'a');
  const std::string separator = std::string(64, 'a') + "b";
  uint64_t counted = 0;
  size_t pieces = 0;
  EXPECT_TRUE(SplitWalk(
      text.c_str(), separator, "",
      [&pieces](std::string&) {
        ++pieces;
        return true;
      },
      [&counted](uint64_t bytes) {
        counted += bytes;
        return true;
      }));
  // The text ends with a part of the separator: that ends the first piece too.
  EXPECT_EQ(pieces, 2u);
  EXPECT_GE(counted, uint64_t{64} * (4096 - 64));

  uint64_t allowed = 1000;
  pieces = 0;
  EXPECT_FALSE(SplitWalk(
      text.c_str(), separator, "",
      [&pieces](std::string&) {
        ++pieces;
        return true;
      },
      [&allowed](uint64_t bytes) {
        if (bytes > allowed) return false;
        allowed -= bytes;
        return true;
      }));
  EXPECT_EQ(pieces, 0u);

  // A piece that says no ends the walk too.
  pieces = 0;
  EXPECT_FALSE(SplitWalk(
      "a,b,c", ",", "", [&pieces](std::string&) { return ++pieces < 2; }, [](uint64_t) { return true; }));
  EXPECT_EQ(pieces, 2u);
}

}  // namespace
}  // namespace velmora
