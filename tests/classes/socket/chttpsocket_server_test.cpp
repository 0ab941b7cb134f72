// The HTTP client against Python's HTTP server: redirects, statuses, downloads into
// files and uploads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "classes/socket/chttpsocket.h"
#include "classes/socket/cmimemultipart.h"
#include "classes/socket/curl.h"
#include "platform/localtime/local_time.h"
#include "tests/classes/socket/http_test_driver.h"
#include "tests/support/net_peer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::FinishRequest;
using test::HttpOutcome;

// Byte i is i mod 256, so the run repeats every 256 bytes and any shifted or dropped piece changes
// the content; Pattern(258), for example, ends with bytes 0 and 1.
std::string Pattern(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

class CHttpSocketServerTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the server is already serving the files folder;
  // both files are written before any test makes a request.
  CHttpSocketServerTest() {
    files.Write("big.bin", Pattern(1 << 20));
    files.Write("page.txt", "a page");
  }

  // Each call uses a new socket in async mode. A nonzero return from Get means the request was
  // refused before sending, and it is reported as failed with position 0, since no error position
  // is read here.
  HttpOutcome Get(const std::string& target, const std::string& downloadTo = "") {
    CHttpSocket socket("127.0.0.1", server.port());
    socket.SetAsync(true);
    if (!downloadTo.empty()) socket.SetDownloadFile(downloadTo);
    if (socket.Get(target.c_str())) {
      HttpOutcome refused;
      refused.failed = true;
      return refused;
    }
    return FinishRequest(socket);
  }

  test::TempDir files;
  test::TempDir downloads;
  // Declared after files, so its folder exists before the server starts; members are destroyed in
  // reverse order, so the server goes before both folders.
  test::HttpFolderServer server{files.path()};
};

TEST_F(CHttpSocketServerTest, FilesAndStatusesArriveWithTheirBodies) {
  ASSERT_NE(server.port(), 0);
  HttpOutcome got = Get("/page.txt");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "a page");
  got = Get("/big.bin");
  EXPECT_EQ(got.body, Pattern(1 << 20));
  for (int status : {404, 500}) {
    got = Get("/status/" + std::to_string(status));
    EXPECT_EQ(got.status, status);
    EXPECT_EQ(got.body, "status " + std::to_string(status));
  }
  got = Get("/chunked/300000");
  EXPECT_EQ(got.body, Pattern(300000));
  got = Get("/slow/300");
  EXPECT_EQ(got.body, "slow");
  got = Get("/empty");
  // A zero-length body still yields a buffer, not a null pointer.
  EXPECT_TRUE(got.gotBuffer);
  EXPECT_EQ(got.length, 0);
}

TEST_F(CHttpSocketServerTest, RedirectsAreFollowedUpToALimit) {
  // Relative locations, three hops.
  HttpOutcome got = Get("/redirect/3");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "arrived");
  // An absolute location naming another host name and the port.
  got = Get("/redirect-to?http://localhost:" + std::to_string(server.port()) + "/redirect/1");
  EXPECT_EQ(got.body, "arrived");
  // Ten hops are followed, the eleventh is not.
  EXPECT_EQ(Get("/redirect/10").body, "arrived");
  // Eleven hops are one more than the ten followed, so the request fails. The loop below fails at
  // the same position, so a redirect cycle is ended by the same count.
  got = Get("/redirect/11");
  EXPECT_TRUE(got.failed);
  EXPECT_EQ(got.position, 300);
  got = Get("/loop");
  EXPECT_TRUE(got.failed);
  EXPECT_EQ(got.position, 300);
}

TEST_F(CHttpSocketServerTest, AnAnswerToAPostIsNeverARedirect) {
  CHttpSocket socket("127.0.0.1", server.port());
  socket.SetAsync(true);
  // A request with a body, here the three bytes k=v, gets its 302 back as the answer, buffer
  // included, with nothing followed.
  ASSERT_FALSE(socket.Request("/redirect/1", "k=v", 3));
  HttpOutcome got = FinishRequest(socket);
  EXPECT_EQ(got.status, 302);
  EXPECT_TRUE(got.gotBuffer);
  // The next GET on the same object follows redirects again.
  ASSERT_FALSE(socket.Get("/redirect/1"));
  got = FinishRequest(socket);
  EXPECT_EQ(got.body, "arrived");
}

TEST_F(CHttpSocketServerTest, ARedirectToAnotherHostLooksThatHostUp) {
  // Records the host names the client asks to resolve while it is in scope.
  platform::ScopedFakeNameLookup names;
  HttpOutcome got = Get("/redirect-to?http://elsewhere.test/x");
  EXPECT_TRUE(got.failed);
  // The request fails at this position after exactly one lookup of the redirect's host.
  EXPECT_EQ(got.position, 111);
  EXPECT_EQ(names.asked().count("elsewhere.test"), 1u);
}

TEST_F(CHttpSocketServerTest, DownloadsGoIntoAFileAndFailuresLeaveNone) {
  const std::string path = downloads.Game("big.bin");
  HttpOutcome got = Get("/big.bin", path);
  EXPECT_FALSE(got.failed);
  // With a download file set, the body goes to disk: no buffer comes back, yet length still counts
  // the bytes written.
  EXPECT_FALSE(got.gotBuffer);
  EXPECT_EQ(got.length, 1 << 20);
  EXPECT_EQ(downloads.Read("big.bin"), Pattern(1 << 20));

  got = Get("/chunked/5000", downloads.Game("chunked.bin"));
  EXPECT_EQ(got.length, 5000);
  EXPECT_EQ(downloads.Read("chunked.bin"), Pattern(5000));

  // An empty body, sized or chunked, makes an empty file in place of the one there.
  for (const char* target : {"/empty", "/chunked/0"}) {
    // Filled again on each pass, so the empty reply has to replace existing bytes rather than just
    // create a file.
    downloads.Write("empty.bin", "older bytes");
    got = Get(target, downloads.Game("empty.bin"));
    EXPECT_FALSE(got.failed) << target << " " << got.position;
    EXPECT_FALSE(got.timedOut) << target;
    EXPECT_EQ(got.length, 0) << target;
    EXPECT_TRUE(std::filesystem::exists(downloads.path() / "empty.bin")) << target;
    EXPECT_EQ(downloads.Read("empty.bin"), "") << target;
  }

  // A file that cannot be made.
  got = Get("/page.txt", downloads.Game("no-such-folder/page.txt"));
  // The missing folder makes the file impossible to create, and the failure is reported at this
  // position.
  EXPECT_TRUE(got.failed);
  EXPECT_EQ(got.position, 364);
}

// A body headed for memory fails once its length, or the size of its next chunk, tells
// that it passes the limit; one that fits exactly arrives, and a download is not
// limited this way.
TEST_F(CHttpSocketServerTest, ABodyForMemoryPastItsLimitFailsBeforeItsBytesArrive) {
  // The return of Get is ignored; any failure shows up through FinishRequest.
  auto get = [this](const char* target, uint32_t limit, const std::string& downloadTo) {
    CHttpSocket socket("127.0.0.1", server.port());
    socket.SetAsync(true);
    socket.SetMemoryBodyLimit(limit);
    if (!downloadTo.empty()) socket.SetDownloadFile(downloadTo);
    socket.Get(target);
    return FinishRequest(socket);
  };
  // The sized 1 MiB body and the 5000-byte chunked body both exceed 4096.
  for (const char* target : {"/big.bin", "/chunked/5000"}) {
    const HttpOutcome got = get(target, 4096, "");
    EXPECT_TRUE(got.failed) << target;
    EXPECT_EQ(got.position, CHttpSocket::kBodyOverLimit) << target;
  }
  // A limit equal to the body size, 5000, is not exceeded.
  EXPECT_EQ(get("/chunked/5000", 5000, "").body, Pattern(5000));
  // The same 4096 limit does not stop a 1 MiB body written to a file.
  const HttpOutcome download = get("/big.bin", 4096, downloads.Game("big.bin"));
  EXPECT_FALSE(download.failed);
  EXPECT_EQ(download.length, 1 << 20);
}

TEST(CHttpSocketDownload, AFailureInTheMiddleDeletesThePartialFile) {
  // The first chunk, size 0x400 or 1024 bytes, arrives whole. The second announces 1024 bytes but
  // sends only the 7 bytes of partial, and then the script pauses.
  test::ScriptedPeer peer({{test::ReadRequest(),
                            test::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" +
                                       std::string(1024, 'd') + "\r\n400\r\npartial"),
                            test::Sleep(300)}});
  test::TempDir downloads;
  CHttpSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  socket.SetDownloadFile(downloads.Game("partial.bin"));
  socket.Get("/");
  bool sawFile = false;
  HttpOutcome got;
  // Poll by hand to see the file while it is being written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Flushes without sleeping until the request has left; Flush returning nonzero also ends the
  // loop.
  while (socket.GetSendingSize() != 0 && !socket.Flush()) {
  }
  for (;;) {
    char* data = nullptr;
    int length = 0;
    // Only a failure ends this loop; the deadline assert stops it if the cut reply is never
    // reported.
    if (socket.Receive(&data, &length)) {
      got.failed = true;
      got.position = socket.GetErrorPosition();
      break;
    }
    // Checked after every call, so the file is seen while the first chunk is on disk.
    sawFile = sawFile || std::filesystem::exists(downloads.path() / "partial.bin");
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(sawFile);
  EXPECT_TRUE(got.failed);
  EXPECT_EQ(got.position, 160);
  // After the failure the partly written file is gone.
  EXPECT_FALSE(std::filesystem::exists(downloads.path() / "partial.bin"));
}

// A chunked reply that its framing fails leaves no file, as one cut before its last
// chunk does: the bytes that came before the fault are no download.
TEST(CHttpSocketDownload, AChunkedReplyFailedByItsFramingLeavesNoFile) {
  struct Case {
    const char* name;
    std::string chunks;
    int32_t position;
  };
  // zz is no hex size, and XY stands where the line end after the chunk data belongs. The last
  // case ends after the zero chunk without its closing line, so it fails like a reply cut short.
  const std::vector<Case> cases = {
      {"a chunk size that is no number", "5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n", 432},
      {"chunk data not followed by its line end", "5\r\nhelloXY0\r\n\r\n", 458},
      {"no empty line after the last chunk", "5\r\nhello\r\n0\r\n", 160},
  };
  // One scripted connection per case, in case order, matching the sockets made below.
  std::vector<test::ScriptedPeer::Connection> connections;
  for (const Case& c : cases)
    connections.push_back({test::ReadRequest(),
                           test::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.chunks),
                           test::Sleep(50)});
  test::ScriptedPeer peer(connections);
  test::TempDir downloads;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHttpSocket socket("127.0.0.1", peer.port());
    socket.SetAsync(true);
    // The same name is used on every pass; the check after each case shows that no file was left.
    socket.SetDownloadFile(downloads.Game("chunked.bin"));
    socket.Get("/");
    const HttpOutcome got = FinishRequest(socket);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.position, c.position);
    EXPECT_FALSE(std::filesystem::exists(downloads.path() / "chunked.bin"));
  }
}

TEST_F(CHttpSocketServerTest, AMultipartUploadArrivesAsWritten) {
  // Fixes the clock, so the boundary is the text 1234567890, which the expected echo below spells
  // out.
  platform::ScopedFakeCalendar calendar(1234567890);
  const std::string fileBytes = Pattern(3000);
  CBinaryStream::CMemoryInfo file(fileBytes.data(), static_cast<uint32_t>(fileBytes.size()));
  CMimeMultiPart text("Content-Disposition: form-data; name=\"name\"", "value");
  CMimeMultiPart data("Content-Disposition: form-data; name=\"up\"; filename=\"p.bin\"", &file);
  CBinaryStream body;
  const std::string boundary = WriteMultiPart(&body, {&text, &data});
  const CBinaryStream::CMemoryInfo* bytes = body.GetMemory();

  CHttpSocket socket("127.0.0.1", server.port());
  socket.SetAsync(true);
  socket.SetHeaders({{"Content-Type", "multipart/form-data; boundary=" + boundary}});
  // The echo reply holds the Content-Type value, a newline, and then the body exactly as sent.
  ASSERT_FALSE(socket.Request("/echo", reinterpret_cast<const char*>(bytes->data), bytes->size));
  const HttpOutcome got = FinishRequest(socket);
  EXPECT_EQ(got.body, "multipart/form-data; boundary=1234567890\n" +
                          std::string(reinterpret_cast<const char*>(bytes->data), bytes->size));
}

}  // namespace
}  // namespace velmora
