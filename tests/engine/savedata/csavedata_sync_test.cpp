// The save-data transfer against a real save-transfer server (Python's HTTP server,
// tests/support/net_peers.py) and scripted peers for replies no service would give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "engine/savedata/csavedata.h"
#include "platform/charset/charset.h"
#include "platform/clock/clock.h"
#include "platform/window/window_system.h"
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
const std::string kEncodedAccount = "appname=my%20game&id=player%2B1&pass=p%26ss%3Dword";

constexpr int64_t kOlder = 1700000000;
constexpr int64_t kNewer = 1700000100;

// Save-like bytes that a text reply would mangle: a NUL, line breaks and a boundary-
// like run.
const std::string kLocalBytes("BOWS\0\r\n--1\xFF local", 17);
const std::string kServerBytes("BOWS\0\n server copy", 18);

std::string Message(const char* utf8) {
  return platform::Utf8ToGameText(utf8);
}
std::string CommunicationFailed() {
  return Message("サーバとの通信中に問題が発生しました");
}

std::string HttpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A clock that moves on at every reading, so that the transfer's 1 ms polls see long
// stretches pass.
class SteppingClock : public platform::ClockSource {
 public:
  explicit SteppingClock(uint32_t step) : step_(step) { platform::SetClockSource(this); }
  ~SteppingClock() override { platform::SetClockSource(nullptr); }
  uint32_t Milliseconds() override { return now_ += step_; }

 private:
  uint32_t step_;
  uint32_t now_ = 1000;
};

class SyncSaveDataTest : public ::testing::Test {
 protected:
  SyncSaveDataTest() {
    std::filesystem::create_directories(dir.path() / "save");
    std::filesystem::create_directories(dir.path() / "game");
    CDynamicVariables::GetInstance()->Set("SaveDataPath", dir.Game("save"));
    CDynamicVariables::GetInstance()->Set("GameDataPath", dir.Game("game"));
    inGame = std::make_unique<test::ScopedCurrentDir>(dir.path() / "game");
  }
  ~SyncSaveDataTest() override { CDynamicVariables::ReleaseInstance(); }

  std::string Sync(const std::string& file, const std::string& server) {
    const std::string result = CSaveData::SyncSaveData(file, server, kApp, kId, kPass);
    // Whatever happened, the game folder is current again.
    EXPECT_EQ(std::filesystem::current_path(), dir.path() / "game");
    return result;
  }
  std::string Sync(const std::string& file) { return Sync(file, transfer.Url("/sync.php")); }

  void WriteLocal(const std::string& name, const std::string& bytes, int64_t time) {
    dir.Write("save/" + name, bytes);
    dir.SetModifiedTime("save/" + name, time);
  }
  std::string Local(const std::string& name) { return dir.Read("save/" + name); }
  bool LocalExists(const std::string& name) { return std::filesystem::exists(dir.path() / "save" / name); }
  // The local file as it was written by WriteLocal, and nothing left beside it.
  void ExpectLocalUntouched(const std::string& name) {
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

  std::string InfoQuery(const std::string& file) {
    return "?mode=info&" + kEncodedAccount + "&filename=" + file;
  }

  test::TempDir dir;
  std::unique_ptr<test::ScopedCurrentDir> inGame;
  test::SaveTransferServer transfer;
};

std::string FormPart(const std::string& boundary, const std::string& name, const std::string& value,
                     const std::string& extra = "") {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" + extra + "\r\n\r\n" +
         value + "\r\n";
}

TEST_F(SyncSaveDataTest, ANewerLocalFileIsUploadedAsTheSevenFormParts) {
  transfer.Store(kApp, kId, "save1.dat", kServerBytes, kOlder);
  WriteLocal("save1.dat", kLocalBytes, kNewer);
  ASSERT_EQ(Sync("save1.dat"), "");

  ASSERT_EQ(transfer.RequestCount(), 2);
  EXPECT_EQ(transfer.RequestHead(0).substr(0, transfer.RequestHead(0).find("\r\n")),
            "GET /sync.php" + InfoQuery("save1.dat") + " HTTP/1.1");
  const std::string head = transfer.RequestHead(1);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /sync.php HTTP/1.1");
  const std::string typeLine = "Content-Type: multipart/form-data; boundary=";
  const size_t type = head.find(typeLine);
  ASSERT_NE(type, std::string::npos) << head;
  const size_t boundaryStart = type + typeLine.size();
  const std::string boundary = head.substr(boundaryStart, head.find("\r\n", boundaryStart) - boundaryStart);
  EXPECT_EQ(transfer.RequestBody(1),
            FormPart(boundary, "mode", "up") + FormPart(boundary, "appname", kApp) +
                FormPart(boundary, "id", kId) + FormPart(boundary, "pass", kPass) +
                FormPart(boundary, "filename", "save1.dat") +
                FormPart(boundary, "filetime", std::to_string(kNewer)) +
                FormPart(boundary, "file", kLocalBytes,
                         "; filename=\"save1.dat\"\r\nContent-Type: application/octet-stream") +
                "--" + boundary + "--\r\n");

  EXPECT_EQ(transfer.Stored(kApp, kId, "save1.dat"), kLocalBytes);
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
  const std::vector<Case> cases = {
      {"slot\\save1.dat", "slot/save1.dat", "save1.dat", "save1.dat"},
      {"slot/save2.dat", "slot/save2.dat", "slot/save2.dat", "slot%2Fsave2.dat"},
  };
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
  transfer.Store(kApp, kId, "save1.dat", kServerBytes, kNewer);
  WriteLocal("save1.dat", kLocalBytes, kOlder);
  ASSERT_EQ(Sync("save1.dat"), "");
  EXPECT_EQ(Local("save1.dat"), kServerBytes);
  EXPECT_FALSE(LocalExists("save1.dat.tmp"));
  ASSERT_EQ(transfer.RequestCount(), 2);
  const std::string down = transfer.RequestHead(1);
  EXPECT_EQ(down.substr(0, down.find("\r\n")),
            "GET /sync.php?mode=down&" + kEncodedAccount + "&filename=save1.dat HTTP/1.1");
}

TEST_F(SyncSaveDataTest, EqualTimesTransferNothing) {
  transfer.Store(kApp, kId, "save1.dat", kServerBytes, kOlder);
  WriteWatchedLocal("save1.dat", kOlder);
  EXPECT_EQ(Sync("save1.dat"), "");
  EXPECT_EQ(transfer.RequestCount(), 1);
  ExpectLocalUntouched("save1.dat");
  EXPECT_EQ(transfer.Stored(kApp, kId, "save1.dat"), kServerBytes);
}

TEST_F(SyncSaveDataTest, AMissingLocalFileHasTheTimeZero) {
  // Only the server has it: it arrives, with the folders on its way.
  transfer.Store(kApp, kId, "new.dat", kServerBytes, kOlder);
  EXPECT_EQ(Sync("slot\\new.dat"), "");
  EXPECT_EQ(Local("slot/new.dat"), kServerBytes);
  // Nobody has it: nothing happens.
  EXPECT_EQ(Sync("none.dat"), "");
  EXPECT_FALSE(LocalExists("none.dat"));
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
  WriteWatchedLocal("save1.dat", kNewer);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.body);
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
  WriteWatchedLocal("save1.dat", kOlder);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    test::SaveTransferServer server;
    server.Store(kApp, kId, "save1.dat", kServerBytes, kNewer);
    server.Answer("down", c.status, c.body);
    EXPECT_EQ(Sync("save1.dat", server.Url("/sync.php")), c.result);
    EXPECT_EQ(server.RequestCount(), 2);
    ExpectLocalUntouched("save1.dat");
  }
}

TEST_F(SyncSaveDataTest, ADownloadNeverReplacesAFileThatIsNoSave) {
  // With saves in the game folder, a script names a file that is the game's own.
  const std::string script = "[stop]\n";
  WriteLocal("main.iet", script, kOlder);
  transfer.Store(kApp, kId, "main.iet", kServerBytes, kNewer);
  EXPECT_EQ(Sync("main.iet"), Message("セーブデータではないファイルは上書きしません"));
  EXPECT_EQ(Local("main.iet"), script);
  EXPECT_EQ(transfer.RequestCount(), 1);
  // An empty file is a save that was never finished.
  WriteLocal("empty.dat", "", kOlder);
  transfer.Store(kApp, kId, "empty.dat", kServerBytes, kNewer);
  EXPECT_EQ(Sync("empty.dat"), "");
  EXPECT_EQ(Local("empty.dat"), kServerBytes);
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
  std::filesystem::create_symlink(dir.path(), dir.path() / "save" / "out");
  for (const std::string name : {"..\\save1.dat", "slot\\..\\..\\save1.dat", "/tmp/save1.dat", "C:save1.dat",
                                 "out\\save1.dat", "", "say\"hi\".dat", "line\r\nbreak.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sync(name), Message("指定されたファイルが開けません"));
  }
  EXPECT_EQ(transfer.RequestCount(), 0);
}

TEST_F(SyncSaveDataTest, AServerThatCannotBeReachedFailsToConnect) {
  EXPECT_EQ(Sync("save1.dat", "http://127.0.0.1:1/sync.php"), Message("サーバへの接続に失敗しました"));
}

TEST_F(SyncSaveDataTest, ASilentServerIsGivenUpAfterThirtySecondsWithoutProgress) {
  transfer.Silence("info");
  SteppingClock clock(20);
  EXPECT_EQ(Sync("save1.dat"), CommunicationFailed());
  EXPECT_EQ(transfer.RequestCount(), 1);
}

TEST_F(SyncSaveDataTest, ASlowServerThatKeepsSendingIsWaitedFor) {
  // Each pause is well within the limit on the stepping clock; all of them together
  // are not.
  const std::string reply = HttpReply("OK,0");
  ScriptedPeer peer({{ReadRequest(), Send(reply.substr(0, 10)), test::Sleep(800), Send(reply.substr(10, 10)),
                      test::Sleep(800), Send(reply.substr(20, 10)), test::Sleep(800),
                      Send(reply.substr(30, 5)), test::Sleep(800), Send(reply.substr(35))}});
  SteppingClock clock(20);
  EXPECT_EQ(Sync("save1.dat", peer.Url("/sync.php")), "");
}

TEST_F(SyncSaveDataTest, ARequestToCloseEndsTheWait) {
  // The reply would come, but the program is to close first.
  ScriptedPeer peer({{ReadRequest(), test::Sleep(3000), Send(HttpReply("OK,0"))}});
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(Sync("save1.dat", peer.Url("/sync.php")), CommunicationFailed());
  platform::DiscardPendingMessages();
}

}  // namespace
}  // namespace velmora
