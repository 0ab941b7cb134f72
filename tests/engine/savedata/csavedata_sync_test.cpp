// The save-data transfer against a real save-transfer server (Python's HTTP server,
// tests/support/net_peers.py) and scripted peers for replies no service would give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/serialize/cserializer.h"
#include "engine/ccaret.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/transferwait.h"
#include "platform/charset/charset.h"
#include "platform/clock/clock.h"
#include "platform/window/window_system.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/net_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;

// Names and a password that need percent-encoding in a query, but not in a form.
const std::string kApp = "my game";
const std::string kId = "player+1";
const std::string kPass = "p&ss=word";
// Worked: the space in kApp becomes %20, the plus in kId %2B, and the ampersand and equals sign in
// kPass %26 and %3D. In a query a raw plus would read back as a space, and a raw & or = would
// split the password into another field. The upload form sends the same three values raw.
const std::string kEncodedAccount = "appname=my%20game&id=player%2B1&pass=p%26ss%3Dword";

// Two file times 100 apart. Which side holds the larger one decides whether a sync uploads,
// downloads or leaves both files alone.
constexpr int64_t kOlder = 1700000000;
constexpr int64_t kNewer = 1700000100;

// A save file of `kind` as the readers take one: the header and an archive with the
// fields they look at first, a variable holding `value`.
std::string SaveFile(char kind, const std::string& value) {
  CSerializer archive;
  const std::map<std::string, std::string> variables = {{"v", value}};
  // The 'S' branch writes a cursor under kCaretField and the variables under kVariablesField. The
  // download tests below show that a slot save lacking either of these, or with a cursor of the
  // wrong type, is not written.
  if (kind == 'S') {
    // What a load takes whole: a cursor and the variables.
    archive.Write(CCaret("main.iet", 0), kCaretField);
    CVelmoraVariables saved;
    saved.SetString("v", value);
    archive.Write(saved, kVariablesField);
  } else if (kind == 'G') {
    archive.Write(std::map<std::string, std::set<int32_t>>{{"main.iet", {1, 2}}}, 1);
    archive.Write(variables, 2);
  } else {
    archive.Write(variables, 1);
  }
  std::string file;
  CSaveFileHeader(kind).AppendTo(file);
  const CBinaryStream::CMemoryInfo* data = archive.GetData();
  return file + std::string(reinterpret_cast<const char*>(data->data), data->size);
}

// Save-like bytes that a text reply would mangle: a NUL, line breaks and a boundary-
// like run.
const std::string kLocalBytes("BOWS\0\r\n--1\xFF local", 17);
// A function-local static, built on first use, so the serializer runs inside a test rather than
// during static initialisation. The server's copy is a whole slot save, so a download of it under
// a slot name passes the check that the bytes are a save of that kind.
const std::string& ServerBytes() {
  static const std::string bytes = SaveFile('S', std::string("\0\n server copy", 15));
  return bytes;
}

// Converts to the game's text encoding, so that expected results compare byte for byte with the
// strings SyncSaveData returns.
std::string Message(const char* utf8) {
  return platform::Utf8ToGameText(utf8);
}
std::string CommunicationFailed() {
  return Message("サーバとの通信中に問題が発生しました");
}

// A minimal 200 reply for the scripted peers. Content-Length tells the client where the body ends;
// the cut-short download test relies on this by claiming 1000 bytes and sending fewer.
std::string HttpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A clock that moves on at every reading, so that the transfer's 1 ms polls see long
// stretches pass.
class SteppingClock : public platform::ClockSource {
 public:
  // Installs itself as the platform clock on construction and removes itself on destruction, so
  // one lives only for the test body that declares it.
  explicit SteppingClock(uint32_t step) : step_(step) { platform::SetClockSource(this); }
  ~SteppingClock() override { platform::SetClockSource(nullptr); }
  // Each reading adds the step, whatever real time has passed. From 1000 with a step of 20 the
  // readings are 1020, 1040, 1060 and so on; the counter wraps modulo 2^32 like any uint32_t.
  uint32_t Milliseconds() override { return now_ += step_; }

 private:
  uint32_t step_;
  uint32_t now_ = 1000;
};

class SyncSaveDataTest : public ::testing::Test {
 protected:
  // Gives each test fresh save and game folders, points SaveDataPath and GameDataPath at them, and
  // makes the game folder current. Sync checks afterwards that the game folder is still current.
  SyncSaveDataTest() {
    std::filesystem::create_directories(dir.path() / "save");
    std::filesystem::create_directories(dir.path() / "game");
    CDynamicVariables::GetInstance()->Set("SaveDataPath", dir.Game("save"));
    CDynamicVariables::GetInstance()->Set("GameDataPath", dir.Game("game"));
    inGame = std::make_unique<test::ScopedCurrentDir>(dir.path() / "game");
  }
  // Releases the singleton so that the next test sets its paths on a fresh instance.
  ~SyncSaveDataTest() override { CDynamicVariables::ReleaseInstance(); }

  std::string Sync(const std::string& file, const std::string& server) {
    const std::string result = CSaveData::SyncSaveData(file, server, kApp, kId, kPass);
    // Whatever happened, the game folder is current again.
    EXPECT_EQ(std::filesystem::current_path(), dir.path() / "game");
    return result;
  }
  std::string Sync(const std::string& file) { return Sync(file, transfer.Url("/sync.php")); }

  // The time is set after the bytes are written, because writing the file would otherwise give it
  // the current time.
  void WriteLocal(const std::string& name, const std::string& bytes, int64_t time) {
    dir.Write("save/" + name, bytes);
    dir.SetModifiedTime("save/" + name, time);
  }
  std::string Local(const std::string& name) { return dir.Read("save/" + name); }
  bool LocalExists(const std::string& name) { return std::filesystem::exists(dir.path() / "save" / name); }
  // The local file as it was written by WriteLocal, and nothing left beside it.
  void ExpectLocalUntouched(const std::string& name) {
    // A rewrite with the same bytes would still change the time. Comparing against the twin, which
    // was written with the same time and never synced, catches such a rewrite; a leftover .tmp
    // would show a download that was begun but not finished.
    EXPECT_EQ(Local(name), kLocalBytes);
    EXPECT_FALSE(LocalExists(name + ".tmp"));
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "save" / name),
              std::filesystem::last_write_time(dir.path() / "save" / (name + ".copy")));
  }
  // Writes the local file and a twin with its time, to compare times with afterwards.
  void WriteWatchedLocal(const std::string& name, int64_t time) {
    WriteLocal(name, kLocalBytes, time);
    WriteLocal(name + ".copy", kLocalBytes, time);
  }

  // `file` goes in as given, so callers pass a name that is already percent-encoded, such as
  // slot%2Fsave2.dat.
  std::string InfoQuery(const std::string& file) {
    return "?mode=info&" + kEncodedAccount + "&filename=" + file;
  }

  test::TempDir dir;
  std::unique_ptr<test::ScopedCurrentDir> inGame;
  test::SaveTransferServer transfer;
};

// One multipart part: the boundary line, the Content-Disposition header with an optional extra
// (the file part adds its filename and content type), a blank line, the value and CRLF.
std::string FormPart(const std::string& boundary, const std::string& name, const std::string& value,
                     const std::string& extra = "") {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" + extra + "\r\n\r\n" +
         value + "\r\n";
}

TEST_F(SyncSaveDataTest, ANewerLocalFileIsUploadedAsTheSevenFormParts) {
  transfer.Store(kApp, kId, "save1.dat", ServerBytes(), kOlder);
  WriteLocal("save1.dat", kLocalBytes, kNewer);
  ASSERT_EQ(Sync("save1.dat"), "");

  // Exactly two requests, the info GET and then the upload POST: a newer local file triggers no
  // download.
  ASSERT_EQ(transfer.RequestCount(), 2);
  EXPECT_EQ(transfer.RequestHead(0).substr(0, transfer.RequestHead(0).find("\r\n")),
            "GET /sync.php" + InfoQuery("save1.dat") + " HTTP/1.1");
  const std::string head = transfer.RequestHead(1);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /sync.php HTTP/1.1");
  const std::string typeLine = "Content-Type: multipart/form-data; boundary=";
  const size_t type = head.find(typeLine);
  ASSERT_NE(type, std::string::npos) << head;
  const size_t boundaryStart = type + typeLine.size();
  // The boundary is chosen by the client, so it is read back from the Content-Type header instead
  // of being assumed.
  const std::string boundary = head.substr(boundaryStart, head.find("\r\n", boundaryStart) - boundaryStart);
  // The seven parts come in this order, and the file part carries kLocalBytes raw, its NUL, CRLF
  // and the --1 run included, followed by the closing boundary with its trailing dashes.
  EXPECT_EQ(transfer.RequestBody(1),
            FormPart(boundary, "mode", "up") + FormPart(boundary, "appname", kApp) +
                FormPart(boundary, "id", kId) + FormPart(boundary, "pass", kPass) +
                FormPart(boundary, "filename", "save1.dat") +
                FormPart(boundary, "filetime", std::to_string(kNewer)) +
                FormPart(boundary, "file", kLocalBytes,
                         "; filename=\"save1.dat\"\r\nContent-Type: application/octet-stream") +
                "--" + boundary + "--\r\n");

  EXPECT_EQ(transfer.Stored(kApp, kId, "save1.dat"), kLocalBytes);
  // The server takes the stored time from the filetime part, so the two sides now hold equal
  // times.
  EXPECT_EQ(transfer.StoredTime(kApp, kId, "save1.dat"), kNewer);
  EXPECT_EQ(Local("save1.dat"), kLocalBytes);
}

TEST_F(SyncSaveDataTest, OnlyTheLastBackslashPartNamesTheFileOnTheServer) {
  struct Case {
    std::string file;        // as the script gives it
    std::string onDisk;      // below the save folder
    std::string serverName;  // in the query and the filename part
    std::string queryName;   // percent-encoded
  };
  // A backslash splits the name: the path on disk uses a slash, and the server sees only the part
  // after the last backslash. A forward slash is kept whole, and in the query it becomes %2F.
  const std::vector<Case> cases = {
      {"slot\\save1.dat", "slot/save1.dat", "save1.dat", "save1.dat"},
      {"slot/save2.dat", "slot/save2.dat", "slot/save2.dat", "slot%2Fsave2.dat"},
  };
  // The server is shared by both cases and starts without either file, so it answers the time 0.
  // Each case therefore makes an info request and an upload, and the request index advances by
  // two.
  int request = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteLocal(c.onDisk, kLocalBytes, kNewer);
    ASSERT_EQ(Sync(c.file), "");
    const std::string info = transfer.RequestHead(request++);
    EXPECT_EQ(info.substr(0, info.find("\r\n")), "GET /sync.php" + InfoQuery(c.queryName) + " HTTP/1.1");
    const std::string form = transfer.RequestBody(request++);
    EXPECT_NE(form.find("name=\"filename\"\r\n\r\n" + c.serverName + "\r\n"), std::string::npos) << form;
    // The file part names the file as the script did.
    EXPECT_NE(form.find("name=\"file\"; filename=\"" + c.file + "\"\r\n"), std::string::npos) << form;
    EXPECT_EQ(transfer.Stored(kApp, kId, c.serverName), kLocalBytes);
  }
}

TEST_F(SyncSaveDataTest, ANewerServerCopyReplacesTheLocalFile) {
  transfer.Store(kApp, kId, "save1.dat", ServerBytes(), kNewer);
  WriteLocal("save1.dat", kLocalBytes, kOlder);
  ASSERT_EQ(Sync("save1.dat"), "");
  EXPECT_EQ(Local("save1.dat"), ServerBytes());
  // After the download, no .tmp file of that name is left in the save folder.
  EXPECT_FALSE(LocalExists("save1.dat.tmp"));
  ASSERT_EQ(transfer.RequestCount(), 2);
  // The second request is a GET in down mode, built with the same encoded account as the info
  // query.
  const std::string down = transfer.RequestHead(1);
  EXPECT_EQ(down.substr(0, down.find("\r\n")),
            "GET /sync.php?mode=down&" + kEncodedAccount + "&filename=save1.dat HTTP/1.1");
}

TEST_F(SyncSaveDataTest, EqualTimesTransferNothing) {
  transfer.Store(kApp, kId, "save1.dat", ServerBytes(), kOlder);
  WriteWatchedLocal("save1.dat", kOlder);
  EXPECT_EQ(Sync("save1.dat"), "");
  // Only the info request is made when the times are equal.
  EXPECT_EQ(transfer.RequestCount(), 1);
  ExpectLocalUntouched("save1.dat");
  EXPECT_EQ(transfer.Stored(kApp, kId, "save1.dat"), ServerBytes());
}

TEST_F(SyncSaveDataTest, AMissingLocalFileHasTheTimeZero) {
  // Only the server has it: it arrives, with the folders on its way.
  transfer.Store(kApp, kId, "new.dat", ServerBytes(), kOlder);
  // The slot folder does not exist yet; the download creates it.
  EXPECT_EQ(Sync("slot\\new.dat"), "");
  EXPECT_EQ(Local("slot/new.dat"), ServerBytes());
  // Nobody has it: nothing happens.
  EXPECT_EQ(Sync("none.dat"), "");
  EXPECT_FALSE(LocalExists("none.dat"));
  // Worked: new.dat made an info request and a download, and none.dat made only its info request,
  // because both sides had the time 0. That gives three requests.
  EXPECT_EQ(transfer.RequestCount(), 3);
  // A server without a copy answers the time 0: the local file goes up.
  WriteLocal("mine.dat", kLocalBytes, kOlder);
  EXPECT_EQ(Sync("mine.dat"), "");
  EXPECT_EQ(transfer.Stored(kApp, kId, "mine.dat"), kLocalBytes);
}

TEST_F(SyncSaveDataTest, RepliesOfTheServerBecomeTheResult) {
  const std::string busy = Message("メンテナンス中です");
  struct Case {
    const char* mode;
    std::string body;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"info", "NG," + busy, busy},
      {"info", "", Message("情報取得中にサーバが不正な応答を返しました")},
      {"info", "OK", Message("情報取得中にサーバが不正な応答を返しました")},
      {"info", "NG", Message("情報取得中にサーバが不正な応答を返しました")},
      // A refusal without a message is no success.
      {"info", "NG,", Message("情報取得中にサーバが不正な応答を返しました")},
      {"info", "MAYBE,1", Message("情報取得中にサーバが不正な応答を返しました")},
      {"up", "NG," + busy, busy},
      {"up", "OK", ""},
      {"up", "OK,thanks", ""},
      {"up", "NG", Message("アップロード中にサーバが不正な応答を返しました")},
      {"up", "NG,", Message("アップロード中にサーバが不正な応答を返しました")},
      {"up", "", Message("アップロード中にサーバが不正な応答を返しました")},
  };
  // The local file is newer, so an accepted info reply leads on to an upload. The expected request
  // count per case tells the two paths apart.
  WriteWatchedLocal("save1.dat", kNewer);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.body);
    // Each case gets a fresh server, so RequestCount counts only that case's requests.
    test::SaveTransferServer server;
    server.Answer(c.mode, 200, c.body);
    EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), c.result);
    // A refused information request touches no file and goes no further.
    EXPECT_EQ(server.RequestCount(), std::string(c.mode) == "info" ? 1 : 2);
    ExpectLocalUntouched("save1.dat");
  }
}

TEST_F(SyncSaveDataTest, AFailedDownloadLeavesTheLocalFileAsItWas) {
  const std::string later = Message("しばらくお待ちください");
  struct Case {
    int status;
    std::string body;
    std::string result;
  };
  const std::vector<Case> cases = {
      {500, "Internal Server Error", CommunicationFailed()},
      {200, "NG," + later, later},
      {503, "NG," + later, later},
      {200, "NG", CommunicationFailed()},
      {200, "NG,", CommunicationFailed()},
      {200, "", CommunicationFailed()},
      {404, "not here", CommunicationFailed()},
  };
  // The local copy is older and each server's copy is newer, so every case goes on to a download,
  // which the case then answers.
  WriteWatchedLocal("save1.dat", kOlder);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    test::SaveTransferServer server;
    server.Store(kApp, kId, "save1.dat", ServerBytes(), kNewer);
    server.Answer("down", c.status, c.body);
    EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), c.result);
    // Both requests are made, and in every case the file is left as it was. With status 503, a
    // body of "NG," and a message still yields that message.
    EXPECT_EQ(server.RequestCount(), 2);
    ExpectLocalUntouched("save1.dat");
  }
}

TEST_F(SyncSaveDataTest, ADownloadNeverReplacesAFileThatIsNoSave) {
  // With saves in the game folder, a script names a file that is the game's own.
  const std::string script = "[stop]\n";
  // A script file in the save folder with an older time than the server's copy. The sync refuses
  // after the info request alone, so nothing is downloaded.
  WriteLocal("main.iet", script, kOlder);
  transfer.Store(kApp, kId, "main.iet", ServerBytes(), kNewer);
  EXPECT_EQ(Sync("main.iet"), Message("セーブデータではないファイルは上書きしません"));
  EXPECT_EQ(Local("main.iet"), script);
  EXPECT_EQ(transfer.RequestCount(), 1);
  // An empty file is a save that was never finished.
  WriteLocal("empty.dat", "", kOlder);
  transfer.Store(kApp, kId, "empty.dat", ServerBytes(), kNewer);
  EXPECT_EQ(Sync("empty.dat"), "");
  EXPECT_EQ(Local("empty.dat"), ServerBytes());
}

TEST_F(SyncSaveDataTest, ADownloadCutShortLeavesTheLocalFileAsItWas) {
  WriteWatchedLocal("save1.dat", kOlder);
  ScriptedPeer peer(
      {{ReadRequest(), Send(HttpReply("OK," + std::to_string(kNewer)))},
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nBOWS only a part")}});
  EXPECT_EQ(Sync("save1.dat", peer.Url("/sync.php")), CommunicationFailed());
  ExpectLocalUntouched("save1.dat");
}

TEST_F(SyncSaveDataTest, NamesLeadingOutOfTheSaveFolderAreRefusedBeforeAnyRequest) {
  // The link named out points at the temporary folder's root, one level above the save folder, so
  // out\save1.dat would lead outside it.
  std::filesystem::create_symlink(dir.path(), dir.path() / "save" / "out");
  for (const std::string name : {"..\\save1.dat", "slot\\..\\..\\save1.dat", "/tmp/save1.dat", "C:save1.dat",
                                 "out\\save1.dat", "", "say\"hi\".dat", "line\r\nbreak.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sync(name), Message("指定されたファイルが開けません"));
  }
  // None of these names reaches the server, not even with an info request.
  EXPECT_EQ(transfer.RequestCount(), 0);
}

TEST_F(SyncSaveDataTest, AServerThatCannotBeReachedFailsToConnect) {
  // Nothing answers on port 1 of the loopback address here, so the sync ends with the connect
  // failure, not with a failure during the exchange.
  EXPECT_EQ(Sync("save1.dat", "http://127.0.0.1:1/sync.php"), Message("サーバへの接続に失敗しました"));
}

TEST_F(SyncSaveDataTest, ASilentServerIsGivenUpAfterThirtySecondsWithoutProgress) {
  // The server takes the info request and never replies. Only the clock's readings advance the
  // wait, since no bytes arrive.
  transfer.Silence("info");
  SteppingClock clock(20);
  EXPECT_EQ(Sync("save1.dat"), CommunicationFailed());
  EXPECT_EQ(transfer.RequestCount(), 1);
}

TEST_F(SyncSaveDataTest, ASlowServerThatKeepsSendingIsWaitedForUpToTheDeadline) {
  // Each pause is well within the stall limit on the stepping clock; all of them
  // together are not, but they stay within the deadline (a poll takes at least 1 ms).
  const std::string reply = HttpReply("OK,0");
  // The reply is cut after bytes 10, 20, 30 and 35, so even the status line arrives in pieces.
  ScriptedPeer peer({{ReadRequest(), Send(reply.substr(0, 10)), test::Sleep(800), Send(reply.substr(10, 10)),
                      test::Sleep(800), Send(reply.substr(20, 10)), test::Sleep(800),
                      Send(reply.substr(30, 5)), test::Sleep(800), Send(reply.substr(35))}});
  SteppingClock clock(12);
  EXPECT_EQ(Sync("save1.dat", peer.Url("/sync.php")), "");
}

TEST_F(SyncSaveDataTest, AServerThatTricklesItsReplyIsGivenUpAtTheDeadline) {
  // One byte every 100 ms: on the stepping clock no pause comes near the stall limit,
  // and the whole reply would take far longer than the deadline.
  const std::string overdue = Message("サーバとの通信が60秒以内に終わらないため、打ち切りました");
  struct Case {
    const char* mode;
    int64_t localTime;
  };
  const std::vector<Case> cases = {{"info", kOlder}, {"down", kOlder}, {"up", kNewer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteWatchedLocal("save1.dat", c.localTime);
    test::SaveTransferServer server;
    // The server's time lies halfway between the two, at kOlder + 50. A local kOlder file
    // therefore leads to a download and a kNewer one to an upload, and the info case is slowed
    // before either can happen.
    server.Store(kApp, kId, "save1.dat", ServerBytes(), kOlder + (kNewer - kOlder) / 2);
    test::SaveTransferServer::Reply trickle{200, std::string(c.mode) == "down" ? ServerBytes() : "OK,0"};
    // 200 trailing commas keep the reply trickling long enough for the deadline to come first. For
    // info and up replies they are only empty pieces after the second.
    trickle.body += std::string(200, ',');
    trickle.byteEvery = 100;
    server.Answer(c.mode, trickle);
    SteppingClock clock(50);
    EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), overdue);
    ExpectLocalUntouched("save1.dat");
  }
}

// Look takes the current time and the total bytes moved so far. A total unchanged since the last
// look counts as no progress.
TEST(TransferWaitTest, ARequestEndsAtItsDeadlineOrAfterAStallWhicheverComesFirst) {
  constexpr uint32_t kDeadline = CTransferWait::kDeadlineMilliseconds;
  constexpr uint32_t kStall = CTransferWait::kStallMilliseconds;
  using Verdict = CTransferWait::Verdict;
  struct Look {
    uint32_t after;  // ms since the start
    uint64_t moved;
    Verdict verdict;
  };
  struct Case {
    const char* description;
    uint32_t start;
    std::vector<Look> looks;
  };
  const std::vector<Case> cases = {
      {"bytes keep coming", 1000, {{kStall - 1, 1, Verdict::kGoOn}, {2 * kStall - 2, 2, Verdict::kGoOn}}},
      {"a stall", 1000, {{kStall - 1, 0, Verdict::kGoOn}, {kStall, 0, Verdict::kStalled}}},
      {"a stall after progress", 1000, {{10, 5, Verdict::kGoOn}, {10 + kStall, 5, Verdict::kStalled}}},
      {"the deadline, though bytes come",
       1000,
       {{kDeadline - 1, 1, Verdict::kGoOn}, {kDeadline, 2, Verdict::kOverdue}}},
      {"across the clock's wrap",
       0xFFFFFFFFu - 100,
       {{kStall - 1, 1, Verdict::kGoOn},
        {kDeadline - 1, 2, Verdict::kGoOn},
        {kDeadline, 3, Verdict::kOverdue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    CTransferWait wait(c.start);
    for (const Look& look : c.looks) {
      SCOPED_TRACE(look.after);
      EXPECT_EQ(wait.Look(c.start + look.after, look.moved), look.verdict);
    }
  }
}

TEST_F(SyncSaveDataTest, ShortRepliesAreTakenUpToTheirBoundAndOnlyTheirFirstTwoPieces) {
  const std::string badInfo = Message("情報取得中にサーバが不正な応答を返しました");
  const std::string badUpload = Message("アップロード中にサーバが不正な応答を返しました");
  const size_t bound = ShortReply::kMaxBytes;
  using Reply = test::SaveTransferServer::Reply;
  struct Case {
    const char* description;
    const char* mode;
    Reply reply;
    std::string result;
  };
  // Replies padded to a size with commas: each comma would be an empty piece.
  auto padded = [](std::string text, size_t size) { return text + std::string(size - text.size(), ','); };
  // Three less than the bound, so that "NG," + busy is exactly bound bytes long, and one more 'b'
  // passes the bound.
  const std::string busy(bound - 3, 'b');
  const std::vector<Case> cases = {
      {"info at the bound", "info", {200, padded("OK,0", bound)}, ""},
      {"info past the bound", "info", {200, padded("OK,0", bound + 1)}, badInfo},
      {"a refusal at the bound", "info", {200, "NG," + busy}, busy},
      {"a refusal past the bound", "info", {200, "NG," + busy + "b"}, badInfo},
      {"more pieces", "info", {200, "OK,0,and,more"}, ""},
      {"a refusal of more pieces", "info", {200, "NG,busy,now"}, "busy"},
      {"16 MiB of commas", "info", {200, ",", 16 << 20}, badInfo},
      {"16 MiB of commas in chunks", "info", {200, ",", 16 << 20, true}, badInfo},
      {"64 MiB of commas", "info", {200, ",", 64 << 20}, badInfo},
      {"upload answered at the bound", "up", {200, padded("OK,", bound)}, ""},
      {"upload answered past the bound", "up", {200, padded("OK,", bound + 1)}, badUpload},
      {"upload answered with 16 MiB in chunks", "up", {200, ",", 16 << 20, true}, badUpload},
  };
  WriteWatchedLocal("save1.dat", kNewer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    test::SaveTransferServer server;
    server.Answer(c.mode, c.reply);
    test::AllocationMeter meter;
    EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), c.result);
    // What a reply may cost beside the bound: the client's read buffer and the request.
    if (test::AllocationMeter::Available()) {
      // A megabyte is far below the 16 and 64 MiB cases, so a reply past its bound must be dropped
      // once the bound is passed, not read whole first.
      EXPECT_LE(meter.PeakBytes(), 1 << 20);
    }
    ExpectLocalUntouched("save1.dat");
  }
}

TEST_F(SyncSaveDataTest, ADownloadIsWrittenOnlyWhenItIsASaveOfTheKindItsNameHolds) {
  const std::string notASave =
      Message("サーバから届いたファイルがこの名前のセーブデータではないため、書き込みません");
  const std::string slot = SaveFile('S', "slot");
  std::string otherVersion = slot;
  otherVersion[5] = 0x08;  // 2280, a major version this engine does not read
  std::string headerOnly;
  CSaveFileHeader('S').AppendTo(headerOnly);
  CSerializer variablesOnly;
  variablesOnly.Write(std::map<std::string, std::string>{{"v", "1"}}, kVariablesField);
  const auto* variablesData = variablesOnly.GetData();
  // Its id table whole, but its cursor a text where a load reads a cursor.
  CSerializer textForCursor;
  textForCursor.Write(std::string("main.iet"), kCaretField);
  textForCursor.Write(std::map<std::string, std::string>{{"v", "1"}}, kVariablesField);
  const auto* textForCursorData = textForCursor.GetData();
  struct Case {
    const char* description;
    std::string name;
    std::string body;
    bool written;
  };
  const std::vector<Case> cases = {
      {"a slot save", "save1.dat", slot, true},
      {"a slot save in a folder", "slot\\save2.dat", slot, true},
      {"the game-wide data", "saveg.dat", SaveFile('G', "game"), true},
      {"the system data", "system.dat", SaveFile('X', "system"), true},
      {"junk", "save1.dat", "JUNK-NOT-A-SAVE", false},
      {"the magic alone", "save1.dat", "BOW", false},
      {"another version", "save1.dat", otherVersion, false},
      {"the header alone", "save1.dat", headerOnly, false},
      {"an id table cut short", "save1.dat", slot.substr(0, 14), false},
      {"a slot save without its cursor", "save1.dat",
       headerOnly + std::string(reinterpret_cast<const char*>(variablesData->data), variablesData->size),
       false},
      {"a slot save whose cursor a load cannot read", "save1.dat",
       headerOnly +
           std::string(reinterpret_cast<const char*>(textForCursorData->data), textForCursorData->size),
       false},
      {"the game-wide data as a slot save", "save1.dat", SaveFile('G', "game"), false},
      {"a slot save as the game-wide data", "saveg.dat", slot, false},
      {"the game-wide data as the system data", "system.dat", SaveFile('G', "game"), false},
      {"the game-wide data cut short", "saveg.dat", SaveFile('G', "game").substr(0, 40), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::string onDisk = c.name;
    // Only the first backslash is replaced; no case has more than one.
    if (onDisk.find('\\') != std::string::npos) onDisk.replace(onDisk.find('\\'), 1, "/");
    WriteWatchedLocal(onDisk, kOlder);
    test::SaveTransferServer server;
    // The server knows a file by the last part of its name.
    server.Store(kApp, kId, c.name.substr(c.name.rfind('\\') + 1), c.body, kNewer);
    EXPECT_EQ(Sync(c.name, server.Url("/sync.php")), c.written ? "" : notASave);
    if (c.written) {
      EXPECT_EQ(Local(onDisk), c.body);
    } else {
      ExpectLocalUntouched(onDisk);
    }
  }
  // More than a save can hold is none, and is not taken in.
  WriteWatchedLocal("save1.dat", kOlder);
  test::SaveTransferServer server;
  server.Store(kApp, kId, "save1.dat", slot, kNewer);
  // The body is a 64-byte pattern, the first 8 bytes of a slot save followed by 56 x's, sent
  // (kMaxFileSize >> 6) + 1 times. That comes to more than kMaxFileSize bytes in all.
  server.Answer("down", {200, slot.substr(0, 8) + std::string(56, 'x'), (CSaveData::kMaxFileSize >> 6) + 1});
  test::AllocationMeter meter;
  EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), notASave);
  if (test::AllocationMeter::Available()) {
    EXPECT_LE(meter.PeakBytes(), 1 << 20);
  }
  ExpectLocalUntouched("save1.dat");
}

TEST_F(SyncSaveDataTest, ARequestToCloseEndsTheWait) {
  // The reply would come, but the program is to close first.
  ScriptedPeer peer({{ReadRequest(), test::Sleep(3000), Send(HttpReply("OK,0"))}});
  // The close request is posted before Sync starts, so the wait sees it while the peer is still
  // sleeping, and the later reply never counts.
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(Sync("save1.dat", peer.Url("/sync.php")), CommunicationFailed());
  // Drops whatever is still queued, so that the close request does not reach the tests that
  // follow.
  platform::DiscardPendingMessages();
}

}  // namespace
}  // namespace velmora
