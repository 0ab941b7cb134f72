/*
 * Runs the Python peer script as a child process. Its stdin is a pipe kept open for the peer's
 * lifetime, and its stdout reports the port on a first "PORT <n>" line. Stop closes that pipe,
 * waits up to five seconds, then kills and reaps the child. SaveTransferServer and ScriptedPeer
 * talk to the script only through files in their own TempDir: stored copies, a replies.json
 * rewritten on each change, request dumps, and a script of connections written before Start.
 */
#include "tests/support/net_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "classes/string/urlcodec.h"

extern char** environ;

namespace velmora::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads the peer's first line ("PORT <n>") within `timeout`; 0 when none came.
uint16_t ReadPort(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const Clock::time_point deadline = Clock::now() + timeout;
  // Reads one byte at a time so nothing past the newline is consumed. A timeout or a failed poll
  // loops back to the deadline check, and EOF before a newline or the deadline passing gives 0.
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got == 0) return 0;
    if (got > 0) line += c;
  }
  unsigned port = 0;
  // "PORT 8080" gives 8080; a line of any other form gives 0.
  return std::sscanf(line.c_str(), "PORT %u", &port) == 1 ? static_cast<uint16_t>(port) : 0;
}

// A JSON string of the bytes, each byte one code point (the peer sends them back as
// Latin-1).
std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string NetPeersScript() {
  const char* source = std::getenv("VELMORA_SOURCE_DIR");
#ifdef VELMORA_SOURCE_DIR_DEFAULT
  // The order is the environment variable, then the build-time default when it is defined, then
  // the current folder.
  if (!source) source = VELMORA_SOURCE_DIR_DEFAULT;
#endif
  return std::string(source ? source : ".") + "/tests/support/net_peers.py";
}

void PeerProcess::Start(const std::vector<std::string>& arguments) {
  int in[2], out[2];
  // Both pipes are close-on-exec; the dup2 actions give the child its own copies as stdin and
  // stdout.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Debian's interpreter: a python3 found first on the PATH may be a slow wrapper.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::vector<std::string> words{python, NetPeersScript()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words must outlive the spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends so the child sees EOF when input_ closes, and ReadPort sees
  // EOF if the child dies.
  close(in[0]);
  close(out[1]);
  // On failure pid_ is -1 and port_ stays 0, which callers read as not started.
  if (spawned != 0) {
    pid_ = -1;
    close(in[1]);
    close(out[0]);
    return;
  }
  input_ = in[1];
  // A peer that stays silent for 20 seconds leaves port_ at 0.
  port_ = ReadPort(out[0], std::chrono::seconds(20));
  close(out[0]);
}

PeerProcess::~PeerProcess() {
  Stop();
}

void PeerProcess::Stop() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  // Both branches leave pid_ and input_ at -1, so the base destructor's call after a derived
  // destructor's call does nothing.
  if (pid_ > 0 && !WaitForExit(std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    // Reaps the killed child, retrying when a signal interrupts waitpid.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

bool PeerProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return true;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const pid_t done = waitpid(pid_, nullptr, WNOHANG);
    // An error other than EINTR, such as there being no such child, also counts as ended.
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string PeerProcess::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

HttpFolderServer::HttpFolderServer(const std::filesystem::path& folder) {
  Start({"files", folder.string()});
}

SaveTransferServer::SaveTransferServer() {
  Start({"transfer", folder_.path().string()});
}

std::string SaveTransferServer::CopyPath(const std::string& appname, const std::string& id,
                                         const std::string& name) const {
  return "store/" + UrlEncode(appname) + "/" + UrlEncode(id) + "/" + UrlEncode(name);
}

void SaveTransferServer::Store(const std::string& appname, const std::string& id, const std::string& name,
                               const std::string& bytes, int64_t time) const {
  const std::string path = CopyPath(appname, id, name);
  folder_.Write(path, bytes);
  // The modification time carries the copy's time, which StoredTime reads back in seconds (0 when
  // the file is missing).
  folder_.SetModifiedTime(path, time);
}

std::string SaveTransferServer::Stored(const std::string& appname, const std::string& id,
                                       const std::string& name) const {
  return Has(appname, id, name) ? folder_.Read(CopyPath(appname, id, name)) : std::string();
}

bool SaveTransferServer::Has(const std::string& appname, const std::string& id,
                             const std::string& name) const {
  return std::filesystem::exists(folder_.Native(CopyPath(appname, id, name)));
}

int64_t SaveTransferServer::StoredTime(const std::string& appname, const std::string& id,
                                       const std::string& name) const {
  struct stat info {};
  if (stat(folder_.Native(CopyPath(appname, id, name)).c_str(), &info) != 0) return 0;
  return static_cast<int64_t>(info.st_mtime);
}

void SaveTransferServer::Answer(const std::string& mode, const Reply& reply) {
  // Reply{404, "gone"} gives {"status": 404, "body": "gone", "times": 1}; the chunked and
  // byte_every keys appear only when set.
  std::string json = "{\"status\": " + std::to_string(reply.status) +
                     ", \"body\": " + JsonString(reply.body) + ", \"times\": " + std::to_string(reply.times);
  if (reply.chunked) json += ", \"chunked\": true";
  if (reply.byteEvery > 0) json += ", \"byte_every\": " + std::to_string(reply.byteEvery);
  replies_.emplace_back(mode, json + "}");
  // Each change rewrites the whole file from every reply so far.
  WriteReplies();
}

void SaveTransferServer::Silence(const std::string& mode) {
  replies_.emplace_back(mode, R"({"silent": true})");
  WriteReplies();
}

void SaveTransferServer::WriteReplies() const {
  // Later answers for a mode replace earlier ones, as JSON keeps the last of a key.
  std::string json = "{";
  for (size_t i = 0; i < replies_.size(); ++i)
    json += (i ? ", " : "") + JsonString(replies_[i].first) + ": " + replies_[i].second;
  // The file is written under another name and renamed into place, so the peer never reads a
  // half-written file.
  folder_.Write("replies.json.new", json + "}");
  std::filesystem::rename(folder_.path() / "replies.json.new", folder_.path() / "replies.json");
}

int SaveTransferServer::RequestCount() const {
  // Counts numbered head files from 0 and stops at the first gap.
  int count = 0;
  while (std::filesystem::exists(folder_.Native("requests/" + std::to_string(count) + ".head"))) ++count;
  return count;
}

std::string SaveTransferServer::RequestHead(int index) const {
  return folder_.Read("requests/" + std::to_string(index) + ".head");
}

std::string SaveTransferServer::RequestBody(int index) const {
  return folder_.Read("requests/" + std::to_string(index) + ".body");
}

PeerStep ReadRequest() {
  return {R"({"read": "request"})"};
}
PeerStep ReadBytes(int count) {
  return {"{\"read\": " + std::to_string(count) + "}"};
}
PeerStep Send(const std::string& bytes) {
  return {"{\"send\": " + JsonString(bytes) + "}"};
}
PeerStep Sleep(int milliseconds) {
  return {"{\"sleep\": " + std::to_string(milliseconds) + "}"};
}
PeerStep Drain() {
  return {R"({"drain": true})"};
}
PeerStep Close() {
  return {R"({"close": true})"};
}

// Two connections of one and two steps give {"connections": [[a], [b, c]]}.
ScriptedPeer::ScriptedPeer(const std::vector<Connection>& connections) {
  std::string script = "{\"connections\": [";
  for (size_t i = 0; i < connections.size(); ++i) {
    script += i ? ", [" : "[";
    for (size_t j = 0; j < connections[i].size(); ++j) script += (j ? ", " : "") + connections[i][j].json;
    script += "]";
  }
  script += "]}";
  folder_.Write("script.json", script);
  Start({"script", folder_.Native("script.json"), folder_.path().string()});
}

std::string ScriptedPeer::Received(int index) const {
  // A missing file leaves the stream failed, which yields an empty string.
  std::ifstream in(folder_.Native("request-" + std::to_string(index) + ".bin"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velmora::test
