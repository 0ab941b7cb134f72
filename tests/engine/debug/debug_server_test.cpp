// The debug HTTP server of a running engine, against real clients: a test client
// and curl.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/localtime/local_time.h"
#include "tests/support/child_program.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_runner.h"
#include "tests/support/tcp_test_client.h"
#include "tests/support/test_lock.h"

namespace velmora {
namespace {

using test::PollUntil;
using test::TcpTestClient;

// port_ holds the port the debug server listens on, found by StartServing.
class DebugServerTest : public test::EngineFixture {
 protected:
  // Starts the game with the debug server on a free port.
  void StartServing(const std::string& script) {
    game.Write("main.iet", script);
    // Each candidate port is tried: Start returns false on success, and one frame runs so the
    // server can open; 0 means no port worked.
    port_ = test::FindFreePort([&](uint16_t port) {
      Set("ini.DebugServer", port);
      if (Start()) return false;
      RunFrames(1);
      return engine->debugServer && engine->debugServer->IsListening();
    });
    ASSERT_NE(port_, 0);
  }
  bool Frames(const std::function<bool()>& done) {
    // The server is served only while frames run, so each poll runs one frame; false means
    // PollUntil gave up.
    return PollUntil([&] { RunFrames(1); }, done);
  }
  // The body of the answer to one request on a connection of its own.
  std::string Ask(const std::string& request) {
    // A new connection per request, so the one response read belongs to this request.
    TcpTestClient client(port_);
    client.Send(request);
    EXPECT_TRUE(Frames([&] { return client.HasResponses(1); })) << client.received();
    const auto responses = client.Responses();
    return responses.empty() ? std::string() : responses[0].body;
  }
  std::string Get(const std::string& path) { return Ask("GET " + path + " HTTP/1.1\r\n\r\n"); }
  std::string Post(const std::string& path, const std::string& body) {
    // Content-Length must match the body's byte count so the server reads it whole.
    return Ask("POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  uint16_t port_ = 0;
};

TEST_F(DebugServerTest, GetVarAnswersTheValueOfOneVariable) {
  StartServing("[var name=x data=5]\n[var name=text data=\"a b\"]\n[stop]\n");
  // Waiting for [stop] ensures both variables are set before asking.
  ASSERT_TRUE(Frames([&] { return engine->GetStatus() == CVelmora::STOP; }));
  EXPECT_EQ(Get("/var/x"), "5");
  EXPECT_EQ(Get("/var/text"), "a b");
  // An unknown name, no name and an empty name all answer "undefined".
  EXPECT_EQ(Get("/var/y"), "undefined");
  EXPECT_EQ(Get("/var"), "undefined");
  EXPECT_EQ(Get("/var/"), "undefined");
  // Anything after the name is ignored, so /var/x/more reads x.
  EXPECT_EQ(Get("/var/x/more"), "5");
}

TEST_F(DebugServerTest, AnyOtherGetListsEveryVariableInByteOrderWithBackslashesAndLineFeedsEscaped) {
  StartServing("[stop]\n");
  // Clears every variable so the list starts empty.
  engine->variables->Erase("");
  EXPECT_EQ(Get("/"), "{\n}\n");
  engine->variables->SetString("b", "two\nlines");
  engine->variables->SetString("a\"", "back\\slash \"quoted\"");
  engine->variables->SetInt("B", 3);
  // Byte order puts "B" before "a" before "b"; backslashes are doubled and line feeds written as
  // \n, while double quotes pass unchanged.
  const std::string expected =
      "{\n\t\"B\": \"3\",\n\t\"a\"\": \"back\\\\slash \"quoted\"\",\n\t\"b\": \"two\\nlines\"\n}\n";
  EXPECT_EQ(Get("/"), expected);
  EXPECT_EQ(Get("/anything/else?q"), expected);
}

TEST_F(DebugServerTest, TraceShowsThePositionAndTheCallStackNewestFirstWithoutParameters) {
  game.Write("sub.iet",
             "*in\n[var name=t.sig system=hmac_sha1_base64 key=hushhush message=abc]\n[stop]\n[debugprint "
             "data=after]\n");
  StartServing("[debugprint data=x]\n[call file=sub.iet label=in]\n[debugprint data=back]\n");
  ASSERT_TRUE(Frames([&] { return engine->GetStatus() == CVelmora::STOP; }));
  // Each cursor points at the block it runs next.
  EXPECT_EQ(Get("/trace"), "sub.iet(4): \nmain.iet(3): \n");
  // A block that holds a secret shows as its line alone.
  engine->caret.index = 0;
  EXPECT_EQ(Get("/trace"), "sub.iet(2): \nmain.iet(3): \n");
  // A position past the end of its script has no line.
  engine->callStack.back().index = 99;
  EXPECT_EQ(Get("/trace"), "sub.iet(2): \nmain.iet(0): \n");
}

TEST_F(DebugServerTest, PostLuaRunsTheBodyAndCallsTheFunctionOrAnswersTheError) {
  StartServing("[stop]\n");
  // The body runs as Lua and then the function named after /lua/ is called; success answers an
  // empty body.
  EXPECT_EQ(Post("/lua/f", "function f(lua) lua:tag{'var', name='called', data='yes'} end"), "");
  EXPECT_EQ(engine->variables->GetString("called"), "yes");
  engine->variables->Erase("called");
  const std::string error =
      Post("/lua/f", "function f(lua) lua:tag{'var', name='called', data='again'} end +");
  // A syntax error comes back as the body and the function never runs, so "called" stays unset.
  EXPECT_NE(error.find("unexpected symbol near '+'"), std::string::npos) << error;
  EXPECT_EQ(engine->variables->Find("called"), nullptr);
  // A name with no such function answers the engine's message in the game's character set.
  EXPECT_EQ(Post("/lua/missing", "x = 1"), platform::Utf8ToGameText("指定されたfunctionが見つかりません"));
  // Without a function name only the body runs; other paths run nothing and answer empty.
  EXPECT_EQ(Post("/lua", "ran = 'without a call'"), "");
  EXPECT_EQ(Post("/other", "error('not run')"), "");
  // The dotted name reaches a function inside a table, and its runtime error text is answered.
  EXPECT_EQ(Post("/lua/t.g", "t = {g = function() error('inside') end}").find("inside") != std::string::npos,
            true);
}

TEST_F(DebugServerTest, AResetPostedAsLuaEndsTheOldServerOnlyAfterItsPoll) {
  StartServing("[var name=x data=1]\n[stop]\n");
  TcpTestClient client(port_);
  const std::string body = "function r(lua) lua:tag{'reset'} end";
  client.Send("POST /lua/r HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_TRUE(Frames([&] { return client.HasResponses(1); }));
  // The post is still answered, so the old server outlives the reset until its poll ends.
  EXPECT_EQ(client.Responses()[0].body, "");
  // The new game's server answers once the game has started over.
  ASSERT_TRUE(
      Frames([&] { return engine->debugServer->IsListening() && engine->GetStatus() == CVelmora::STOP; }));
  EXPECT_EQ(Get("/var/x"), "1");
}

TEST_F(DebugServerTest, EveryAnswerIsStatus200ClosePlainHeadersAndAPageThatRunsNoScripts) {
  // The fixed calendar lets the Date header be compared in full; its hour is written without a
  // leading zero.
  platform::ScopedFakeCalendar calendar(946717503);  // 2000-01-01 09:05:03 UTC
  StartServing("[var name=x data=5]\n[stop]\n");
  TcpTestClient client(port_);
  client.Send("GET /var/x HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(Frames([&] { return client.HasResponses(1); }));
  // The status line has no reason phrase, and the page is sandboxed by Content-Security-Policy.
  EXPECT_EQ(client.received(),
            "HTTP/1.1 200\r\nDate: Sat, 01 Jan 2000 9:05:03 GMT\r\nConnection: close\r\n"
            "Content-Type: text/html\r\nContent-Length: 1\r\nContent-Security-Policy: sandbox\r\n\r\n5");
  // The connection stays open for more requests.
  client.Send("GET /var/x HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(Frames([&] { return client.HasResponses(2); }));
  EXPECT_FALSE(client.closedByPeer());
}

TEST_F(DebugServerTest, CurlReadsVariablesAndPostsLua) {
  StartServing("[var name=x data=5]\n[stop]\n");
  // -i makes curl print the headers as well as the body.
  test::ChildProgram get({"curl", "-s", "-i", "--max-time", "60", Url("/var/x")});
  ASSERT_TRUE(get.started());
  // curl waits on the server, so frames must keep running until it exits.
  ASSERT_TRUE(Frames([&] { return get.Finished(); }));
  EXPECT_EQ(get.exitCode(), 0);
  EXPECT_EQ(get.output().substr(0, 14), "HTTP/1.1 200\r\n");
  // The output ends with the blank line after the headers and then the body "5".
  EXPECT_EQ(get.output().substr(get.output().size() - 3), "\r\n5");

  // --data-binary posts the Lua text byte for byte.
  test::ChildProgram post({"curl", "-s", "--max-time", "60", "--data-binary",
                           "function f(lua) lua:tag{'var', name='x', data='6'} end", Url("/lua/f")});
  ASSERT_TRUE(Frames([&] { return post.Finished(); }));
  EXPECT_EQ(post.exitCode(), 0);
  EXPECT_EQ(post.output(), "");
  EXPECT_EQ(engine->variables->GetString("x"), "6");

  test::ChildProgram list({"curl", "-s", "--max-time", "60", Url("/")});
  ASSERT_TRUE(Frames([&] { return list.Finished(); }));
  EXPECT_NE(list.output().find("\n\t\"x\": \"6\""), std::string::npos) << list.output();
}

TEST_F(DebugServerTest, ManyClientsAreTakenOnePerFrame) {
  StartServing("[var name=x data=5]\n[stop]\n");
  std::vector<std::unique_ptr<TcpTestClient>> clients;
  // Twenty clients connect and send before any frame runs.
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<TcpTestClient>(port_));
    clients.back()->Send("GET /var/x HTTP/1.1\r\n\r\n");
  }
  size_t accepted = engine->debugServer->GetActorCount();
  int frames = 0;
  while (accepted < clients.size() && frames < 100000) {
    RunFrames(1);
    ++frames;
    const size_t now = engine->debugServer->GetActorCount();
    // A frame accepts at most one more connection; the loop gives up after 100000 frames.
    EXPECT_LE(now, accepted + 1);
    accepted = now;
  }
  for (auto& client : clients) {
    ASSERT_TRUE(Frames([&] { return client->HasResponses(1); }));
    EXPECT_EQ(client->Responses()[0].body, "5");
  }
}

TEST(DebugServerProgramTest, TheProgramServesOnBothEdgesOfThePortRangeUntilLuaEndsIt) {
  for (const uint16_t port : {uint16_t{1024}, uint16_t{49151}}) {
    SCOPED_TRACE(port);
    // The lock keeps other test processes off the same port.
    test::ScopedTestLock lock("port-" + std::to_string(port));
    if (!test::IsPortFree(port)) {
      std::cerr << "port " << port << " is taken by another program; not tried\n";
      continue;
    }
    test::GameFolder game;
    game.WriteSystemIni({{"DEBUG_SERVER", std::to_string(port)}});
    game.Write("main.iet", "[var name=x data=5]\n[stop]\n");
    test::EngineRun run;
    // The real program runs on its own thread until the Lua exit tag ends it.
    std::thread program([&] { run = test::RunEngine(game); });
    // Asks until the program has started to listen.
    std::string value;
    // Connections before the program listens fail, so the empty step repeats asking until a body
    // is read.
    PollUntil([] {},
              [&] {
                TcpTestClient client(port);
                if (!client.connected()) return false;
                client.Send("GET /var/x HTTP/1.1\r\n\r\n");
                // A connection closed by the program ends the inner wait early and counts as a
                // retry.
                if (!PollUntil([] {}, [&] { return client.HasResponses(1) || client.closedByPeer(); }))
                  return false;
                if (client.Responses().empty()) return false;
                value = client.Responses()[0].body;
                return true;
              });
    EXPECT_EQ(value, "5");
    const std::string body = "function quit(lua) lua:tag{'exit'} end";
    TcpTestClient client(port);
    client.Send("POST /lua/quit HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                body);
    // join waits for the exit; an exit code of 0 shows the program ended cleanly.
    program.join();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
  }
}

}  // namespace
}  // namespace velmora
