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
// is taken in memory and takes the local file's place, through a temporary file beside
// it, only when the reply arrived whole, with the status 200 and not beginning with
// "NG", and is a save file of the kind that the local name holds (downloadedsave.h): a
// server's error or junk never costs the player a save; nor does a download ever
// replace a file that is no save. The transfer loads nothing and marks nothing: what it
// brings is read by the save reader, with its checks, when a script loads it, as the
// player's own save only when it carries this user's mark.
//
// The transfer runs to its end inside the tag, polling in 1 ms sleeps. Each request ends
// at its deadline, or earlier when it moves no byte for a while (transferwait.h), and
// when a request to close the program interrupts it, so that the loop can close the
// window as a close does. The short replies are taken in memory only up to their bound.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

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
#include "engine/savedata/downloadedsave.h"
#include "engine/savedata/transferwait.h"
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
constexpr char kDownloadNotASave[] =
    "サーバから届いたファイルがこの名前のセーブデータではないため、書き込みません";

// The HTTP client records this when the peer closed while a body of announced length
// was arriving, and then hands out what came as if it were whole.
constexpr int32_t kCutShortPosition = 160;

// Failures of the start of a connection (no address, no socket, the connect refused),
// which can show only once the polling has begun.
bool IsStartFailure(int32_t position) {
  return position == 111 || position == 149 || position == 200 || position == 289;
}

// A reply body in memory, as the HTTP client hands it out.
struct Reply {
  std::unique_ptr<char[]> body;
  size_t length = 0;

  ShortReply Short() const { return ReadShortReply(body.get(), std::min(length, ShortReply::kMaxBytes)); }
};

enum class Awaited {
  kDone,
  kNotConnected,
  kBroken,     // a failure while sending or receiving, a stall or a close of the program
  kOverLimit,  // a body longer than the socket's memory limit
  kOverdue,
};

// Sends, then receives until the reply is complete, the deadline passes or the
// program is to close.
Awaited AwaitReply(CHttpSocket& socket, Reply* reply) {
  CTimer* clock = CTimer::GetInstance();
  CTransferWait wait(clock->GetTime());
  for (;;) {
    char* data = nullptr;
    int length = 0;
    const bool failed = socket.GetSendingSize() != 0 ? socket.Flush() : socket.Receive(&data, &length);
    std::unique_ptr<char[]> body(data);
    if (failed) {
      const int32_t position = socket.GetErrorPosition();
      if (position == CHttpSocket::kBodyOverLimit) return Awaited::kOverLimit;
      return IsStartFailure(position) ? Awaited::kNotConnected : Awaited::kBroken;
    }
    if (body) {
      if (socket.GetErrorPosition() == kCutShortPosition) return Awaited::kBroken;
      reply->body = std::move(body);
      reply->length = static_cast<size_t>(length);
      return Awaited::kDone;
    }
    switch (wait.Look(clock->GetTime(), socket.GetTransferredSize())) {
      case CTransferWait::Verdict::kOverdue:
        return Awaited::kOverdue;
      case CTransferWait::Verdict::kStalled:
        return Awaited::kBroken;
      case CTransferWait::Verdict::kGoOn:
        break;
    }
    // The window answers while the game waits here, and a close ends the wait.
    platform::ReadWindowEvents();
    if (platform::IsCloseRequestPending()) return Awaited::kBroken;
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
                const std::string& id, const std::string& pass, FileNamer namer)
      : file_(file), server_(server), appname_(appname), id_(id), pass_(pass), namer_(namer) {}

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

  // The message of a wait that did not end with a reply; `overLimit` is the step's own
  // for a reply longer than it may be.
  static std::string WaitFailure(Awaited awaited, const char* overLimit) {
    switch (awaited) {
      case Awaited::kNotConnected:
        return Failure(kConnectFailed);
      case Awaited::kOverLimit:
        return Failure(overLimit);
      case Awaited::kOverdue:
        return Failure(("サーバとの通信が" + std::to_string(CTransferWait::kDeadlineMilliseconds / 1000) +
                        "秒以内に終わらないため、打ち切りました")
                           .c_str());
      case Awaited::kBroken:
      case Awaited::kDone:
        break;
    }
    return Failure(kCommunicationFailed);
  }

  std::string AskServerTime(long* serverTime) {
    const CUrl url(Query("info"));
    CHttpSocket socket(url.GetHost().c_str(), url.GetPort());
    socket.SetAsync(true);
    socket.SetMemoryBodyLimit(ShortReply::kMaxBytes);
    if (socket.Get(url.GetPathAndQuery().c_str())) return Failure(kConnectFailed);
    Reply reply;
    const Awaited awaited = AwaitReply(socket, &reply);
    if (awaited != Awaited::kDone) return WaitFailure(awaited, kBadInfoReply);
    const ShortReply pieces = reply.Short();
    const std::string refusal = pieces.Refusal();
    if (!refusal.empty()) return refusal;
    if (!pieces.hasSecond || pieces.status != "OK") return Failure(kBadInfoReply);
    *serverTime = std::strtol(pieces.second.c_str(), nullptr, 10);
    return std::string();
  }

  std::string Download() {
    // The server's copy is a save: it never takes the place of a script, a picture or
    // the program that a script named.
    if (HoldsOtherThanASave(file_)) return Failure(kNotASave);
    const CUrl url(Query("down"));
    CHttpSocket socket(url.GetHost().c_str(), url.GetPort());
    socket.SetAsync(true);
    // More than any save holds is no save file.
    socket.SetMemoryBodyLimit(static_cast<uint32_t>(CSaveData::kMaxFileSize));
    if (socket.Get(url.GetPathAndQuery().c_str())) return Failure(kConnectFailed);
    Reply reply;
    const Awaited awaited = AwaitReply(socket, &reply);
    if (awaited != Awaited::kDone) return WaitFailure(awaited, kDownloadNotASave);
    // The local file stays as it was unless the server really sent its copy.
    if (reply.length >= 2 && reply.body[0] == 'N' && reply.body[1] == 'G') {
      const std::string refusal = reply.Short().Refusal();
      return !refusal.empty() ? refusal : Failure(kCommunicationFailed);
    }
    if (socket.GetStatusCode() != 200 || reply.length == 0) return Failure(kCommunicationFailed);
    if (!IsSaveFileFor(file_, reinterpret_cast<const uint8_t*>(reply.body.get()), reply.length))
      return Failure(kDownloadNotASave);
    CReplacingFile local;
    if (local.Open(file_, namer_, WrittenContent::kSave) || local.Write(reply.body.get(), reply.length) ||
        local.Commit())
      return Failure(kCannotOpen);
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
    socket.SetMemoryBodyLimit(ShortReply::kMaxBytes);
    if (socket.Request(url.GetPathAndQuery().c_str(), reinterpret_cast<const char*>(form->data), form->size))
      return Failure(kConnectFailed);
    Reply reply;
    const Awaited awaited = AwaitReply(socket, &reply);
    if (awaited != Awaited::kDone) return WaitFailure(awaited, kBadUploadReply);
    const ShortReply pieces = reply.Short();
    const std::string refusal = pieces.Refusal();
    if (!refusal.empty()) return refusal;
    if (pieces.status == "OK") return std::string();
    return Failure(kBadUploadReply);
  }

  std::string file_;
  std::string server_;
  std::string appname_;
  std::string id_;
  std::string pass_;
  FileNamer namer_;
};

}  // namespace

std::string CSaveData::SyncSaveData(const std::string& file, const std::string& server,
                                    const std::string& appname, const std::string& id,
                                    const std::string& pass, FileNamer namer) {
  return CSaveTransfer(file, server, appname, id, pass, namer).Run();
}

}  // namespace velmora
