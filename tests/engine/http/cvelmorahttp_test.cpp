// The httpget and httppost tags on the real engine against Python's HTTP server and
// scripted peers: the engine waits in its HTTP state while frames go on, and the
// result lands in the named variables.
#include "engine/http/cvelmorahttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/localtime/local_time.h"
#include "platform/net/name_lookup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using test::Drain;
using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;

// Each test gets a game folder from EngineFixture and a scratch site folder served over HTTP by
// server; the constructor fills the site before any test body runs, so its pages can be fetched
// from the first frame.
class HttpTagsTest : public test::EngineFixture {
 protected:
  HttpTagsTest() {
    // The tests that fetch /page.txt compare the body they get with this text, "a page".
    site.Write("page.txt", "a page");
    site.Write("empty.txt", "");
  }

  // Starts main.iet and runs frames until the engine leaves its HTTP state (at most
  // twenty seconds of real time); the number of frames it waited.
  int RunScript(const std::string& script) {
    game.Write("main.iet", script);
    // A true result from the fixture's Start fails the test, but frames are still run, so a
    // failing test reports the variables it did get.
    EXPECT_FALSE(Start());
    return RunUntilNotWaiting();
  }

  // Counts the frames run, including the one in which the engine left its HTTP state. For example,
  // if the status changes during the third frame, the loop returns 3. If the deadline passes
  // first, the loop stops anyway and returns the count, and the caller finds unchanged variables.
  int RunUntilNotWaiting() {
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      RunFrames(1);
      ++frames;
      // The status is read after the frame, so the frame that received the reply is counted before
      // the loop stops.
      if (engine->GetStatus() != CVelmora::HTTP) break;
      // Real time passes between frames, so a slow reply spans many frames rather than a quick
      // burst of them.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    RunFrames(1);  // the script goes on in the frame after the wait
    return frames;
  }

  // Reads every variable as text, so a status compares as "200", and a variable never set reads as
  // "" (as the skipped variable and the cancelled codes do).
  std::string Var(const std::string& name) { return engine->variables->GetString(name); }
  // Quoted: "//" would start a comment.
  std::string Url(const std::string& path) { return "\"" + server.Url(path) + "\""; }
  static std::string PeerUrl(const test::PeerProcess& peer, const std::string& path) {
    return "\"" + peer.Url(path) + "\"";
  }
  // Expected messages are put into the game's own encoding first, so they compare byte for byte
  // with what the engine stored.
  static std::string GameText(const char* utf8) { return platform::Utf8ToGameText(utf8); }

  // Must stay declared before server: members are built in declaration order, and server's
  // initializer reads site.path().
  test::TempDir site;
  test::HttpFolderServer server{site.path()};
};

TEST_F(HttpTagsTest, StatusAndBodyLandInTheNamedVariablesAndTheScriptGoesOn) {
  RunScript("[httpget url=" + Url("/page.txt") +
            " varname_code=c varname_data=d]\n[var name=after data=1]\n");
  EXPECT_EQ(Var("c"), "200");
  EXPECT_EQ(Var("d"), "a page");
  EXPECT_EQ(Var("after"), "1");
  EXPECT_EQ(Var("s.http.cancel"), "0");

  // A fresh engine for the second script over the same game folder; a 404 status still fills c,
  // and the server's body for it fills d.
  engine.reset();
  RunScript("[httpget url=" + Url("/status/404") + " varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "404");
  EXPECT_EQ(Var("d"), "status 404");
}

// A reply with no body bytes must still end the wait; otherwise RunScript would run to its
// deadline and after would stay empty.
TEST_F(HttpTagsTest, AnEmptyBodyEndsTheWait) {
  RunScript("[httpget url=" + Url("/empty") + " varname_code=c varname_data=d]\n[var name=after data=1]\n");
  EXPECT_NE(engine->GetStatus(), CVelmora::HTTP);
  EXPECT_EQ(Var("c"), "200");
  EXPECT_EQ(Var("d"), "");
  EXPECT_EQ(Var("after"), "1");
}

// With filename the body goes to the file rather than into d, and the older file is replaced by an
// empty one, not left as it was.
TEST_F(HttpTagsTest, AnEmptyDownloadEndsTheWaitWithAnEmptyFileInPlaceOfTheOldOne) {
  game.Write("saved.txt", "older bytes");
  RunScript("[httpget url=" + Url("/empty") +
            " filename=saved.txt varname_code=c varname_data=d]\n[var name=after data=1]\n");
  EXPECT_NE(engine->GetStatus(), CVelmora::HTTP);
  EXPECT_EQ(Var("c"), "200");
  EXPECT_EQ(Var("d"), "");
  EXPECT_EQ(Var("after"), "1");
  EXPECT_TRUE(std::filesystem::exists(game.path() / "saved.txt"));
  EXPECT_EQ(game.Read("saved.txt"), "");
}

TEST_F(HttpTagsTest, FramesGoOnDuringASlowResponse) {
  const int frames = RunScript("[httpget url=" + Url("/slow/400") +
                               " varname_code=c varname_data=d]\n[var name=after data=1]\n");
  // More than ten counted frames show that the engine went on running frames while the reply was
  // pending, instead of blocking inside the tag.
  EXPECT_GT(frames, 10);
  EXPECT_EQ(Var("d"), "slow");
  EXPECT_EQ(Var("after"), "1");
}

TEST_F(HttpTagsTest, TheTagsJumpParametersChooseWhereTheScriptGoesOn) {
  // label=done sends the script on at *done, so the var line between the tag and the label never
  // runs.
  RunScript("[httpget url=" + Url("/page.txt") +
            " varname_code=c varname_data=d label=done]\n[var name=skipped data=1]\n*done\n[var name=at "
            "data=done]\n");
  EXPECT_EQ(Var("at"), "done");
  EXPECT_EQ(Var("skipped"), "");
}

TEST_F(HttpTagsTest, CancellingEndsTheWaitAndTheRequest) {
  // The peer reads the first request and drains it without ever answering; it answers the second
  // request with "new".
  ScriptedPeer peer(
      {{ReadRequest(), Drain()}, {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew")}});
  game.Write("main.iet", "[httpget url=" + PeerUrl(peer, "/") + " varname_code=c varname_data=d]\n" +
                             "[var name=after data=1]\n[httpget url=" + PeerUrl(peer, "/") +
                             " varname_data=d2]\n");
  ASSERT_FALSE(Start());
  RunFrames(5);
  // Five frames in, the first request is still pending, because the peer never replies to it.
  ASSERT_EQ(engine->GetStatus(), CVelmora::HTTP);
  // One request at a time: another start changes nothing.
  EXPECT_TRUE(engine->http->Request(CScriptBlock("httpget", "url", "http://127.0.0.1:1/")));
  // Setting s.http.cancel to 1 is how a script cancels; a single frame later the wait is over and
  // no request is running.
  engine->variables->SetInt("s.http.cancel", 1);
  RunFrames(1);
  EXPECT_NE(engine->GetStatus(), CVelmora::HTTP);
  EXPECT_FALSE(engine->http->IsRunning());
  // The script goes on into a second request, which gets its own answer; the peer
  // saw the first connection close.
  RunUntilNotWaiting();
  EXPECT_EQ(Var("after"), "1");
  // The cancelled request writes neither of its named variables.
  EXPECT_EQ(Var("c"), "");
  EXPECT_EQ(Var("d"), "");
  EXPECT_EQ(Var("d2"), "new");
  EXPECT_TRUE(peer.WaitForExit(std::chrono::seconds(10)));
}

// Each kind of failure gives its own negative code: -1 for a host name that does not resolve, -2
// when nothing accepts the connection, and -3 for a reply cut off inside its headers.
TEST_F(HttpTagsTest, FailuresGiveTheirCodeMessageAndPosition) {
  platform::ScopedFakeNameLookup names;
  RunScript("[httpget url=\"http://no-such-host.test/\" varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "-1");
  EXPECT_EQ(Var("d"), GameText("ドメインが見つからないか、不正なURLです(111,11001)"));

  // A peer with no steps; waiting for it to exit first means nothing is listening when the request
  // is made.
  ScriptedPeer closed({});
  ASSERT_TRUE(closed.WaitForExit(std::chrono::seconds(10)));
  engine.reset();
  RunScript("[httpget url=" + PeerUrl(closed, "/") + " varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "-2");
  EXPECT_EQ(Var("d"), GameText("サーバとの通信に失敗しました(289,10061)"));

  // Sends half a header line, and then the peer's steps are over.
  ScriptedPeer early({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-")}});
  engine.reset();
  RunScript("[httpget url=" + PeerUrl(early, "/") + " varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "-3");
  EXPECT_EQ(Var("d"), GameText("サーバからの受信に失敗しました(160,0)"));
}

TEST_F(HttpTagsTest, RequestBytesCarryTheExtraHeadersAndTheHostWithoutItsPort) {
  ScriptedPeer peer({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
  // The path "/a/../b" reaches the peer as "/b", and Host has no port. header_key3 is never sent,
  // since no pair with index 2 is given. The pairs go out in reverse order: pair 0 (X-Game) and
  // pair 1 (Accept) arrive as Accept, then X-Game.
  RunScript("[httpget url=" + PeerUrl(peer, "/a/../b?x=1") +
            " header_key0=X-Game header_value0=demo header_key1=Accept header_value1=text/plain"
            " header_key3=X-Never header_value3=no varname_code=c]\n");
  EXPECT_EQ(Var("c"), "200");
  EXPECT_EQ(
      peer.Received(0),
      "GET /b?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n"
      "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nAccept: text/plain\r\nX-Game: demo\r\n\r\n");
}

TEST_F(HttpTagsTest, DownloadsGoIntoTheGameFolderOnly) {
  RunScript("[httpget url=" + Url("/page.txt") + " filename=saved.txt varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "200");
  EXPECT_EQ(Var("d"), "");
  EXPECT_EQ(game.Read("saved.txt"), "a page");

  engine.reset();
  Set("ini.DebugLevel", 1);
  Log();
  // The "../" target is refused with code -1 and a logged line, and nothing appears beside the
  // game folder.
  RunScript("[httpget url=" + Url("/page.txt") + " filename=../outside.txt varname_code=c varname_data=d]\n");
  EXPECT_EQ(Var("c"), "-1");
  EXPECT_FALSE(std::filesystem::exists(game.path().parent_path() / "outside.txt"));
  EXPECT_EQ(Log(), (Lines{"main.iet(1): 書き込み先ファイルが作成できません。"}));
}

TEST_F(HttpTagsTest, PostsSendAFormOrAMultipartBody) {
  // The fixed calendar value becomes the multipart boundary, so the expected body can spell out
  // 1600000000.
  platform::ScopedFakeCalendar calendar(1600000000);
  game.Write("up.bin", std::string("\x00\x01\x02", 3));
  // The echo path answers with the content type, a newline and the body. value1=x&y goes into the
  // form as it stands, so the form reads "a=1&b=x&y".
  RunScript("[httppost url=" + Url("/echo") + " key0=a value0=1 key1=b value1=x&y varname_data=d]\n");
  EXPECT_EQ(Var("d"), "application/x-www-form-urlencoded\na=1&b=x&y");

  engine.reset();
  RunScript("[httppost url=" + Url("/echo") + " key0=a value0=1 key1=f file1=up.bin varname_data=d]\n");
  EXPECT_EQ(Var("d"),
            "multipart/form-data; boundary=1600000000\n"
            "--1600000000\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
            "--1600000000\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.bin\"\r\n\r\n" +
                std::string("\x00\x01\x02", 3) + "\r\n--1600000000--\r\n");
}

TEST_F(HttpTagsTest, IncompleteFormFieldsAreLoggedAndSkipped) {
  Set("ini.DebugLevel", 0);
  // key0 has neither value0 nor file0, and file1 names a missing file; both fields are dropped,
  // leaving an empty form, and each drop gets its own log line.
  RunScript("[httppost url=" + Url("/echo") + " key0=a key1=b file1=missing.bin varname_data=d]\n");
  EXPECT_EQ(Var("d"), "application/x-www-form-urlencoded\n");
  EXPECT_EQ(
      Log(),
      (Lines{"httppostタグ key0パラメータに対応する value0パラメータまたは file0パラメータがありません。",
             "httppostタグ file1パラメータで指定されたファイルが見つかりません。"}));
}

}  // namespace
}  // namespace velmora
