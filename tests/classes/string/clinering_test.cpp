/*
 * Tests CLineRing, which keeps only the newest whole lines that fit in its byte capacity. A table
 * covers the small cases, a long run is checked against a tail built from everything written, and
 * a last test shows that Take empties the ring.
 */
#include "classes/string/clinering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(CLineRing, KeepsTheNewestWholeLinesWithinItsCapacity) {
  struct Case {
    const char* name;
    size_t capacity;
    std::vector<std::string> lines;
    std::string expected;
  };
  // In "a cut inside a line", 11 bytes are written and the last 8 are "de\nf\ngh\n". That cut
  // falls inside "abcde\n", so "de\n" goes too and "f\ngh\n" is left.
  const Case cases[] = {
      {"all fit", 16, {"ab\n", "cd\n"}, "ab\ncd\n"},
      {"exactly full", 6, {"ab\n", "cd\n"}, "ab\ncd\n"},
      {"the oldest line goes", 8, {"ab\n", "cd\n", "ef\n"}, "cd\nef\n"},
      {"a cut inside a line takes the rest of it", 8, {"abcde\n", "f\n", "gh\n"}, "f\ngh\n"},
      {"a long line drops as many as it needs", 7, {"a\n", "b\n", "cdefg\n"}, "cdefg\n"},
      {"a line over the capacity keeps its end", 4, {"a\n", "bcdefg\n"}, "efg\n"},
      {"text without a line break goes whole", 4, {"abc", "de\n"}, "de\n"},
      {"no capacity holds nothing", 0, {"a\n"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLineRing ring(c.capacity);
    for (const std::string& line : c.lines) ring.Append(line);
    EXPECT_EQ(ring.Contents(), c.expected);
    EXPECT_EQ(ring.size(), c.expected.size());
  }
}

// Lines of every length up to past a quarter of the ring, many times round it: what
// stays is always the tail of everything written that starts at a line, as long as
// fits.
TEST(CLineRing, GoingRoundManyTimesHoldsTheTailOfEverythingWritten) {
  constexpr size_t kCapacity = 1000;
  CLineRing ring(kCapacity);
  std::string written;
  for (int n = 0; n < 5000; ++n) {
    // The dot count n*7919 mod 300 lies between 0 and 299 and jumps about from line to line, so
    // short and long lines mix.
    const std::string line = std::to_string(n) + std::string(static_cast<size_t>(n * 7919 % 300), '.') + "\n";
    ring.Append(line);
    written += line;
    std::string tail = written.substr(written.size() - std::min(written.size(), kCapacity));
    // The reference keeps the last kCapacity bytes written. When the byte just before them is not
    // a line break, the cut fell inside a line, so the text up to and including the first break is
    // dropped.
    if (tail.size() < written.size() && written[written.size() - tail.size() - 1] != '\n')
      tail.erase(0, tail.find('\n') + 1);
    ASSERT_EQ(ring.Contents(), tail) << "after line " << n;
  }
  EXPECT_LE(ring.size(), kCapacity);
}

TEST(CLineRing, TakingEmptiesTheRingForTheNextLines) {
  CLineRing ring(8);
  for (const char* line : {"ab\n", "cd\n", "ef\n"}) ring.Append(line);
  // With capacity 8, the first line was already dropped when the third one came in.
  EXPECT_EQ(ring.Take(), "cd\nef\n");
  EXPECT_TRUE(ring.empty());
  ring.Append("gh\n");
  EXPECT_EQ(ring.Contents(), "gh\n");
}

}  // namespace
}  // namespace velmora
