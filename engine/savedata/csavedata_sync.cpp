// Keeping a save file in step with its copy on a save-transfer server.
//
// The service is not ours; these requests and replies bind whatever server stands in
// its place (F is the name after its last "\", query values are percent-encoded):
//   GET  server?mode=info&appname=A&id=I&pass=P&filename=F   "OK,<seconds>" or "NG,<message>"
//   GET  server?mode=down&appname=A&id=I&pass=P&filename=F   the file's bytes
//   POST server, multipart: mode, appname, id, pass, filename, filetime, file
//                                                            "OK..." or "NG,<message>"
// The password travels in the query because the service reads it there; it is never
// written to the log.
//
// The newer copy wins by its time in seconds (a missing local file has 0). A download
// goes into a temporary file beside the local one, which takes the local file's place
// only when the reply arrived whole, with the status 200 and not beginning with "NG":
// a server's error never costs the player a save; nor does a download ever replace a
// file that is no save. The transfer loads nothing and marks nothing: what it brings is
// read by the save reader, with its checks, when a script loads it, as the player's own
// save only when it carries this user's mark.
//
// The transfer runs to its end inside the tag, polling in 1 ms sleeps. A request that
// moves no byte for kStallLimitMilliseconds ends, and so does one that a request to
// close the program interrupts, so that the loop can close the window as a close does.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/file/cfilename.h"
#include "classes/file/gamepaths.h"
#include "classes/socket/chttpsocket.h"
#include "classes/socket/cmimemultipart.h"
#include "classes/socket/curl.h"
#include "classes/stream/cbinarystream.h"
#include "classes/string/mbstring.h"
#include "classes/string/urlcodec.h"
#include "classes/system/ctimer.h"
#include "classes/system/replacefile.h"
#include "classes/system/systemutil.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefolderscope.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

constexpr char kConnectFailed[] = "サーバへの接続に失敗しました";
constexpr char kCommunicationFailed[] = "サーバとの通信中に問題が発生しました";
constexpr char kBadInfoReply[] = "情報取得中にサーバが不正な応答を返しました";
constexpr char kCannotOpen[] = "指定されたファイルが開けません";
constexpr char kBadUploadReply[] = "アップロード中にサーバが不正な応答を返しました";
constexpr char kNotASave[] = "セーブデータではないファイルは上書きしません";

// A server that accepts and never answers must not hold the game for ever; a slow one
// that keeps moving bytes may take as long as it needs.
constexpr uint32_t kStallLimitMilliseconds = 30000;

// The HTTP client records this when the peer closed while a body of announced length
// was arriving, and then hands out what came as if it were whole.
constexpr int32_t kCutShortPosition = 160;

// The first bytes of a download are kept to read a server's "NG,<message>" from them.
constexpr size_t kDownloadHeadBytes = 4096;

// Failures of the start of a connection (no address, no socket, the connect refused),
// which can show only once the polling has begun.
bool IsStartFailure(int32_t position) {
  return position == 111 || position == 149 || position == 200 || position == 289;
}

std::vector<std::string> ReplyPieces(const std::string& body) {
  std::vector<std::string> pieces;
  Split(body.c_str(), pieces, ",");
  return pieces;
}

// The server's message in a reply "NG,<message>"; empty for any other reply. A refusal
// without a message must not read as success, so it counts as a reply of no meaning.
std::string Refusal(const std::vector<std::string>& pieces) {
  return pieces.size() >= 2 && pieces[0] == "NG" ? pieces[1] : std::string();
}

// A download whose body goes into the temporary file of the local file as it arrives.
class CDownloadSocket : public CHttpSocket {
 public:
  CDownloadSocket(const CUrl& url, CReplacingFile* target)
      : CHttpSocket(url.GetHost().c_str(), url.GetPort()), target_(target) {}

  bool WriteBody(const char* data, uint32_t size) override {
    // More than any save holds is no save file.
    if (size > CSaveData::kMaxFileSize - written_) return true;
    written_ += size;
    if (head_.size() < kDownloadHeadBytes)
      head_.append(data, std::min<size_t>(size, kDownloadHeadBytes - head_.size()));
    return target_->Write(data, size);
  }

  const std::string& Head() const { return head_; }
  size_t Written() const { return written_; }

 private:
  CReplacingFile* target_;
  std::string head_;
  size_t written_ = 0;
};

// Sends, then receives until the reply is complete. Null then, with a body in memory
// in `body`; otherwise the message of the failure.
const char* AwaitReply(CHttpSocket& socket, std::string* body) {
  CTimer* clock = CTimer::GetInstance();
  uint32_t lastMove = clock->GetTime();
  uint64_t moved = socket.GetTransferredSize();
  for (;;) {
    char* data = nullptr;
    int length = 0;
    const bool failed = socket.GetSendingSize() != 0 ? socket.Flush() : socket.Receive(&data, &length);
    const std::unique_ptr<char[]> reply(data);
    if (failed) return IsStartFailure(socket.GetErrorPosition()) ? kConnectFailed : kCommunicationFailed;
    if (reply) {
      if (socket.GetErrorPosition() == kCutShortPosition) return kCommunicationFailed;
      body->assign(reply.get(), static_cast<size_t>(length));
      return nullptr;
    }

    const uint32_t now = clock->GetTime();
    if (socket.GetTransferredSize() != moved) {
      moved = socket.GetTransferredSize();
      lastMove = now;
    } else if (now - lastMove >= kStallLimitMilliseconds) {
      return kCommunicationFailed;
    }
    // The window answers while the game waits here, and a close ends the wait.
    platform::ReadWindowEvents();
    if (platform::IsCloseRequestPending()) return kCommunicationFailed;
    SleepMilliseconds(1);
  }
}

// The local file's bytes, read in the current folder. True when it cannot be opened,
// read whole, or is too large to be a save.
bool ReadLocalFile(const std::string& name, std::string& bytes) {
  CFile file;
  if (file.Open(name.c_str())) return true;
  const int32_t size = file.GetSize();
  if (size < 0 || static_cast<size_t>(size) > CSaveData::kMaxFileSize) return true;
  bytes.resize(static_cast<size_t>(size));
  return file.Read(bytes.data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size);
}

// A name the save folder keeps, and one that the upload's part header can carry.
bool IsTransferableName(const std::string& name) {
  return IsInsideSaveFolder(name) && name.find_first_of("\"\r\n") == std::string::npos;
}

class CSaveTransfer {
 public:
  CSaveTransfer(const std::string& file, const std::string& server, const std::string& appname,
                const std::string& id, const std::string& pass)
      : file_(file), server_(server), appname_(appname), id_(id), pass_(pass) {}

  std::string Run() {
    if (!IsTransferableName(file_)) return Failure(kCannotOpen);
    long serverTime = 0;
    std::string failure = AskServerTime(&serverTime);
    if (!failure.empty()) return failure;

    CSaveFolderScope folder;
    const long localTime = folder.Entered() ? static_cast<long>(GetFileModifiedTime(file_)) : 0;
    if (serverTime == localTime) return std::string();
    if (!folder.Entered()) return Failure(kCannotOpen);
    return serverTime > localTime ? Download() : Upload(localTime);
  }

 private:
  static std::string Failure(const char* utf8Message) { return platform::Utf8ToGameText(utf8Message); }

  std::string Query(const char* mode) const {
    return server_ + "?mode=" + mode + "&appname=" + UrlEncode(appname_) + "&id=" + UrlEncode(id_) +
           "&pass=" + UrlEncode(pass_) + "&filename=" + UrlEncode(CFileName(file_).GetFileName());
  }

  std::string AskServerTime(long* serverTime) {
    const CUrl url(Query("info"));
    CHttpSocket socket(url.GetHost().c_str(), url.GetPort());
    socket.SetAsync(true);
    if (socket.Get(url.GetPathAndQuery().c_str())) return Failure(kConnectFailed);
    std::string body;
    if (const char* failure = AwaitReply(socket, &body)) return Failure(failure);
    const std::vector<std::string> pieces = ReplyPieces(body);
    const std::string refusal = Refusal(pieces);
    if (!refusal.empty()) return refusal;
    if (pieces.size() < 2 || pieces[0] != "OK") return Failure(kBadInfoReply);
    *serverTime = std::strtol(pieces[1].c_str(), nullptr, 10);
    return std::string();
  }

  std::string Download() {
    // The server's copy is a save: it never takes the place of a script, a picture or
    // the program that a script named.
    if (HoldsOtherThanASave(file_)) return Failure(kNotASave);
    CReplacingFile local;
    if (local.Open(file_)) return Failure(kCannotOpen);
    const CUrl url(Query("down"));
    CDownloadSocket socket(url, &local);
    socket.SetAsync(true);
    if (socket.Get(url.GetPathAndQuery().c_str())) return Failure(kConnectFailed);
    std::string unused;
    if (const char* failure = AwaitReply(socket, &unused)) return Failure(failure);
    // The local file stays as it was unless the server really sent its copy.
    if (socket.Head().compare(0, 2, "NG") == 0) {
      const std::string refusal = Refusal(ReplyPieces(socket.Head()));
      return !refusal.empty() ? refusal : Failure(kCommunicationFailed);
    }
    if (socket.GetStatusCode() != 200 || socket.Written() == 0) return Failure(kCommunicationFailed);
    if (local.Commit()) return Failure(kCannotOpen);
    return std::string();
  }

  std::string Upload(long localTime) {
    std::string bytes;
    if (ReadLocalFile(file_, bytes)) return Failure(kCannotOpen);
    const CBinaryStream::CMemoryInfo fileBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::string field = "Content-Disposition: form-data; name=";
    CMimeMultiPart mode(field + "\"mode\"", "up");
    CMimeMultiPart appname(field + "\"appname\"", appname_);
    CMimeMultiPart id(field + "\"id\"", id_);
    CMimeMultiPart pass(field + "\"pass\"", pass_);
    CMimeMultiPart filename(field + "\"filename\"", CFileName(file_).GetFileName());
    CMimeMultiPart filetime(field + "\"filetime\"", LongToString(localTime));
    CMimeMultiPart file(
        field + "\"file\"; filename=\"" + file_ + "\"\r\nContent-Type: application/octet-stream", &fileBytes);
    CBinaryStream body;
    const std::string boundary =
        WriteMultiPart(&body, {&mode, &appname, &id, &pass, &filename, &filetime, &file});
    const CBinaryStream::CMemoryInfo* form = body.GetMemory();

    const CUrl url(server_);
    CHttpSocket socket(url.GetHost().c_str(), url.GetPort());
    socket.SetAsync(true);
    socket.SetHeaders({{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    if (socket.Request(url.GetPathAndQuery().c_str(), reinterpret_cast<const char*>(form->data), form->size))
      return Failure(kConnectFailed);
    std::string reply;
    if (const char* failure = AwaitReply(socket, &reply)) return Failure(failure);
    const std::vector<std::string> pieces = ReplyPieces(reply);
    const std::string refusal = Refusal(pieces);
    if (!refusal.empty()) return refusal;
    if (pieces[0] == "OK") return std::string();
    return Failure(kBadUploadReply);
  }

  std::string file_;
  std::string server_;
  std::string appname_;
  std::string id_;
  std::string pass_;
};

}  // namespace

std::string CSaveData::SyncSaveData(const std::string& file, const std::string& server,
                                    const std::string& appname, const std::string& id,
                                    const std::string& pass) {
  return CSaveTransfer(file, server, appname, id, pass).Run();
}

}  // namespace velmora
