/*
 * Checks how CRenderedFontFile opens one character's entry inside an "rft" font. The file starts
 * with a four-byte magic, followed by an index of eight-byte slots at 4 + 8 × slot, each holding a
 * little-endian offset and length. Open(path, code) picks the slot from the version and character
 * set, then exposes only those bytes as a file. Fonts come either from the BuildRft test writer or
 * are built by hand. They are written to a temporary directory and read back through ReadEntry,
 * which opens a fresh reader each time. Open, like Seek and Close, answers false or 0 on success.
 */
#include "classes/graphics/crenderedfontfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classes/file/cfilefactory.h"
#include "tests/support/pack_writer.h"
#include "tests/support/rft_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::BuildRft;
using test::LittleEndian32;
using test::RftFont;

class CRenderedFontFileTest : public ::testing::Test {
 protected:
  // Writes a font file and returns its path in the engine's form.
  std::string WriteFont(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    return dir_.Game(name);
  }

  // The whole entry of `code`, or "<fail>" when it does not open.
  std::string ReadEntry(const std::string& path, uint16_t code) {
    // A new reader for each call, so no position carries over from one lookup to the next.
    CRenderedFontFile file(&factory_);
    if (file.Open(path, code)) return "<fail>";
    // Sixteen spare bytes: a Read that ran past the entry would return more than GetSize and show
    // in the result instead of being cut off by the buffer.
    std::string bytes(static_cast<size_t>(file.GetSize()) + 16, '\0');
    // The string keeps only as many bytes as Read reports.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }

  test::TempDir dir_;
  CFileFactory factory_;
};

// A file made by hand around one index slot at a given offset: the entry lands there
// only if the reader computes the slot as the format says.
TEST_F(CRenderedFontFileTest, FindsTheIndexSlotAtTheOffsetsOfTheFormat) {
  // slotOffset is the byte offset of the slot that must hold the entry, so the slot number is
  // (slotOffset - 4) / 8. For the same code 0x41, offset 260 is slot 32 and 268 is slot 33,
  // because "rft3" spends slot 0 on the metadata.
  struct Case {
    const char* magic;
    bool utf8;
    uint16_t code;
    uint32_t slotOffset;
  };
  const Case cases[] = {
      {"rft0", false, 0x41, 260},
      {"rft1", false, 0x41, 260},
      {"rft2", false, 0x41, 260},
      {"rft3", false, 0x41, 268},
      {"rft1", false, 0x82A0, 4076},
      {"rft3", true, 0x3042, 4 + 8 * 12321},
      {"rft3", true, 0xFFFF, 4 + 8 * 63454},
      {"rft1", false, 0xF9FC, 4 + 8 * 13179},
  };
  // Gives each hand-made file its own name, so no path is read twice; the charset test shows that
  // a path's character set is remembered.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + " code " + std::to_string(c.code));
    const std::string metadata = c.utf8 ? "[FONT]\nCHARSET=UTF-8\n" : "[FONT]\n";
    // Magic plus zeros up to slotOffset + 8, so the target slot is the last eight bytes before the
    // metadata and every other slot reads as zero. For example, slotOffset 260 gives a 268-byte
    // header.
    std::string bytes = std::string(c.magic) + std::string(c.slotOffset + 8 - 4, '\0');
    const uint32_t metadataAt = static_cast<uint32_t>(bytes.size());
    bytes += metadata;
    const uint32_t payloadAt = static_cast<uint32_t>(bytes.size());
    bytes += "glyph";
    // The slot gets the payload offset, then length 5.
    bytes.replace(c.slotOffset, 8, LittleEndian32(payloadAt) + LittleEndian32(5));
    // Only "rft3" gets a pointer to its metadata, in slot 0 at offset 4; the other versions carry
    // the text but nothing points at it.
    if (std::string(c.magic) == "rft3")
      bytes.replace(4, 8,
                    LittleEndian32(metadataAt) + LittleEndian32(static_cast<uint32_t>(metadata.size())));
    const std::string path = WriteFont("hand" + std::to_string(n++) + ".rft", bytes);

    EXPECT_EQ(ReadEntry(path, c.code), "glyph");
    // FindSlot must agree with where the file put the entry. "rft2" is passed as version 1, the
    // same number GetVersion reports for it in the next test.
    EXPECT_EQ(static_cast<uint32_t>(4 + 8 * CRenderedFontFile::FindSlot(std::string(c.magic) == "rft3" ? 3
                                                                        : c.magic[3] == '0'            ? 0
                                                                                                       : 1,
                                                                        c.utf8, c.code)),
              c.slotOffset);
  }
}

TEST_F(CRenderedFontFileTest, ReadsEveryVersionWrittenByTheTestWriter) {
  // version is what GetVersion must report; "rft2" reads as version 1 but with 32-bit colour.
  struct Case {
    const char* magic;
    bool utf8;
    int32_t version;
    bool color32;
  };
  const Case cases[] = {{"rft0", false, 0, false},
                        {"rft1", false, 1, false},
                        {"rft2", false, 1, true},
                        {"rft3", false, 3, false},
                        {"rft3", true, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + (c.utf8 ? " UTF-8" : ""));
    RftFont font;
    font.magic = c.magic;
    font.utf8Ranges = c.utf8;
    font.metadata = c.utf8 ? "[FONT]\nCHARSET=UTF-8\nCOLOR_32=1\n" : "[FONT]\nUNDERSCORE_SIZE=2\n";
    // The kana entry is keyed by its Shift_JIS code or, with UTF-8 ranges, by its Unicode code
    // point, so its slot differs between the two layouts.
    const uint16_t kana = c.utf8 ? 0x3042 : 0x82A0;
    font.entries = {{0x41, "letter A"}, {0x7E, "tilde"}, {kana, "kana"}, {0x42, ""}};
    const std::string path =
        WriteFont(std::string("font_") + c.magic + (c.utf8 ? "u" : "") + ".rft", BuildRft(font));

    EXPECT_EQ(ReadEntry(path, 0x41), "letter A");
    EXPECT_EQ(ReadEntry(path, 0x7E), "tilde");
    EXPECT_EQ(ReadEntry(path, kana), "kana");
    EXPECT_EQ(ReadEntry(path, 0x42), "");        // a slot without data opens empty
    EXPECT_EQ(ReadEntry(path, 0x0A), "<fail>");  // in no range
    EXPECT_EQ(ReadEntry(path, 0x20), "<fail>");  // the space has no slot in any version
    // Code 0 is the metadata slot only in "rft3", where it opens the metadata text itself; the
    // older versions have no slot for it.
    EXPECT_EQ(ReadEntry(path, 0), std::string(c.magic) == "rft3" ? font.metadata : "<fail>");

    // Version, colour flag and path are checked only after a successful Open.
    CRenderedFontFile file(&factory_);
    ASSERT_FALSE(file.Open(path, 0x41));
    EXPECT_EQ(file.GetVersion(), c.version);
    EXPECT_EQ(file.IsColor32(), c.color32);  // "rft3" keeps its colour flag in the metadata
    EXPECT_EQ(file.GetPath(), path);
  }
}

// The same codes in "rft0" and "rft1": 0x8140 has a slot only in the newer version, and in "rft1"
// both 0xA0 and 0xFA40 fall outside every range.
TEST_F(CRenderedFontFileTest, RangesDifferBetweenVersions) {
  RftFont font;
  font.magic = "rft0";
  font.entries = {{0x8141, "first"}};
  const std::string old = WriteFont("old.rft", BuildRft(font));
  EXPECT_EQ(ReadEntry(old, 0x8141), "first");
  EXPECT_EQ(ReadEntry(old, 0x8140), "<fail>");  // "rft0" has no slot for the full-width space

  font.magic = "rft1";
  font.entries = {{0x8140, "space"}, {0x8141, "first"}};
  const std::string newer = WriteFont("newer.rft", BuildRft(font));
  EXPECT_EQ(ReadEntry(newer, 0x8140), "space");
  EXPECT_EQ(ReadEntry(newer, 0x8141), "first");
  EXPECT_EQ(ReadEntry(newer, 0xA0), "<fail>");  // between the ranges
  EXPECT_EQ(ReadEntry(newer, 0xFA40), "<fail>");
}

// The charset match is exact and case-sensitive: "utf-8", or no CHARSET line at all, leaves the
// Shift_JIS ranges. The choice is kept per path, so swap.rft must be read as UTF-8 before it is
// rewritten.
TEST_F(CRenderedFontFileTest, TheCharsetOfAPathIsReadOnceAndExactly) {
  RftFont font;
  font.magic = "rft3";
  font.utf8Ranges = false;
  font.metadata = "[FONT]\nCHARSET=utf-8\n";  // not "UTF-8": the Shift_JIS ranges
  font.entries = {{0x82A0, "sjis kana"}};
  EXPECT_EQ(ReadEntry(WriteFont("lower.rft", BuildRft(font)), 0x82A0), "sjis kana");
  font.metadata = "[FONT]\n";
  EXPECT_EQ(ReadEntry(WriteFont("none.rft", BuildRft(font)), 0x82A0), "sjis kana");

  RftFont utf8;
  utf8.magic = "rft3";
  utf8.utf8Ranges = true;
  utf8.metadata = "[FONT]\nCHARSET=UTF-8\n";
  utf8.entries = {{0x3042, "utf kana"}};
  const std::string path = WriteFont("swap.rft", BuildRft(utf8));
  EXPECT_EQ(ReadEntry(path, 0x3042), "utf kana");
  // Replaced by a Shift_JIS file during the run, the path keeps the UTF-8 ranges.
  font.entries = {{0x82A0, "sjis kana"}};
  dir_.Write("swap.rft", BuildRft(font));
  // Looked up with the UTF-8 ranges in a file built with the Shift_JIS ones, 0x82A0 is not found
  // where the writer put it.
  EXPECT_NE(ReadEntry(path, 0x82A0), "sjis kana");
}

// A name without ".rft" opens the file with the extension added, and a name that already has it
// opens as given. An unknown magic fails, and so does the one-argument Open, which takes no
// character code.
TEST_F(CRenderedFontFileTest, OpensTheNameWithTheExtensionAddedAndRefusesAPlainOpen) {
  RftFont font;
  font.entries = {{0x41, "A"}};
  const std::string path = WriteFont("face_24.rft", BuildRft(font));
  EXPECT_EQ(ReadEntry(dir_.Game("face_24"), 0x41), "A");
  EXPECT_EQ(ReadEntry(dir_.Game("missing_24"), 0x41), "<fail>");
  CRenderedFontFile file(&factory_);
  EXPECT_TRUE(file.Open(path.c_str()));
  // Long enough to hold an index, but the magic "rft9" is not one the reader accepts.
  dir_.Write("bad.rft", "rft9" + std::string(1024, '\0'));
  EXPECT_EQ(ReadEntry(dir_.Game("bad.rft"), 0x41), "<fail>");
  EXPECT_EQ(ReadEntry(dir_.Game("face_24.rft"), 0x41), "A");
}

// Seek takes an offset and an origin (0 start, 1 current, 2 end) measured within the entry, not
// the file. Here it answers 0 even when it does not move.
TEST_F(CRenderedFontFileTest, ReadsSeeksAndTellsWithinTheEntry) {
  RftFont font;
  font.entries = {{0x41, "0123456789"}, {0x42, "after"}};
  const std::string path = WriteFont("seek.rft", BuildRft(font));
  CRenderedFontFile file(&factory_);
  ASSERT_FALSE(file.Open(path, 0x41));
  EXPECT_EQ(file.GetSize(), 10);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Seek(0, 2), 0);
  EXPECT_EQ(file.Tell(), 10);
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);  // nothing of the next entry
  EXPECT_EQ(file.Seek(-4, 2), 0);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.Seek(3, 0), 0);
  EXPECT_EQ(file.Seek(2, 1), 0);
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Seek(-6, 1), 0);  // before the entry: the position stays
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Seek(6, 1), 0);  // after its end: likewise
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Seek(-1, 0), 0);  // a position outside the entry reads nothing
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);

  ASSERT_EQ(file.Seek(2, 0), 0);
  // Clone(true) copies the open entry and the position 2; the test owns the returned object
  // through unique_ptr.
  std::unique_ptr<CFile> copy(file.Clone(true));
  EXPECT_EQ(copy->Tell(), 2);
  EXPECT_EQ(copy->GetSize(), 10);
  EXPECT_EQ(copy->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(file.Tell(), 2);  // the copy reads through its own stream
  // Clone(false) yields an unopened reader of size 0.
  std::unique_ptr<CFile> empty(file.Clone(false));
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_TRUE(static_cast<CRenderedFontFile*>(empty.get())->Open(path, 0x41));  // no factory

  // Close answers 0 only while an entry is open; the second Close answers -1.
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.GetSize(), 0);
  EXPECT_EQ(file.Close(), -1);
}

// A font whose only entry lies at its very end: every shorter file cuts the index or
// the entry, and every one of them fails to open that entry.
TEST_F(CRenderedFontFileTest, TruncatedFilesFailCleanly) {
  // Run once for a version without the metadata slot and once for one with it.
  for (const char* magic : {"rft1", "rft3"}) {
    RftFont font;
    font.magic = magic;
    font.metadata = "[FONT]\nCHARSET=Shift_JIS\n";
    font.entries = {{0xF9FC, "last entry"}};
    const std::string whole = BuildRft(font);
    // The uncut file must work, or the failures below would prove nothing.
    ASSERT_EQ(ReadEntry(WriteFont(std::string("whole_") + magic, whole), 0xF9FC), "last entry");
    // Every length in the first and last 64 bytes, so every cut of the magic, the first slots and
    // the entry is tried, and every 997th length in between.
    for (size_t length = 0; length < whole.size();
         length += (length < 64 || whole.size() - length < 64) ? 1 : 997) {
      const std::string name = std::string("cut_") + magic + "_" + std::to_string(length);
      EXPECT_EQ(ReadEntry(WriteFont(name, whole.substr(0, length)), 0xF9FC), "<fail>") << "length " << length;
    }
  }
}

// Damaged slots: whatever a flipped byte says, an entry that opens lies inside the file.
TEST_F(CRenderedFontFileTest, DamagedSlotsNeverReachOutsideTheFile) {
  RftFont font;
  font.magic = "rft3";
  font.metadata = "[FONT]\nCOLOR_32=1\n";
  font.entries = {{0x41, "A image"}, {0x82A0, "kana image"}};
  const std::string whole = BuildRft(font);
  // Byte offset of the slot of 0x41, as computed by the test writer; offset 4 is the "rft3"
  // metadata slot.
  const size_t slotA = 4 + 8 * static_cast<size_t>(test::RftSlot("rft3", false, 0x41));
  const size_t slots[] = {4, slotA};
  int n = 0;
  for (size_t slot : slots) {
    for (size_t at = slot; at < slot + 8; ++at) {
      // Five values for each of the 16 slot bytes give 80 damaged files, each under its own name.
      for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(value);
        const std::string path = WriteFont("flip" + std::to_string(n++), bytes);
        CRenderedFontFile file(&factory_);
        // A damaged file may fail to open; only one that opens has to stay within its bytes.
        if (file.Open(path, 0x41)) continue;
        const int32_t size = file.GetSize();
        ASSERT_GE(size, 0);
        // The entry can be no longer than the whole file, and Read must deliver all of it, leaving
        // Tell at its size.
        ASSERT_LE(size, static_cast<int32_t>(bytes.size()));
        std::string read(static_cast<size_t>(size), '\0');
        EXPECT_EQ(file.Read(read.data(), static_cast<uint32_t>(size)), static_cast<uint32_t>(size));
        EXPECT_EQ(file.Tell(), size);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
