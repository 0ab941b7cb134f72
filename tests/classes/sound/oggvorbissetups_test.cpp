#include "classes/sound/oggvorbissetups.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <string>
#include <vector>

#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Reading = VorbisSetupReading;

Reading Read(const std::string& file, VorbisSetupCost* cost = nullptr) {
  VorbisSetupCost read;
  const Reading reading =
      ReadOggVorbisSetups(reinterpret_cast<const uint8_t*>(file.data()), file.size(), read);
  if (cost) *cost = read;
  return reading;
}

// The size of the Ogg page at the front of `file`.
size_t FirstPageSize(const std::string& file) {
  const size_t segments = static_cast<uint8_t>(file[26]);
  size_t size = 27 + segments;
  for (size_t i = 0; i < segments; ++i) size += static_cast<uint8_t>(file[27 + i]);
  return size;
}

// The pages of `file`, in order.
std::vector<std::string> Pages(std::string file) {
  std::vector<std::string> pages;
  while (!file.empty()) {
    pages.push_back(file.substr(0, FirstPageSize(file)));
    file.erase(0, pages.back().size());
  }
  return pages;
}

// `page` with its checksum made anew.
std::string Checked(std::string page) {
  const size_t headerSize = 27 + static_cast<uint8_t>(page[26]);
  ogg_page parts;
  parts.header = reinterpret_cast<unsigned char*>(&page[0]);
  parts.header_len = static_cast<long>(headerSize);
  parts.body = reinterpret_cast<unsigned char*>(&page[headerSize]);
  parts.body_len = static_cast<long>(page.size() - headerSize);
  ogg_page_checksum_set(&parts);
  return page;
}

// `file` (made by VorbisWithBooks) with the byte at `at` of its setup header packet set
// to `value`, its page still whole.
std::string WithSetupByte(const std::string& file, size_t at, uint8_t value) {
  std::vector<std::string> pages = Pages(file);
  const size_t setup = pages[1].find("\x05vorbis");
  pages[1][setup + at] = static_cast<char>(value);
  pages[1] = Checked(pages[1]);
  std::string changed;
  for (const std::string& page : pages) changed += page;
  return changed;
}

constexpr uint64_t kLink = VorbisSetupCost::kValuesPerLink;

TEST(OggVorbisSetupsTest, EachBookAndAllBooksTogetherAreBounded) {
  const struct {
    uint32_t books, lengthBits;
    uint16_t dimensions;
    Reading reading;
    uint32_t largest;
    uint64_t values;
  } cases[] = {
      {1, 10, 1, Reading::kRead, 1u << 10, (1u << 10) + kLink},
      {1, 17, 1, Reading::kRead, 1u << 17, (1u << 17) + kLink},
      {1, 18, 1, Reading::kTooCostly, 1u << 18, (1u << 18) + kLink},
      // What crashes the decoder at its first packet.
      {1, 20, 1, Reading::kTooCostly, 1u << 20, (1u << 20) + kLink},
      // The books and the link's own cost at the bound, and past it.
      {63, 15, 1, Reading::kRead, 1u << 15, uint64_t{1} << 21},
      {64, 15, 1, Reading::kTooCostly, 1u << 15, (uint64_t{1} << 21) + kLink},
      // The second book passes the bound: the third is not read.
      {2, 16, 16, Reading::kTooCostly, 1u << 16, (uint64_t{1} << 21) + kLink},
      {3, 16, 16, Reading::kTooCostly, 1u << 16, (uint64_t{1} << 21) + kLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.books) + " books of 2^" + std::to_string(c.lengthBits));
    VorbisSetupCost cost;
    EXPECT_EQ(Read(test::VorbisWithBooks(c.books, c.lengthBits, c.dimensions), &cost), c.reading);
    EXPECT_EQ(cost.largestBookEntries, c.largest);
    EXPECT_EQ(cost.values, c.values);
  }
}

TEST(OggVorbisSetupsTest, WhatTheEncoderWritesIsRead) {
  const struct {
    uint32_t channels, rate;
    float quality;
  } cases[] = {{1, 8000, -0.1f}, {2, 22050, 0.4f}, {2, 44100, 1.0f}, {2, 48000, 0.8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
    VorbisSetupCost cost;
    EXPECT_EQ(Read(test::EncodeVorbis(test::Sine(c.rate / 10, c.channels, c.rate, 440.0), c.channels, c.rate,
                                      c.quality),
                   &cost),
              Reading::kRead);
    EXPECT_GT(cost.largestBookEntries, 0u);
    EXPECT_TRUE(cost.WithinBounds());
  }
}

TEST(OggVorbisSetupsTest, EveryLinkOfAChainedFileIsChecked) {
  const std::string ordinary = test::EncodeVorbis(test::Sine(4000, 1, 8000, 440.0), 1, 8000);
  const std::string costly = test::VorbisWithBooks(1, 20);
  EXPECT_EQ(Read(ordinary + ordinary), Reading::kRead);
  EXPECT_EQ(Read(ordinary + test::VorbisWithBooks(1, 10)), Reading::kRead);
  EXPECT_EQ(Read(ordinary + costly), Reading::kTooCostly);
  EXPECT_EQ(Read(costly + ordinary), Reading::kTooCostly);
}

TEST(OggVorbisSetupsTest, TheLinksOfAChainedFileCountTogether) {
  // A chain of `count` links of `file`, each with a serial number of its own.
  auto chain = [](const std::string& file, uint32_t count) {
    std::string chained;
    for (uint32_t link = 1; link <= count; ++link) chained += test::WithStreamSerial(file, link);
    return chained;
  };
  const std::string ordinary = test::EncodeVorbis(test::Sine(4410, 2, 44100, 440.0), 2, 44100, 1.0f);
  VorbisSetupCost one;
  ASSERT_EQ(Read(ordinary, &one), Reading::kRead);
  const struct {
    const char* what;
    std::string file;
    Reading reading;
    uint64_t values;
  } cases[] = {
      {"16 ordinary links", chain(ordinary, 16), Reading::kRead, 16 * one.values},
      // Half of the bound each, with its own cost.
      {"two halves", chain(test::VorbisWithBooks(31, 15), 2), Reading::kRead, uint64_t{1} << 21},
      {"three halves", chain(test::VorbisWithBooks(31, 15), 3), Reading::kTooCostly,
       (uint64_t{1} << 21) + kLink},
      // Links of almost nothing cost a link each.
      {"63 small links", chain(test::VorbisWithBooks(1, 1), 63), Reading::kRead, 63 * (kLink + 2)},
      {"64 small links", chain(test::VorbisWithBooks(1, 1), 64), Reading::kTooCostly, 64 * kLink + 63 * 2},
      // Each link at the bound alone, with its own cost and without.
      {"20 links at the bound", chain(test::VorbisWithBooks(63, 15), 20), Reading::kTooCostly,
       (uint64_t{1} << 21) + kLink},
      {"20 links of 16 books of 2^17", chain(test::VorbisWithBooks(16, 17), 20), Reading::kTooCostly,
       (uint64_t{1} << 21) + kLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisSetupCost cost;
    EXPECT_EQ(Read(c.file, &cost), c.reading);
    EXPECT_EQ(cost.values, c.values);
  }
}

TEST(OggVorbisSetupsTest, APageHiddenInsideAnotherPageIsRefused) {
  // vorbisfile looks for the links of a chained file from places of its own choosing,
  // and may find a page inside the data of another.
  EXPECT_EQ(Read(test::VorbisWithBooks(1, 10, 1, test::VorbisWithBooks(1, 20))), Reading::kUnreadable);
  EXPECT_EQ(Read(test::VorbisWithBooks(1, 10, 1, test::VorbisWithBooks(1, 10))), Reading::kUnreadable);
  // The capture pattern alone is no page, nor is an empty page whose checksum fails; a
  // few dozen of those are each checked, more are refused unchecked.
  EXPECT_EQ(Read(test::VorbisWithBooks(1, 10, 1, "OggS is how every page begins")), Reading::kRead);
  const std::string failing = "OggS" + std::string(23, '\0');
  std::string failingPages;
  for (int i = 0; i < 64; ++i) failingPages += failing;
  EXPECT_EQ(Read(test::VorbisWithBooks(1, 10, 1, failingPages)), Reading::kRead);
  EXPECT_EQ(Read(test::VorbisWithBooks(1, 10, 1, failingPages + failing)), Reading::kUnreadable);
}

TEST(OggVorbisSetupsTest, ADamagedAudioPageIsPassedOverAsLiboggPassesOverIt) {
  const std::vector<std::string> pages =
      Pages(test::EncodeVorbis(test::Sine(200000, 2, 22050, 500.0), 2, 22050));
  ASSERT_GT(pages.size(), 4u);
  for (size_t at : {size_t{40}, size_t{27}}) {
    SCOPED_TRACE(at == 27 ? "its first lacing value" : "its data");
    std::string file;
    for (size_t i = 0; i < pages.size(); ++i) {
      std::string page = pages[i];
      if (i == 3) page[at] ^= 0x21;
      file += page;
    }
    EXPECT_EQ(Read(file), Reading::kRead);
  }
}

TEST(OggVorbisSetupsTest, AStreamThatStartsAgainBeforeItsSetupIsRefused) {
  const std::string file = test::VorbisWithBooks(1, 10);
  EXPECT_EQ(Read(file.substr(0, FirstPageSize(file)) + file), Reading::kUnreadable);
  // After its setup, a stream may start again: a chain that repeats a serial number.
  EXPECT_EQ(Read(file + file), Reading::kRead);
}

TEST(OggVorbisSetupsTest, StreamsStartedAtOnceAreBounded) {
  // `count` streams side by side: their first pages, then their setups, then their data.
  auto sideBySide = [](uint32_t count) {
    const std::vector<std::string> pages = Pages(test::VorbisWithBooks(1, 10));
    std::string file;
    for (const std::string& page : pages)
      for (uint32_t serial = 1; serial <= count; ++serial) file += test::WithStreamSerial(page, serial);
    return file;
  };
  EXPECT_EQ(Read(sideBySide(1)), Reading::kRead);
  EXPECT_EQ(Read(sideBySide(16)), Reading::kRead);
  EXPECT_EQ(Read(sideBySide(17)), Reading::kUnreadable);
}

TEST(OggVorbisSetupsTest, NoVorbisStreamOrACutSetupIsUnreadable) {
  const std::string file = test::VorbisWithBooks(1, 10);
  const size_t headers = FirstPageSize(file) + FirstPageSize(file.substr(FirstPageSize(file)));
  EXPECT_EQ(Read(file.substr(0, headers)), Reading::kRead);
  EXPECT_EQ(Read(file.substr(0, headers - 1)), Reading::kUnreadable);
  EXPECT_EQ(Read(file.substr(0, FirstPageSize(file))), Reading::kUnreadable);
  EXPECT_EQ(Read("OggS and nothing that is a page"), Reading::kUnreadable);
  EXPECT_EQ(Read(std::string()), Reading::kUnreadable);
  // A page whose bytes changed is no page: its stream's setup is lost.
  std::string damaged = file;
  damaged[headers - 20] ^= 0x40;
  EXPECT_EQ(Read(damaged), Reading::kUnreadable);
}

TEST(OggVorbisSetupsTest, BooksThatBreakTheirFormAreUnreadable) {
  // The count of books (less one) follows the packet's type and "vorbis"; then the
  // first book's sync pattern.
  const std::string file = test::VorbisWithBooks(1, 10);
  EXPECT_EQ(Read(WithSetupByte(file, 7, 0)), Reading::kRead);
  EXPECT_EQ(Read(WithSetupByte(file, 7, 4)), Reading::kUnreadable);
  EXPECT_EQ(Read(WithSetupByte(file, 8, 0x41)), Reading::kUnreadable);
}

}  // namespace
}  // namespace velmora
