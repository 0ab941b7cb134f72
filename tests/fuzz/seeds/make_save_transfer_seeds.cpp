// Writes the seeds of save_transfer_fuzz (transfer_input.h): transfers that a server
// carries out as the service would, in one piece or paced, and the replies that each of
// the target's checks must hold the transfer to: a reply trickled past the deadline,
// replies larger than their step may take, and a download that is no save.
//   make_save_transfer_seeds <tests/fuzz folder>
// Run by hand when the input's layout changes; the files it writes are committed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/transfer_input.h"

namespace {

using velmora::fuzz::PlayedReply;

std::string Sized(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The body in chunks of up to 16 bytes, with an extension on the first and a trailer.
std::string Chunked(const std::string& body) {
  std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size[16];
  for (size_t at = 0; at < body.size(); at += 16) {
    const std::string piece = body.substr(at, 16);
    std::snprintf(size, sizeof size, "%zx", piece.size());
    reply += size + std::string(at == 0 ? ";piece=first" : "") + "\r\n" + piece + "\r\n";
  }
  return reply + "0\r\nX-Checked: yes\r\n\r\n";
}

PlayedReply Reply(const std::string& bytes) {
  PlayedReply reply;
  reply.bytes = bytes;
  return reply;
}

PlayedReply Paced(const std::string& bytes, uint32_t piece, uint32_t gapMilliseconds) {
  PlayedReply reply = Reply(bytes);
  reply.piece = piece;
  reply.gapMilliseconds = gapMilliseconds;
  return reply;
}

PlayedReply Filled(const std::string& bytes, uint64_t fill) {
  PlayedReply reply = Reply(bytes);
  reply.fill = fill;
  return reply;
}

struct Seed {
  const char* name;
  bool localSave;
  std::vector<PlayedReply> replies;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/save_transfer_fuzz/";
  const std::string newer = Sized("OK,1800000000");
  const std::string serverSave = velmora::fuzz::SmallSlotSave("the server's copy");
  const std::string announcedPastBounds = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\nOK,1";
  const Seed seeds[] = {
      {"download", false, {Reply(newer), Reply(Sized(serverSave))}},
      {"download-replaces", true, {Reply(newer), Reply(Sized(serverSave))}},
      {"download-chunked", true, {Reply(newer), Reply(Chunked(serverSave))}},
      {"download-paced", false, {Paced(newer, 4, 300), Paced(Sized(serverSave), 16, 2000)}},
      {"download-refused", true, {Reply(newer), Reply(Sized("NG,busy"))}},
      {"download-not-found", true, {Reply(newer), Reply(Sized("not here", "404 Not Found"))}},
      {"redirected",
       false,
       {Reply("HTTP/1.1 302 Found\r\nLocation: /elsewhere?mode=info\r\nContent-Length: 0\r\n\r\n"),
        Reply(newer), Reply(Sized(serverSave))}},
      {"upload", true, {Reply(Sized("OK,1")), Reply(Sized("OK"))}},
      {"upload-refused", true, {Reply(Sized("OK,1")), Reply(Sized("NG,full"))}},
      {"equal", true, {Reply(Sized("OK,1700000000"))}},
      {"info-refused", false, {Reply(Sized("NG,maintenance"))}},
      {"info-silent", false, {[] {
         PlayedReply silent = Reply("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nOK");
         silent.silentAfter = true;
         return silent;
       }()}},
      // One byte every 25 seconds: never a stall, but far past the deadline.
      {"deadline-trickle", false, {Paced(newer, 1, 25000)}},
      // Each step's reply announced past its bound, with a part of its bytes; the
      // download's, of more bytes than a save may hold.
      {"bound-info", false, {Filled(announcedPastBounds, 1 << 10)}},
      {"bound-upload", true, {Reply(Sized("OK,1")), Filled(announcedPastBounds, 1 << 10)}},
      {"bound-download",
       false,
       {Reply(newer), Filled("HTTP/1.1 200 OK\r\nContent-Length: 2147483000\r\n\r\nBOWS", 128 << 20)}},
      // A download that is no save.
      {"download-junk", true, {Reply(newer), Reply(Sized("JUNK-NOT-A-SAVE"))}},
  };
  for (const Seed& seed : seeds) {
    const std::string input = velmora::fuzz::WriteTransferInput(seed.localSave, seed.replies);
    std::ofstream(folder + seed.name, std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  return 0;
}
