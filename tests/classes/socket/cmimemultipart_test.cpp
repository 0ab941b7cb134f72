/*
 * Checks the exact bytes WriteMultiPart produces. Each part is a delimiter line (two dashes and
 * the boundary), its header, a blank line, its content and a line end, and the stream ends with
 * the closing delimiter. The boundary is the faked calendar value written as decimal text, and it
 * is also returned.
 */
#include "classes/socket/cmimemultipart.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/localtime/local_time.h"

namespace velmora {
namespace {

// A stream with no memory reads as an empty string.
std::string Written(CBinaryStream& stream) {
  const CBinaryStream::CMemoryInfo* memory = stream.GetMemory();
  return memory ? std::string(reinterpret_cast<const char*>(memory->data), memory->size) : std::string();
}

TEST(WriteMultiPart, LaysOutTextAndDataPartsBetweenBoundariesFromTheClock) {
  platform::ScopedFakeCalendar calendar(1700000000);
  // The explicit length of 15 keeps the embedded NUL; the data even contains the boundary text,
  // which is written unchanged.
  const std::string bytes("\x00\x01\xFF--1700000000", 15);
  CBinaryStream::CMemoryInfo file(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CMimeMultiPart text("Content-Disposition: form-data; name=\"k\"", "v");
  CMimeMultiPart data("Content-Disposition: form-data; name=\"f\"; filename=\"a.bin\"", &file);
  CBinaryStream stream;
  EXPECT_EQ(WriteMultiPart(&stream, {&text, &data}), "1700000000");
  EXPECT_EQ(Written(stream),
            "--1700000000\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
            "--1700000000\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n" +
                bytes + "\r\n--1700000000--\r\n");
}

TEST(WriteMultiPart, AnEmptyDataViewWritesTheTextAndNoPartsOnlyTheEnd) {
  // A negative calendar value gives the boundary -5, so delimiter lines start with three dashes.
  platform::ScopedFakeCalendar calendar(-5);
  CBinaryStream::CMemoryInfo empty;
  CMimeMultiPart part("H", &empty);
  CBinaryStream stream;
  EXPECT_EQ(WriteMultiPart(&stream, {&part}), "-5");
  EXPECT_EQ(Written(stream), "---5\r\nH\r\n\r\n\r\n---5--\r\n");
  CBinaryStream none;
  // With no parts, only the closing delimiter is written.
  WriteMultiPart(&none, {});
  EXPECT_EQ(Written(none), "---5--\r\n");
}

}  // namespace
}  // namespace velmora
