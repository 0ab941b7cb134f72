#include "platform/fonts/font_file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

struct StreamCloser {
  void operator()(FT_Stream stream) const { stream->close(stream); }
};
using Stream = std::unique_ptr<FT_StreamRec, StreamCloser>;

std::string Pattern(size_t bytes) {
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return data;
}

std::string ReadThrough(FT_Stream stream, unsigned long offset, unsigned long count) {
  std::string out(count, '\0');
  const unsigned long got = stream->read(stream, offset, reinterpret_cast<unsigned char*>(out.data()), count);
  out.resize(got);
  return out;
}

// Whatever the order, size and place of the reads (small ones through the kept blocks,
// across their edges and evicting them, large ones straight from the file), each gets
// the file's own bytes, cut at its end.
TEST(FontFileStream, ReadsGiveTheFilesBytes) {
  test::TempDir folder;
  const std::string data = Pattern(100000);
  folder.Write("face.otf", data);
  Stream stream(OpenFontFileStream(folder.Native("face.otf")));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->size, data.size());
  struct Case {
    unsigned long offset, count;
  };
  const Case cases[] = {{0, 4},        {4094, 4},     {8190, 9000},  {50000, 30000}, {99990, 10},
                        {99990, 100},  {12, 1},       {4096, 4096},  {0, 100000},    {70000, 3},
                        {90000, 5000}, {40000, 2000}, {20000, 2000}, {60000, 4097},  {99999, 1}};
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      const unsigned long expected = std::min<unsigned long>(c.count, data.size() - c.offset);
      EXPECT_EQ(ReadThrough(stream.get(), c.offset, c.count), data.substr(c.offset, expected))
          << c.offset << "+" << c.count;
    }
  }
  EXPECT_EQ(ReadThrough(stream.get(), 100000, 10), "");
  // A seek answers non-zero only past the end.
  EXPECT_EQ(stream->read(stream.get(), 100000, nullptr, 0), 0u);
  EXPECT_NE(stream->read(stream.get(), 100001, nullptr, 0), 0u);
}

TEST(FontFileStream, RefusesWhatIsNoFontFile) {
  test::TempDir folder;
  folder.Write("empty.otf", "");
  EXPECT_EQ(OpenFontFileStream(folder.Native("empty.otf")), nullptr);
  EXPECT_EQ(OpenFontFileStream(folder.Native("missing.otf")), nullptr);
  EXPECT_EQ(OpenFontFileStream(folder.Native()), nullptr);  // a folder
}

}  // namespace
}  // namespace velmora::platform
