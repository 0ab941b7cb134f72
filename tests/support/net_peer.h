// Peers for network tests and benchmarks: Python processes (tests/support/net_peers.py)
// listening on 127.0.0.1 at a port the system picks, so parallel runs never collide.
//
//   HttpFolderServer server(folder.path());     // Python's HTTP server on a folder
//   CHttpSocket socket("127.0.0.1", server.port());
//
//   SaveTransferServer transfer;               // the save-transfer service
//
//   ScriptedPeer peer({{ReadRequest(), Send("HTTP/1.1 200 OK\r\n...")}});
//   ... run the client against peer.port() ...
//   EXPECT_EQ(peer.Received(0), "GET / HTTP/1.1\r\n...");
//
// Needs no test framework, so that benchmarks can start the same server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::test {

// The peer script: VELMORA_SOURCE_DIR (set for the tests) or the source folder this
// file was built from.
std::string NetPeersScript();

class PeerProcess {
 public:
  PeerProcess() = default;
  // Closes the peer's input, which ends a file server, and waits for it; a peer still
  // running after a few seconds is killed.
  virtual ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // 0 when the peer did not start.
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;
  // Waits until the peer has ended by itself, at most `timeout`; true when it has.
  bool WaitForExit(std::chrono::milliseconds timeout);

 protected:
  // Runs python3 with the peer script and `arguments`, and reads its port.
  void Start(const std::vector<std::string>& arguments);
  // What the destructor does; a derived peer calls it before its own members go.
  void Stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  uint16_t port_ = 0;
};

// Python's HTTP/1.1 server on a folder, with the routes listed in net_peers.py.
class HttpFolderServer : public PeerProcess {
 public:
  explicit HttpFolderServer(const std::filesystem::path& folder);
};

// Python's HTTP server playing the save-transfer service (net_peers.py "transfer"),
// with its copies, its replies and the requests it saw in a folder of its own.
class SaveTransferServer : public PeerProcess {
 public:
  SaveTransferServer();
  ~SaveTransferServer() override { Stop(); }

  // Puts a copy on the server with its time in seconds.
  void Store(const std::string& appname, const std::string& id, const std::string& name,
             const std::string& bytes, int64_t time) const;
  // The copy's bytes; empty when there is none.
  std::string Stored(const std::string& appname, const std::string& id, const std::string& name) const;
  bool Has(const std::string& appname, const std::string& id, const std::string& name) const;
  int64_t StoredTime(const std::string& appname, const std::string& id, const std::string& name) const;

  // A reply given in the service's place: the status and the body `times` over, sent
  // with its length or in chunks, at once or one byte every `byteEvery` ms.
  struct Reply {
    int status = 200;
    std::string body;
    int64_t times = 1;
    bool chunked = false;
    int byteEvery = 0;
  };
  // Answers every request of the mode ("info", "down", "up") with the reply from now
  // on, instead of the service's own answer.
  void Answer(const std::string& mode, const Reply& reply);
  void Answer(const std::string& mode, int status, const std::string& body) {
    Answer(mode, Reply{status, body});
  }
  // Reads every request of the mode and never answers.
  void Silence(const std::string& mode);

  // The requests seen so far, and the request line with the header lines (each ended
  // by CR LF) and the body of request `index`.
  int RequestCount() const;
  std::string RequestHead(int index) const;
  std::string RequestBody(int index) const;

 private:
  std::string CopyPath(const std::string& appname, const std::string& id, const std::string& name) const;
  void WriteReplies() const;

  TempDir folder_;
  std::vector<std::pair<std::string, std::string>> replies_;
};

struct PeerStep {
  std::string json;
};
// Reads one request (headers and a Content-Length body) and keeps its bytes.
PeerStep ReadRequest();
PeerStep ReadBytes(int count);
PeerStep Send(const std::string& bytes);
PeerStep Sleep(int milliseconds);
// Reads until the client closes.
PeerStep Drain();
PeerStep Close();

// Plays its connections one after another, each a list of steps, then ends (or
// when its input closes).
class ScriptedPeer : public PeerProcess {
 public:
  using Connection = std::vector<PeerStep>;
  explicit ScriptedPeer(const std::vector<Connection>& connections);
  ~ScriptedPeer() override { Stop(); }

  // The bytes the requests of connection `index` brought; empty when none was read.
  std::string Received(int index) const;

 private:
  TempDir folder_;
};

}  // namespace velmora::test
