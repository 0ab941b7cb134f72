// Any bytes as what a web server sends back: the response parser must stay inside the
// bytes it was given, however they are cut into reads, and every reply must come out as
// its framing makes it (http_framing.h): a whole one within the client's bounds as a
// success with exactly its body, in memory (closed by a NUL) or in the download file,
// and anything else as a failure, after which a download leaves none of its bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "classes/socket/chttpsocket.h"
#include "platform/net/name_lookup.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/http_framing.h"
#include "tests/fuzz/reached.h"

namespace {

using velmora::fuzz::FramedReply;

constexpr char kTarget[] = "http_response_fuzz";
constexpr uint32_t kSmallLimit = 64;
// What the download file holds before each input: a download replaces it or, failing,
// leaves it as it was or removes it.
constexpr char kOlderFile[] = "the file before the download";

// A folder of the process's own, removed when it ends.
class DownloadFolder {
 public:
  DownloadFolder()
      : folder_(std::filesystem::temp_directory_path() /
                ("http_response_fuzz." + std::to_string(static_cast<long>(::getpid())))) {
    std::filesystem::create_directories(folder_);
  }
  ~DownloadFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string File() const { return (folder_ / "download.bin").string(); }

 private:
  std::filesystem::path folder_;
};

const std::string& DownloadPath() {
  static const DownloadFolder folder;
  static const std::string path = folder.File();
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds the replies that the client hands out to what their framing makes of them, in
// the order of the stream.
class ReplyJudge {
 public:
  ReplyJudge(std::string stream, uint32_t memoryLimit, bool download)
      : stream_(std::move(stream)), memoryLimit_(memoryLimit), download_(download) {}

  void Success(const velmora::CHttpSocket& socket, const char* body, int length) {
    const bool toFile = download_ && replies_ == 0;
    if (length < 0 || (!toFile && !body)) Fail("a reply without its body", std::to_string(length) + " bytes");
    const std::string got =
        toFile ? ReadFile(DownloadPath()) : std::string(body, static_cast<size_t>(length));
    if (!toFile && (body[length] != '\0' || static_cast<uint32_t>(length) > memoryLimit_))
      Fail("a body is not closed or passes its bound", std::to_string(length) + " bytes");
    if (static_cast<size_t>(length) != got.size())
      Fail("a file is not as long as its reply says",
           std::to_string(length) + " for " + std::to_string(got.size()));
    if (judging_) {
      const FramedReply expected = Expected();
      if (expected.verdict == FramedReply::Verdict::kUnjudged) {
        judging_ = false;
      } else if (expected.verdict == FramedReply::Verdict::kBroken) {
        Fail("a broken reply passed for a whole one", expected.fault);
      } else if (got != expected.body || socket.GetStatusCode() != expected.status) {
        Fail("a reply's body is not the one its framing announced",
             std::to_string(got.size()) + " bytes for " + std::to_string(expected.body.size()));
      } else {
        start_ = expected.end;
      }
    }
    ++replies_;
  }

  void Failure(const velmora::CHttpSocket& socket) {
    if (download_ && replies_ == 0 && std::filesystem::exists(DownloadPath()) &&
        ReadFile(DownloadPath()) != kOlderFile)
      Fail("a failed download left bytes of its own",
           "position " + std::to_string(socket.GetErrorPosition()));
    if (judging_ && Expected().verdict == FramedReply::Verdict::kWhole)
      Fail("a whole reply failed", "position " + std::to_string(socket.GetErrorPosition()));
  }

 private:
  FramedReply Expected() const {
    const bool inMemory = !download_ || replies_ != 0;
    return velmora::fuzz::ReadFramedReply(stream_, start_,
                                          inMemory ? memoryLimit_ : velmora::CHttpSocket::kMaxBodyBytes);
  }
  [[noreturn]] static void Fail(const std::string& property, const std::string& detail) {
    velmora::fuzz::FailInput(kTarget, velmora::fuzz::Found(property, detail));
  }

  const std::string stream_;
  const uint32_t memoryLimit_;
  const bool download_;
  int replies_ = 0;
  size_t start_ = 0;
  bool judging_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte is the size of each read and, in its top two bits, where the body
  // goes: memory (0 and 1), memory with a small limit (2), or a download file (3). The
  // rest is the stream.
  const size_t readSize = 1 + data[0] % 200;
  const int destination = data[0] >> 6;
  const uint32_t memoryLimit = destination == 2 ? kSmallLimit : velmora::CHttpSocket::kMaxBodyBytes;
  // The host is never found, so nothing reaches the network; the request stays queued
  // as a POST, whose answers are never redirects.
  velmora::platform::ScopedFakeNameLookup names;
  names.SetPendingPolls(0xFFFFFFFFu);
  velmora::CHttpSocket socket("fuzz.test", 80);
  socket.SetAsync(true);
  socket.SetMemoryBodyLimit(memoryLimit);
  if (destination == 3) {
    std::ofstream(DownloadPath(), std::ios::binary | std::ios::trunc) << kOlderFile;
    socket.SetDownloadFile(DownloadPath());
  }
  socket.Request("/", "", 0);
  ReplyJudge judge(std::string(reinterpret_cast<const char*>(data + 1), size - 1), memoryLimit,
                   destination == 3);

  velmora::fuzz::MarkReached();
  size_t at = 1;
  bool closed = false;
  for (int step = 0; step < 1000000; ++step) {
    char* bytes = nullptr;
    uint32_t count = 0;
    if (socket.WantsBytes()) {
      if (at < size) {
        count = static_cast<uint32_t>(size - at < readSize ? size - at : readSize);
        bytes = new char[count];
        std::memcpy(bytes, data + at, count);
        at += count;
      } else if (closed) {
        break;
      } else {
        closed = true;
      }
    }
    char* body = nullptr;
    int length = 0;
    const bool failed = socket.ReceiveBytes(bytes, count, closed && !bytes, &body, &length);
    if (socket.Delivered()) judge.Success(socket, body, length);
    delete[] body;
    // A failed request ends with its socket, as in the engine.
    if (failed) {
      judge.Failure(socket);
      break;
    }
  }
  return 0;
}
