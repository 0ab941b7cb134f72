// The lookup and the files that the engine's writers made: code never comes from one,
// whatever name reaches it (a bare-named archive before the game's ".pfs", a numbered
// part, the default archive, a loose file, a link, another case); data takes a loose
// one in its place, and an archive one only where no archive of the game's holds the
// entry; and code does not even open one to tell. The writers are stood in for by the
// record's own calls.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <set>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/codefiles.h"
#include "classes/file/cpackfile.h"
#include "classes/file/cvelmorapackfile.h"
#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"
#include "tests/support/pack_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using Purpose = CPackFile::Purpose;
using test::BuildPack;
using test::PackFormat;

std::string Pack(const std::string& entry, const std::string& bytes) {
  return BuildPack(PackFormat::kPf2, {{entry, bytes}});
}

class WrittenLookupTest : public ::testing::Test {
 protected:
  WrittenLookupTest() {
    Reset();
    settings->Set("GameDataPath", game.Game());
    settings->Set("SaveDataPath", game.Game());
    CWrittenFiles::Instance().Open(std::filesystem::canonical(game.path()).string());
  }
  ~WrittenLookupTest() override {
    CWrittenFiles::Instance().Close();
    Reset();
    CDynamicVariables::ReleaseInstance();
  }
  static void Reset() {
    ClearFileCaches();
    ForgetLearnedCodeNames();
    CPackFile::s_defaultPackName = "root.pfs";
  }

  // A file of the game's, as it shipped.
  void Ship(const std::string& name, const std::string& bytes) const { game.Write(name, bytes); }
  // A file a writer made: entered in the record before its first byte, its identity
  // taken once it is closed. What was there is replaced by a new file.
  void Download(const std::string& name, const std::string& bytes) const {
    const std::string native = game.Native(name);
    std::filesystem::remove(native);
    ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
    game.Write(name, bytes);
    CWrittenFiles::Instance().EndWrite(native);
  }

  // What an open of `name` reads: "<missing>", or "<written>" when only files a writer
  // made answered to it.
  static std::string Contents(const std::string& name, Purpose purpose) {
    CVelmoraPackFile file;
    file.SetPurpose(purpose);
    if (file.Open(name.c_str())) return file.PassedOverWrittenFile() ? "<written>" : "<missing>";
    std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }

  test::TempDir userData;
  test::ScopedEnv userDataHome{"XDG_DATA_HOME", userData.Native().c_str()};
  test::TempDir game;
  test::ScopedCurrentDir inside{game.path()};
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
};

struct LookupCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> shipped;
  std::vector<std::pair<std::string, std::string>> downloaded;
  const char* name;
  const char* code;
  const char* data;
};

TEST_F(WrittenLookupTest, CodeNeverComesFromAWrittenFileAndDataTakesOneOnlyInItsPlace) {
  const LookupCase cases[] = {
      {"a bare name a download took before the game's .pfs",
       {{"scenario.pfs", Pack("ch2.iet", "shipped")}},
       {{"scenario", Pack("ch2.iet", "downloaded")}},
       "scenario/ch2.iet",
       "shipped",
       "shipped"},
      {"an archive of a download alone",
       {},
       {{"news.dat", Pack("x.iet", "downloaded")}},
       "news.dat\\x.iet",
       "<written>",
       "downloaded"},
      {"a numbered part a download made of a bare-named archive",
       {{"data", Pack("ch1.iet", "shipped")}},
       {{"data.001", Pack("ch1.iet", "downloaded")}},
       "data/ch1.iet",
       "shipped",
       "shipped"},
      {"a numbered part a download made of a .pfs",
       {{"data.pfs", Pack("ch1.iet", "shipped")}},
       {{"data.pfs.002", Pack("ch1.iet", "downloaded")}},
       "data/ch1.iet",
       "shipped",
       "shipped"},
      {"a part the game shipped still joins",
       {{"data.pfs", Pack("ch1.iet", "first")}, {"data.pfs.001", Pack("ch1.iet", "updated")}},
       {},
       "data/ch1.iet",
       "updated",
       "updated"},
      {"a loose download in the place of an entry of the default archive",
       {{"root.pfs", Pack("banner.png", "shipped")}},
       {{"banner.png", "downloaded"}},
       "banner.png",
       "shipped",
       "downloaded"},
      {"a loose download in the place of a loose file",
       {},
       {{"events.txt", "downloaded"}},
       "events.txt",
       "<written>",
       "downloaded"},
      {"a default archive a writer made",
       {},
       {{"root.pfs", Pack("a.iet", "downloaded")}},
       "a.iet",
       "<written>",
       "downloaded"},
      {"a part a writer made of the default archive",
       {{"root.pfs", Pack("a.iet", "shipped")}},
       {{"root.pfs.001", Pack("a.iet", "downloaded")}},
       "a.iet",
       "shipped",
       "shipped"},
      {"a download of pictures where no archive of the game's holds them",
       {{"pictures.pfs", Pack("title.png", "shipped")}},
       {{"pictures", Pack("new.png", "downloaded")}},
       "pictures/new.png",
       "<written>",
       "downloaded"},
      {"a download in another case",
       {},
       {{"EVENTS.TXT", "downloaded"}},
       "events.txt",
       "<written>",
       "downloaded"},
  };
  int number = 0;
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a folder of its own, taken as the lookup's.
    const std::string folder = "case" + std::to_string(++number) + "/";
    std::filesystem::create_directories(game.path() / folder);
    test::ScopedCurrentDir in{game.path() / folder};
    Reset();
    for (const auto& [name, bytes] : c.shipped) Ship(folder + name, bytes);
    for (const auto& [name, bytes] : c.downloaded) Download(folder + name, bytes);
    // Either order of first use: the tables are the process's.
    EXPECT_EQ(Contents(c.name, Purpose::kCode), c.code);
    EXPECT_EQ(Contents(c.name, Purpose::kData), c.data);
    Reset();
    EXPECT_EQ(Contents(c.name, Purpose::kData), c.data);
    EXPECT_EQ(Contents(c.name, Purpose::kCode), c.code);
  }
}

// The names of the files that were opened in a folder since it was first asked.
class OpenedFiles {
 public:
  explicit OpenedFiles(const std::filesystem::path& folder)
      : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (watch_ >= 0 && inotify_add_watch(watch_, folder.c_str(), IN_OPEN) < 0) {
      close(watch_);
      watch_ = -1;
    }
  }
  ~OpenedFiles() {
    if (watch_ >= 0) close(watch_);
  }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  bool Watching() const { return watch_ >= 0; }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t length = read(watch_, buffer, sizeof buffer);
      if (length <= 0) return names;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) names.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int watch_;
};

// Code does not even read what a writer made, whichever candidate of the lookup it is:
// the record is asked by the name before the open.
TEST_F(WrittenLookupTest, CodeOpensNoFileAWriterMade) {
  const LookupCase cases[] = {
      {"a bare name a download took before the game's .pfs",
       {{"scenario.pfs", Pack("ch2.iet", "shipped")}},
       {{"scenario", Pack("ch2.iet", "downloaded")}},
       "scenario/ch2.iet",
       "shipped",
       ""},
      {"a numbered part a download made of a bare-named archive",
       {{"data", Pack("ch1.iet", "shipped")}},
       {{"data.001", Pack("ch1.iet", "downloaded")}},
       "data/ch1.iet",
       "shipped",
       ""},
      {"a numbered part a download made of a .pfs",
       {{"data.pfs", Pack("ch1.iet", "shipped")}},
       {{"data.pfs.002", Pack("ch1.iet", "downloaded")}},
       "data/ch1.iet",
       "shipped",
       ""},
      {"an archive of a download alone",
       {},
       {{"news.dat", Pack("x.iet", "downloaded")}},
       "news.dat\\x.iet",
       "<written>",
       ""},
      {"a loose download", {}, {{"events.txt", "downloaded"}}, "events.txt", "<written>", ""},
  };
  int number = 0;
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(++number) + "/";
    std::filesystem::create_directories(game.path() / folder);
    test::ScopedCurrentDir in{game.path() / folder};
    Reset();
    for (const auto& [name, bytes] : c.shipped) Ship(folder + name, bytes);
    for (const auto& [name, bytes] : c.downloaded) Download(folder + name, bytes);
    const OpenedFiles opened(game.path() / folder);
    ASSERT_TRUE(opened.Watching());
    EXPECT_EQ(Contents(c.name, Purpose::kCode), c.code);
    const std::set<std::string> names = opened.Names();
    for (const auto& [name, bytes] : c.downloaded) EXPECT_EQ(names.count(name), 0u) << name;
  }
}

TEST_F(WrittenLookupTest, ALinkTheGameShipsToAWrittenFileOpensNoCode) {
  Download("downloads/news.bin", "downloaded");
  std::filesystem::create_symlink("downloads/news.bin", game.path() / "events.lua");
  EXPECT_EQ(Contents("events.lua", Purpose::kCode), "<written>");
  EXPECT_EQ(Contents("events.lua", Purpose::kData), "downloaded");
}

TEST_F(WrittenLookupTest, AnArchiveReplacedByAWriterAfterItsTableWasReadSuppliesNothing) {
  const std::string shipped = Pack("ch1.iet", "shipped!");
  Ship("data", shipped);
  std::list<std::string> names;
  ASSERT_FALSE(CPackFile().GetEntryNames("data", names));
  // The same layout, other bytes: the table read before would point into them.
  const std::string downloaded = Pack("ch1.iet", "evil!!!!");
  ASSERT_EQ(downloaded.size(), shipped.size());
  Download("data", downloaded);
  EXPECT_EQ(Contents("data/ch1.iet", Purpose::kCode), "<written>");
  EXPECT_EQ(Contents("data/ch1.iet", Purpose::kData), "<written>");
}

TEST_F(WrittenLookupTest, AnArchiveAWriterRewroteInPlaceWhileItWasOpenSuppliesNoCode) {
  Ship("data", Pack("ch1.iet", "shipped!"));
  // The archive file stays open for the process once an entry was read.
  ASSERT_EQ(Contents("data/ch1.iet", Purpose::kCode), "shipped!");
  const std::string native = game.Native("data");
  ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
  game.Write("data", Pack("ch1.iet", "evil!!!!"));
  CWrittenFiles::Instance().EndWrite(native);
  EXPECT_EQ(Contents("data/ch1.iet", Purpose::kCode), "<written>");
}

TEST_F(WrittenLookupTest, AFileANewInstallPutInTheWrittenFilesPlaceIsTheGames) {
  Download("events.txt", "downloaded");
  ASSERT_EQ(Contents("events.txt", Purpose::kCode), "<written>");
  // An update the player installs puts a new file at the path (written beside it first,
  // so that it is another file whatever inode numbers the system hands out again).
  Ship("events.txt.new", "updated");
  std::filesystem::rename(game.path() / "events.txt.new", game.path() / "events.txt");
  EXPECT_EQ(Contents("events.txt", Purpose::kCode), "updated");
}

TEST_F(WrittenLookupTest, TheGamesArchivesTeachTheTestOfCodeTheirBareNamesAndParts) {
  Ship("scenario.pfs", Pack("ch2.iet", "shipped"));
  Ship("data", Pack("ch1.iet", "shipped"));
  Ship("readme", "not an archive");
  Download("downloaded.pfs", Pack("x.png", "downloaded"));
  Download("pictures", Pack("y.png", "downloaded"));
  LearnShippedArchives();
  for (const char* name :
       {"scenario", "Scenario", "scenario.001", "data", "DATA", "data.001", "sub\\data.999"})
    EXPECT_TRUE(IsCodeFile(name)) << name;
  for (const char* name : {"readme", "downloaded", "pictures", "data.01", "data.0001", "scenarios"})
    EXPECT_FALSE(IsCodeFile(name)) << name;

  // A bare-named archive the game ships in a folder is learned as the lookup loads it.
  Ship("sub/story", Pack("ch3.iet", "shipped"));
  EXPECT_FALSE(IsCodeFile("story"));
  EXPECT_EQ(Contents("sub/story/ch3.iet", Purpose::kData), "shipped");
  EXPECT_TRUE(IsCodeFile("story"));
  EXPECT_TRUE(IsCodeFile("story.002"));
  // One that a writer made is not.
  EXPECT_EQ(Contents("pictures/y.png", Purpose::kData), "downloaded");
  EXPECT_FALSE(IsCodeFile("pictures"));
}

}  // namespace
}  // namespace velmora
