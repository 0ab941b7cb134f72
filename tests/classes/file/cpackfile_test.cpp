/*
 * Tests CPackFile, which opens a name first as a plain file, then as an entry of the default
 * archive s_defaultPackName and its numbered parts, then as an entry of a folder archive named
 * after the first folder of the path. Archives are built by test helpers in each of four formats,
 * also inside executables, and then truncated or corrupted to check that every listed entry stays
 * readable. Loaded archives and names found missing live in static tables such as s_packs and
 * s_missingNames, shared by all CPackFile objects. Each test therefore clears them and works in a
 * fresh folder made its current directory.
 */
#include "classes/file/cpackfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/file/cvelmorapackfile.h"
#include "classes/file/cvelmorapackfilefactory.h"
#include "classes/serialize/cserializer.h"
#include "platform/charset/charset.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::BuildPack;
using test::PackEntry;
using test::PackFormat;

TEST(CPackFileHeader, StoresArchiveOffsetAndSizeAsPositionalFields) {
  CSerializer writer;
  writer.Write(CPackFile::CHeader("data.pfs", 12, 34), 0);
  const CBinaryStream::CMemoryInfo* archive = writer.GetData();
  ASSERT_NE(archive, nullptr);
  const std::string bytes(reinterpret_cast<const char*>(archive->data), archive->size);
  // The header is a zero word and the byte length of a nested record; that record is another zero
  // word, the path after its length 8, then offset and size, 4 + 4 + 8 + 4 + 4 = 24 bytes.
  const std::string nested = test::LittleEndian32(0) + test::LittleEndian32(8) + "data.pfs" +
                             test::LittleEndian32(12) + test::LittleEndian32(34);
  EXPECT_EQ(bytes,
            test::LittleEndian32(0) + test::LittleEndian32(static_cast<uint32_t>(nested.size())) + nested);

  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CPackFile::CHeader loaded;
  reader.Read(loaded, 0);
  EXPECT_EQ(loaded.packPath, "data.pfs");
  EXPECT_EQ(loaded.offset, 12);
  EXPECT_EQ(loaded.size, 34);
}

// Every test runs in a fresh game folder with empty archive tables.
class PackTest : public ::testing::Test {
 protected:
  // Clearing before and after keeps archives and missing names loaded by one test from reaching
  // the next, and undoes any test that points s_defaultPackName elsewhere.
  void SetUp() override { ResetTables(); }
  void TearDown() override { ResetTables(); }
  static void ResetTables() {
    ClearFileCaches();
    CPackFile::s_defaultPackName = "root.pfs";
  }

  // Reads until Read returns 0, so the result is exactly what the file gives up to its end.
  static std::string ReadAll(CFile& file) {
    std::string bytes;
    char buffer[7];  // odd-sized, so that reads end inside entries
    while (uint32_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
  }
  // The whole content of `name` as the engine finds it; "<missing>" when not found.
  static std::string Contents(const char* name) {
    CPackFile file;
    // Open returns nonzero when the name is found neither as a file nor in any archive.
    if (file.Open(name)) return "<missing>";
    return ReadAll(file);
  }
  static std::set<std::string> EntryNames(const char* archive) {
    CPackFile file;
    std::list<std::string> names;
    // False means the archive was found; the names go into a set because their order is not
    // checked.
    EXPECT_FALSE(file.GetEntryNames(archive, names));
    return std::set<std::string>(names.begin(), names.end());
  }

  test::TempDir dir_;
  test::ScopedCurrentDir inGameFolder_{dir_.path()};
};

const PackFormat kAllFormats[] = {PackFormat::kPf0, PackFormat::kPf1, PackFormat::kPf2, PackFormat::kPf3};

// Names each instance pf followed by the format's numeric value.
std::string FormatName(const ::testing::TestParamInfo<PackFormat>& info) {
  return "pf" + std::to_string(static_cast<int>(info.param));
}

class PackFormatTest : public PackTest, public ::testing::WithParamInterface<PackFormat> {};

INSTANTIATE_TEST_SUITE_P(Formats, PackFormatTest, ::testing::ValuesIn(kAllFormats), FormatName);

// The entries cover a CR LF ending, binary bytes with a NUL, an empty entry and a name two folders
// deep.
const std::vector<PackEntry> kGameEntries = {
    {"main.iet", "[title]\r\n"},
    {"image\\bg.png", std::string("\x89PNG\0\x01\x02", 7)},
    {"empty.txt", ""},
    {"sound\\se\\click.ogg", "OggS-click"},
};

TEST_P(PackFormatTest, FindsEveryEntryOfTheDefaultArchive) {
  dir_.Write("root.pfs", BuildPack(GetParam(), kGameEntries));
  for (const PackEntry& expected : kGameEntries) {
    CPackFile file;
    ASSERT_FALSE(file.Open(expected.name.c_str())) << expected.name;
    EXPECT_EQ(file.GetSize(), static_cast<int32_t>(expected.data.size()));
    // Every entry reports the archive it came from and its own name, stored with backslashes.
    EXPECT_EQ(file.GetPackPath(), "root.pfs");
    EXPECT_EQ(file.GetPath(), expected.name);
    EXPECT_EQ(ReadAll(file), expected.data) << expected.name;
  }
  EXPECT_EQ(EntryNames("root.pfs"),
            (std::set<std::string>{"main.iet", "image\\bg.png", "empty.txt", "sound\\se\\click.ogg"}));
}

TEST_P(PackFormatTest, SlashesFindTheBackslashEntry) {
  dir_.Write("root.pfs", BuildPack(GetParam(), kGameEntries));
  CPackFile file;
  // The slashes are turned into backslashes before the lookup, and GetPath gives the stored form.
  ASSERT_FALSE(file.Open("sound/se/click.ogg"));
  EXPECT_EQ(file.GetPath(), "sound\\se\\click.ogg");
  EXPECT_EQ(ReadAll(file), "OggS-click");
  // Entry names compare exactly: no case folding inside archives.
  EXPECT_EQ(Contents("Main.iet"), "<missing>");
}

TEST_P(PackFormatTest, ReadsStopAtTheEndOfTheEntry) {
  dir_.Write("root.pfs", BuildPack(GetParam(), {{"a", "0123456789"}, {"b", "abcdefghijklmnopqrstuvwxyz"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  // From the end of the 10-byte entry, -10 lands on its first byte even though entry b follows in
  // the archive.
  ASSERT_EQ(file.Seek(-10, 2), 0);
  char buffer[100];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 10u);  // the archive goes on, the entry does not
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.Tell(), 10);
}

TEST_P(PackFormatTest, LaterPartsReplaceEarlierEntriesAcrossGaps) {
  PackFormat format = GetParam();
  // Parts may use any format; rotate them so that mixed sets are covered too.
  auto partFormat = [&](int shift) {
    // For a format of value 3, shifts 1, 2 and 3 pick kAllFormats[0], [1] and [2]; the modulo
    // keeps the index within the four formats.
    return kAllFormats[(static_cast<int>(format) + shift) % std::size(kAllFormats)];
  };
  dir_.Write("root.pfs", BuildPack(format, {{"a", "main"}, {"b", "main"}, {"c", "main"}, {"keep", "main"}}));
  dir_.Write("root.pfs.000", BuildPack(partFormat(1), {{"a", "part0"}, {"b", "part0"}}));
  dir_.Write("root.pfs.001", BuildPack(partFormat(2), {{"a", "part1"}}));
  dir_.Write("root.pfs.005", BuildPack(partFormat(3), {{"c", "part5"}, {"new", "part5"}}));
  // The highest numbered part holding a name wins: a is in parts 000 and 001 and comes from 001, b
  // is only in 000, c comes from 005 although parts 002 to 004 are absent, and keep exists only in
  // the main archive.
  EXPECT_EQ(Contents("a"), "part1");
  EXPECT_EQ(Contents("b"), "part0");
  EXPECT_EQ(Contents("c"), "part5");
  EXPECT_EQ(Contents("new"), "part5");
  EXPECT_EQ(Contents("keep"), "main");
  EXPECT_EQ(EntryNames("root.pfs"), (std::set<std::string>{"a", "b", "c", "keep", "new"}));
  // Parts stay loaded as archives of their own.
  EXPECT_EQ(EntryNames("root.pfs.001"), (std::set<std::string>{"a"}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  EXPECT_EQ(file.GetPackPath(), "root.pfs.001");
}

// One executable layout: the archive format and which field of the program records where the
// archive starts.
struct ExecutableCase {
  PackFormat format;
  test::StartField where;
};

class ExecutableArchiveTest : public PackTest, public ::testing::WithParamInterface<ExecutableCase> {};

TEST_P(ExecutableArchiveTest, OpensLikeAStandAloneArchive) {
  dir_.Write("game.exe", test::BuildExecutableWithPack(GetParam().format, kGameEntries, GetParam().where));
  CPackFile::s_defaultPackName = "game.exe";
  for (const PackEntry& expected : kGameEntries) EXPECT_EQ(Contents(expected.name.c_str()), expected.data);
  CPackFile file;
  ASSERT_FALSE(file.Open("image/bg.png"));
  EXPECT_EQ(file.GetPackPath(), "game.exe");
}

// Four formats times two start fields give eight cases.
std::vector<ExecutableCase> AllExecutableCases() {
  std::vector<ExecutableCase> cases;
  for (PackFormat format : kAllFormats)
    for (test::StartField where : {test::StartField::kDosHeader, test::StartField::kLastFourBytes})
      cases.push_back({format, where});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, ExecutableArchiveTest, ::testing::ValuesIn(AllExecutableCases()),
                         [](const ::testing::TestParamInfo<ExecutableCase>& info) {
                           // The name is pf, the format's number, then _Header or _LastFourBytes.
                           return "pf" + std::to_string(static_cast<int>(info.param.format)) +
                                  (info.param.where == test::StartField::kDosHeader ? "_Header"
                                                                                    : "_LastFourBytes");
                         });

TEST_F(PackTest, ALinuxProgramNamesTheStartOfItsArchiveInTheLastFourBytes) {
  std::string program =
      "\x7F"
      "ELF";
  // The program is the ELF magic padded with zeros to 64 bytes; the archive is built for a start
  // of 64, and that start is appended as the last four little-endian bytes.
  program.resize(64, '\0');
  const uint32_t start = static_cast<uint32_t>(program.size());
  program += test::BuildPack(PackFormat::kPf2, kGameEntries, start) + test::LittleEndian32(start);
  dir_.Write("velmora", program);
  CPackFile::s_defaultPackName = "velmora";
  for (const PackEntry& expected : kGameEntries) EXPECT_EQ(Contents(expected.name.c_str()), expected.data);
}

TEST_P(PackFormatTest, TruncatedArchivesListOnlyEntriesThatAreThere) {
  const std::string whole = BuildPack(GetParam(), kGameEntries);
  // Every prefix of the archive, from empty to whole, is tried; each listed name must be a real
  // entry whose full data reads back, and only the whole archive must list all four.
  for (size_t length = 0; length <= whole.size(); ++length) {
    ClearFileCaches();
    dir_.Write("root.pfs", whole.substr(0, length));
    CPackFile file;
    file.LoadPack("root.pfs", true);  // no part probing: thousands of loads follow
    std::list<std::string> names;
    ASSERT_FALSE(file.GetEntryNames("root.pfs", names));
    for (const std::string& name : names) {
      auto expected = std::find_if(kGameEntries.begin(), kGameEntries.end(),
                                   [&](const PackEntry& entry) { return entry.name == name; });
      ASSERT_NE(expected, kGameEntries.end()) << "length " << length;
      ASSERT_FALSE(file.Open(name.c_str()));
      EXPECT_EQ(ReadAll(file), expected->data) << "length " << length;
    }
    if (length == whole.size()) {
      EXPECT_EQ(names.size(), kGameEntries.size());
    }
  }
}

TEST_P(PackFormatTest, CountsAndLengthsBeyondTheFileAreNotTrusted) {
  std::string archive = BuildPack(GetParam(), {{"a", "alpha"}, {"b", "beta"}});
  // Counts run from just above the two real entries up to the largest 32-bit value; each replace
  // overwrites the same four bytes, so the rest of the archive stays as built.
  for (uint32_t claimed : {3u, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    ClearFileCaches();
    archive.replace(test::kPackCountOffset, 4, test::LittleEndian32(claimed));
    dir_.Write("root.pfs", archive);
    CPackFile file;
    std::list<std::string> names;
    file.GetEntryNames("root.pfs", names);
    // Only pf0 keeps the records that are present; the other formats list nothing and find no
    // entry.
    if (GetParam() == PackFormat::kPf0) {
      // The records that are there stay usable.
      EXPECT_EQ(Contents("a"), "alpha");
      EXPECT_EQ(Contents("b"), "beta");
    } else {
      EXPECT_TRUE(names.empty()) << claimed;
      EXPECT_EQ(Contents("a"), "<missing>");
    }
  }
}

TEST_P(PackFormatTest, CorruptBytesNeverYieldAnEntryThatCannotBeRead) {
  const std::string whole = BuildPack(GetParam(), kGameEntries);
  // Each byte is set in turn to 0x00, 0x7F and 0xFF, with one load per change, so the loop loads
  // three times as often as the archive has bytes.
  for (size_t position = 0; position < whole.size(); ++position) {
    for (char value : {'\x00', '\x7F', '\xFF'}) {
      std::string corrupt = whole;
      corrupt[position] = value;
      ClearFileCaches();
      dir_.Write("root.pfs", corrupt);
      CPackFile file;
      file.LoadPack("root.pfs", true);
      std::list<std::string> names;
      file.GetEntryNames("root.pfs", names);
      for (const std::string& name : names) {
        if (file.Open(name.c_str())) continue;  // names with "/" or a NUL cannot be asked for
        int32_t size = file.GetSize();
        // A size beyond the whole archive could not be backed by its bytes, and the bytes read
        // must match the reported size.
        ASSERT_LE(size, static_cast<int32_t>(corrupt.size()));
        EXPECT_EQ(static_cast<int32_t>(ReadAll(file).size()), size) << "byte " << position;
      }
    }
  }
}

TEST_F(PackTest, EntriesWhoseBytesLieOutsideTheFileAreLeftOut) {
  std::string archive = BuildPack(PackFormat::kPf0, {{"inside", "12345"}, {"huge", "x"}, {"far", "y"}});
  // A pf0 archive is a 7-byte header, then 268-byte records with the offset at 260 and the size at
  // 264 of each; so huge's size is at 7 + 268 + 264 = 539, and far's offset is at 7 + 536 + 260 =
  // 803.
  const size_t record = 268;
  // "huge" claims 2 GB of data, "far" starts beyond the end of the file.
  archive.replace(7 + record + 264, 4, test::LittleEndian32(0x7FFFFFF0));
  archive.replace(7 + 2 * record + 260, 4, test::LittleEndian32(0xFFFFFF00));
  dir_.Write("root.pfs", archive);
  EXPECT_EQ(EntryNames("root.pfs"), (std::set<std::string>{"inside"}));
  EXPECT_EQ(Contents("inside"), "12345");
  EXPECT_EQ(Contents("huge"), "<missing>");
}

TEST_F(PackTest, AFlatNameFieldWithoutTerminatorKeepsAllItsBytes) {
  std::string archive = BuildPack(PackFormat::kPf0, {{"x", "data"}});
  std::string longName(260, 'n');
  // The 260 bytes after the 7-byte header are the first record's name field, now with no NUL among
  // them.
  archive.replace(7, 260, longName);
  dir_.Write("root.pfs", archive);
  EXPECT_EQ(EntryNames("root.pfs"), (std::set<std::string>{longName}));
}

TEST_F(PackTest, AnUnknownMagicStillCountsAsLoaded) {
  dir_.Write("junk.pfs", "PK\x03\x04 not an archive");
  CPackFile file;
  // The first load of unreadable data returns true yet records the archive, so the second load
  // returns false and no entries are listed; a missing file returns true and is not recorded in
  // s_packs.
  EXPECT_TRUE(file.LoadPack("junk.pfs"));
  EXPECT_FALSE(file.LoadPack("junk.pfs"));
  EXPECT_EQ(EntryNames("junk.pfs"), std::set<std::string>());
  EXPECT_TRUE(file.LoadPack("absent.pfs"));
  EXPECT_EQ(CPackFile::s_packs.count("absent.pfs"), 0u);
}

TEST_F(PackTest, GetEntryNamesKeepsTheListWhenTheArchiveIsMissing) {
  CPackFile file;
  std::list<std::string> names = {"kept"};
  // On a missing archive GetEntryNames returns true and leaves the list as it was; on success the
  // list is replaced, not appended to.
  EXPECT_TRUE(file.GetEntryNames("absent.pfs", names));
  EXPECT_EQ(names, std::list<std::string>{"kept"});
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "1"}}));
  EXPECT_FALSE(file.GetEntryNames("root.pfs", names));
  EXPECT_EQ(names, std::list<std::string>{"a"});
}

TEST_F(PackTest, APlainFileWinsOverAnEntryOfTheSameName) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf2, {{"image\\bg.png", "packed"}}));
  dir_.Write("image/bg.png", "loose");
  CPackFile file;
  // Both exist and the loose file is opened, so no archive path is reported and the size is the 5
  // bytes of loose.
  ASSERT_FALSE(file.Open("image/bg.png"));
  EXPECT_EQ(file.GetPackPath(), "");
  EXPECT_EQ(file.GetPath(), "image\\bg.png");
  EXPECT_EQ(file.GetSize(), 5);
  EXPECT_EQ(ReadAll(file), "loose");
}

TEST_F(PackTest, TheDefaultArchiveComesBeforeFolderArchives) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"image\\bg.png", "from root"}}));
  dir_.Write("image.pfs", BuildPack(PackFormat::kPf0, {{"bg.png", "from folder"}}));
  // The default archive's full-path entry wins over the folder archive image.pfs.
  EXPECT_EQ(Contents("image/bg.png"), "from root");
}

TEST_F(PackTest, FolderArchivesHoldTheRestOfThePath) {
  // No default archive at all.
  dir_.Write("image.pfs", BuildPack(PackFormat::kPf1, {{"bg.png", "bg"}}));
  dir_.Write("chara.pfs", BuildPack(PackFormat::kPf3, {{"face\\smile.png", "smile"}}));
  // The file named se, without extension, holds an archive too, and it is tried before se.pfs.
  dir_.Write("se", BuildPack(PackFormat::kPf2, {{"click.ogg", "bare"}}));
  dir_.Write("se.pfs", BuildPack(PackFormat::kPf2, {{"click.ogg", "with extension"}}));
  EXPECT_EQ(Contents("image/bg.png"), "bg");
  EXPECT_EQ(Contents("chara/face/smile.png"), "smile");
  EXPECT_EQ(Contents("se\\click.ogg"), "bare");  // the bare folder name is tried first
  CPackFile file;
  ASSERT_FALSE(file.Open("chara\\face\\smile.png"));
  // The folder archive is chara.pfs and holds face\smile.png, yet GetPath still gives the whole
  // path.
  EXPECT_EQ(file.GetPackPath(), "chara.pfs");
  EXPECT_EQ(file.GetPath(), "chara\\face\\smile.png");
  // Found again among the archives already loaded.
  EXPECT_EQ(Contents("image/bg.png"), "bg");
}

TEST_F(PackTest, FolderArchivesOfAUtf8GameSplitOnlyAtBackslashesOfTheirOwn) {
  // "画像" in UTF-8 ends in 0x8F, a Shift_JIS lead byte that would take the "\" after it.
  platform::SetGameCharsetKind(2);
  dir_.Write("\xE7\x94\xBB\xE5\x83\x8F.pfs", BuildPack(PackFormat::kPf0, {{"bg.png", "bg"}}));
  EXPECT_EQ(Contents("\xE7\x94\xBB\xE5\x83\x8F/bg.png"), "bg");
  // Restores kind 0 so later tests split names as before.
  platform::SetGameCharsetKind(0);
}

TEST_F(PackTest, ARealFolderBesideItsArchiveDoesNotHideTheArchive) {
  dir_.Write("image/other.png", "loose");
  dir_.Write("image.pfs", BuildPack(PackFormat::kPf0, {{"bg.png", "bg"}}));
  // The second attempt runs with image.pfs already loaded, so both the first lookup and the cached
  // one must find the entry despite the real image folder.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(Contents("image/bg.png"), "bg") << attempt;
  EXPECT_EQ(Contents("image/other.png"), "loose");
}

TEST_F(PackTest, FolderArchivesTakeInTheirParts) {
  dir_.Write("image.pfs", BuildPack(PackFormat::kPf0, {{"bg.png", "old"}}));
  dir_.Write("image.pfs.002", BuildPack(PackFormat::kPf1, {{"bg.png", "new"}}));
  EXPECT_EQ(Contents("image/bg.png"), "new");
}

TEST_F(PackTest, MissingNamesAreRememberedUntilTheCachesAreCleared) {
  EXPECT_EQ(Contents("image/bg.png"), "<missing>");
  // A name with a folder that no archive held is recorded in s_missingNames, in backslash form.
  EXPECT_EQ(CPackFile::s_missingNames.count("image\\bg.png"), 1u);
  // Names without a folder never reach the folder archives and are not remembered.
  EXPECT_EQ(Contents("nothing.txt"), "<missing>");
  EXPECT_EQ(CPackFile::s_missingNames.count("nothing.txt"), 0u);

  dir_.Write("image.pfs", BuildPack(PackFormat::kPf0, {{"bg.png", "packed"}}));
  // An image.pfs written after the miss is not consulted while the name stays recorded.
  EXPECT_EQ(Contents("image/bg.png"), "<missing>");
  dir_.Write("image/bg.png", "loose");
  EXPECT_EQ(Contents("image/bg.png"), "loose");  // the plain file is always tried
  std::filesystem::remove(dir_.path() / "image/bg.png");

  ClearFileCaches();
  // Clearing the caches forgets the missing name, so image.pfs is loaded and its entry found.
  EXPECT_EQ(Contents("image/bg.png"), "packed");
}

TEST_F(PackTest, TheDefaultArchiveIsTriedBeforeTheMissingNames) {
  EXPECT_EQ(Contents("image/bg.png"), "<missing>");
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"image\\bg.png", "packed"}}));
  ClearFileCaches();
  // The name is marked missing by hand, yet the default archive is searched first and finds it.
  CPackFile::s_missingNames.insert("image\\bg.png");
  EXPECT_EQ(Contents("image/bg.png"), "packed");
}

TEST_F(PackTest, SeeksAndPositionsAreRelativeToTheEntry) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}, {"b", "abcdefghij"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("b"));
  EXPECT_EQ(file.Tell(), 0);
  char buffer[16];
  ASSERT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // From 4 after reading abcd, +2 gives 6; +4 gives 10, the size, which is allowed; -10 returns to
  // 0; -3 from the end gives 7, leaving hij.
  EXPECT_EQ(file.Seek(2, 1), 0);
  EXPECT_EQ(file.Tell(), 6);
  EXPECT_EQ(file.Seek(4, 1), 0);  // exactly to the end is inside
  EXPECT_EQ(file.Tell(), 10);
  EXPECT_EQ(file.Seek(-10, 1), 0);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Seek(-3, 2), 0);
  ASSERT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "hij");
  EXPECT_EQ(file.Seek(5, 0), 0);
  EXPECT_EQ(file.Tell(), 5);
}

TEST_F(PackTest, ARelativeSeekOutOfTheEntryFailsAndMovesNothing) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}, {"b", "abcdefghij"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  ASSERT_EQ(file.Seek(6, 0), 0);
  // From 6, +5 would reach 11 in a 10-byte entry and -7 would reach -1; both fail and leave the
  // position at 6, so the next read gives 6.
  EXPECT_NE(file.Seek(5, 1), 0);  // past the end, into the next entry's bytes
  EXPECT_EQ(file.Tell(), 6);
  EXPECT_NE(file.Seek(-7, 1), 0);  // before the start
  EXPECT_EQ(file.Tell(), 6);
  char c = 0;
  ASSERT_EQ(file.Read(&c, 1), 1u);
  EXPECT_EQ(c, '6');
}

TEST_F(PackTest, OutsideTheEntryNothingIsRead) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}, {"b", "abcdefghij"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  ASSERT_EQ(file.Seek(12, 0), 0);  // unchecked: lands in "b"
  // Once outside the entry, Tell reports -1 and Read yields nothing rather than bytes of b.
  EXPECT_EQ(file.Tell(), -1);
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_NE(file.Seek(-2000000000, 0), 0);
  EXPECT_NE(file.Seek(2147483647, 2), 0);  // would overflow the file position
}

TEST_F(PackTest, ClosingForgetsTheEntry) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}}));
  CPackFile file;
  // Close on a file never opened returns -1; after a real close every accessor returns its closed
  // value, and a second close is -1 again.
  EXPECT_EQ(file.Close(), -1);
  ASSERT_FALSE(file.Open("a"));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPackPath(), "");
  EXPECT_EQ(file.GetPath(), "");
  EXPECT_EQ(file.GetSize(), -1);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Close(), -1);
}

TEST_F(PackTest, AFailedOpenLeavesTheFileClosed) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  // The failed open drops the entry opened before it; a null name is refused too.
  EXPECT_TRUE(file.Open("absent"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPackPath(), "");
  EXPECT_TRUE(file.Open(nullptr));
}

// Archive files stay open for the run: an archive removed while the game runs still
// gives its entries, and is missing once the caches are cleared (or on the next start).
TEST_F(PackTest, AnArchiveThatVanishedIsReadUntilTheCachesAreCleared) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}}));
  EXPECT_EQ(Contents("a"), "0123456789");
  std::filesystem::remove(dir_.path() / "root.pfs");
  // The archive's file stays open, so its entry still reads after the file is removed from the
  // folder.
  EXPECT_EQ(Contents("a"), "0123456789");
  ClearFileCaches();
  CPackFile file;
  EXPECT_TRUE(file.Open("a"));
  EXPECT_FALSE(file.IsOpen());
}

// Entries of one archive share its open file; each reads at its own position, through
// small and large reads alike.
TEST_F(PackTest, EntriesOfOneArchiveReadIndependently) {
  std::string big(20000, '\0');
  // 20000 bytes of a to z repeating, more than the 16000-byte buffer, so big is read in pieces
  // while small keeps its own position.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf1, {{"big", big}, {"small", "0123456789"}}));
  CPackFile first, second;
  ASSERT_FALSE(first.Open("big"));
  ASSERT_FALSE(second.Open("small"));
  char buffer[16000];
  ASSERT_EQ(first.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  ASSERT_EQ(second.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  ASSERT_EQ(first.Read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), big.substr(3, sizeof buffer));
  // After 3 + 16000 bytes, -5 from the end moves to 19995 and only 5 bytes remain; from 1, ReadAll
  // gives the other 19999.
  ASSERT_EQ(first.Seek(-5, 2), 0);
  ASSERT_EQ(first.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), big.substr(big.size() - 5));
  ASSERT_EQ(first.Seek(1, 0), 0);
  EXPECT_EQ(ReadAll(first), big.substr(1));
  // second resumes at 4, where its own last read ended, despite first's reads in between.
  EXPECT_EQ(ReadAll(second), "456789");
}

// Parts are found by one listing of the folder, ignoring case as opening does;
// only three-digit numbers count.
TEST_F(PackTest, PartsAreFoundInTheFolderWhateverTheirCase) {
  dir_.Write("data/root.pfs", BuildPack(PackFormat::kPf0, {{"a", "main"}, {"b", "main"}, {"c", "main"}}));
  // An uppercase part name still counts, while .0003, .04 and .x05 are not three digits and are
  // ignored; so b keeps main, and a and c come from 002 and 007.
  dir_.Write("data/ROOT.PFS.002", BuildPack(PackFormat::kPf0, {{"a", "part2"}}));
  dir_.Write("data/root.pfs.0003", BuildPack(PackFormat::kPf0, {{"b", "long"}}));
  dir_.Write("data/root.pfs.04", BuildPack(PackFormat::kPf0, {{"b", "short"}}));
  dir_.Write("data/root.pfs.x05", BuildPack(PackFormat::kPf0, {{"b", "letter"}}));
  dir_.Write("data/root.pfs.007", BuildPack(PackFormat::kPf0, {{"c", "part7"}}));
  CPackFile::s_defaultPackName = "data/root.pfs";
  EXPECT_EQ(Contents("a"), "part2");
  EXPECT_EQ(Contents("b"), "main");
  EXPECT_EQ(Contents("c"), "part7");
}

TEST_F(PackTest, OpenFilesOutliveClearedCachesAndLoadsOfOtherArchives) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}}));
  dir_.Write("other.pfs", BuildPack(PackFormat::kPf0, {{"b", "b"}}));
  CPackFile file;
  ASSERT_FALSE(file.Open("a"));
  ASSERT_EQ(file.Seek(3, 0), 0);
  // Clearing the caches and loading another archive must not disturb the open entry's file or
  // position.
  ClearFileCaches();
  std::list<std::string> names;
  ASSERT_FALSE(file.GetEntryNames("other.pfs", names));
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(ReadAll(file), "3456789");
}

TEST_F(PackTest, ClonesWithStateReadOnFromTheSamePlace) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"x", "xx"}, {"voice\\a.ogg", "0123456789"}}));
  CVelmoraPackFile file;
  ASSERT_FALSE(file.Open("voice/a.ogg"));
  ASSERT_EQ(file.Seek(4, 0), 0);
  std::unique_ptr<CFile> clone(file.Clone(true));
  // The clone keeps the engine type along with the entry, archive, size and position of the
  // source.
  auto* packClone = dynamic_cast<CVelmoraPackFile*>(clone.get());
  ASSERT_NE(packClone, nullptr);
  EXPECT_EQ(packClone->GetPath(), "voice\\a.ogg");
  EXPECT_EQ(packClone->GetPackPath(), "root.pfs");
  EXPECT_EQ(packClone->GetSize(), 10);
  EXPECT_EQ(packClone->Tell(), 4);
  file.Close();  // the clone's stream is its own
  EXPECT_EQ(ReadAll(*packClone), "456789");

  std::unique_ptr<CFile> closed(packClone->Clone(false));
  EXPECT_NE(dynamic_cast<CVelmoraPackFile*>(closed.get()), nullptr);
  EXPECT_FALSE(closed->IsOpen());

  dir_.Write("loose.txt", "loose");
  CPackFile plain;
  ASSERT_FALSE(plain.Open("loose.txt"));
  ASSERT_EQ(plain.Seek(2, 0), 0);
  std::unique_ptr<CFile> plainClone(plain.Clone(true));
  // A CPackFile opened on a loose file clones to another type, still at position 2.
  EXPECT_EQ(dynamic_cast<CVelmoraPackFile*>(plainClone.get()), nullptr);
  EXPECT_EQ(ReadAll(*plainClone), "ose");
}

TEST_F(PackTest, TheFactoryMakesClosedEngineFiles) {
  dir_.Write("root.pfs", BuildPack(PackFormat::kPf0, {{"a", "0123456789"}}));
  CVelmoraPackFileFactory factory;
  std::unique_ptr<CFile> file(factory.Create());
  // The factory makes the engine's pack file type, closed until opened.
  ASSERT_NE(dynamic_cast<CVelmoraPackFile*>(file.get()), nullptr);
  EXPECT_FALSE(file->IsOpen());
  ASSERT_FALSE(file->Open("a"));
  EXPECT_EQ(ReadAll(*file), "0123456789");
}

}  // namespace
}  // namespace velmora
