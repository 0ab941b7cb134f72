#include "classes/socket/chttpsocket.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "classes/base/clong32.h"
#include "classes/file/writtenfiles.h"
#include "classes/socket/curl.h"
#include "classes/string/mbstring.h"
#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

bool IsRedirectStatus(int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307;
}

}  // namespace

CHttpSocket::CHttpSocket(const char* host, uint16_t port) : CClientSocket(host, port == 0 ? 80 : port) {}

CHttpSocket::~CHttpSocket() {
  Reset(false);
}

bool CHttpSocket::Request(const char* path, const char* body, uint32_t length) {
  redirects_ = 0;
  return SendRequest(path, body, length);
}

bool CHttpSocket::SendRequest(const char* path, const char* body, uint32_t length) {
  std::string target = path ? path : "";
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  // A line break would end the request line or a header early and let the rest of
  // the text (perhaps from an earlier reply) speak as headers of its own.
  bool unsafe = HasLineBreak(target);
  for (const auto& [name, value] : headers_) unsafe = unsafe || HasLineBreak(name) || HasLineBreak(value);
  if (unsafe) {
    RecordError(110, 0);
    return true;
  }

  std::string text = (body ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host_ +
                     "\r\nUser-Agent: " + userAgent_ +
                     "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
  if (body) text += "Content-Length: " + std::to_string(length) + "\r\n";
  for (const auto& [name, value] : headers_) text += name + ": " + value + "\r\n";
  text += "\r\n";
  const size_t size = text.size() + (body ? length : 0);
  char* buffer = new char[size];
  std::memcpy(buffer, text.data(), text.size());
  if (body && length) std::memcpy(buffer + text.size(), body, length);
  if (Send(buffer, static_cast<uint32_t>(size))) return true;
  lastRequestWasPost_ = body != nullptr;
  return false;
}

bool CHttpSocket::ParseFailure(int32_t position) {
  RecordError(position, 0);
  Reset(false);
  return true;
}

void CHttpSocket::Consume(uint32_t count) {
  current_ += count;
  currentCount_ -= count;
}

bool CHttpSocket::Receive(char** data, int* length) {
  delivered_ = false;
  if (state_ == kIdle) {
    Reset(false);
    state_ = kHeaders;
  }
  // A redirect's request may still be going out.
  if (GetSendingSize() != 0) {
    if (Flush()) {
      Reset(false);
      return true;
    }
    return false;
  }
  // Reads stay in the socket's read buffer: a read happens only once the bytes of the
  // one before are used up (the body is copied out or written as it arrives).
  char* view = nullptr;
  int got = 0;
  if (needData_) {
    if (ReceiveInPlace(&view, &got)) {
      Reset(false);
      return true;
    }
    if (GetConnectState() != 0 && !view) return false;
  }
  return Advance(view, static_cast<uint32_t>(got), needData_ && GetConnectState() == 0, data, length);
}

bool CHttpSocket::ReceiveBytes(char* bytes, uint32_t count, bool closed, char** data, int* length) {
  delivered_ = false;
  if (state_ == kIdle) {
    Reset(false);
    state_ = kHeaders;
  }
  if (!needData_ || !bytes) {
    delete[] bytes;
    return Advance(nullptr, 0, closed, data, length);
  }
  fedBytes_.reset(bytes);
  return Advance(bytes, count, false, data, length);
}

bool CHttpSocket::Advance(const char* bytes, uint32_t count, bool closed, char** data, int* length) {
  if (needData_) {
    // A close ends no reply early: a body shorter than its length or without its
    // last chunk is a truncated one.
    if (closed) {
      return ParseFailure(160);
    } else if (!bytes) {
      return false;
    } else {
      current_ = bytes;
      currentCount_ = count;
      needData_ = false;
    }
  }

  if (state_ == kHeaders) {
    bool failed = false;
    if (!ReadHeaders(&failed)) return failed;
  }
  if (state_ == kSizedBody && ReadSizedBody()) return true;
  if (state_ == kChunkedBody) {
    bool failed = false;
    if (!ReadChunkedBody(&failed)) return failed;
  }
  if (state_ == kComplete) return Deliver(data, length);
  return false;
}

bool CHttpSocket::ReadHeaders(bool* failed) {
  if (headerText_.empty()) terminatorCounter_ = 4;
  uint32_t used = 0;
  while (used < currentCount_ && terminatorCounter_ != 0) {
    const char c = current_[used++];
    headerText_ += c;
    switch (terminatorCounter_) {
      case 4:
        terminatorCounter_ = c == '\r' ? 3 : 4;
        break;
      case 3:
        terminatorCounter_ = c == '\n' ? 2 : 4;
        break;
      case 2:
        terminatorCounter_ = c == '\r' ? 1 : 4;
        break;
      case 1:
        terminatorCounter_ = c == '\n' ? 0 : 4;
        break;
    }
    if (headerText_.size() > kMaxHeaderBytes) {
      *failed = ParseFailure(246);
      return false;
    }
  }
  Consume(used);
  if (terminatorCounter_ != 0) {
    needData_ = true;
    return false;
  }
  needData_ = currentCount_ == 0;

  if (ParseHeaderText()) {
    *failed = true;
    return false;
  }
  const int redirect = FollowRedirect();
  if (redirect != 0) {
    *failed = redirect < 0;
    return false;
  }
  if (ChooseBodyKind()) {
    *failed = true;
    return false;
  }
  return currentCount_ != 0 || state_ == kComplete;
}

bool CHttpSocket::ParseHeaderText() {
  const char* text = headerText_.c_str();
  const char* lineEnd = FindChar(text, '\r', CHARSET_SHIFT_JIS, nullptr);
  const char* space = FindChar(text, ' ', CHARSET_SHIFT_JIS, nullptr);
  // A status line without a space has no status number.
  statusCode_ = space < lineEnd ? static_cast<int32_t>(StrToULong32(space + 1, nullptr, 10)) : 0;
  if (*lineEnd != '\r' || lineEnd[1] != '\n') return ParseFailure(231);

  const char* p = lineEnd + 2;
  auto skipBlanks = [&p] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  for (;;) {
    std::string name;
    const char* colon = FindChar(p, ':', CHARSET_SHIFT_JIS, &name);
    if (*colon != ':') break;
    name = ToLower(name);
    if (name.empty()) return ParseFailure(251);
    p = colon + 1;
    std::string& value = responseHeaders_[name];
    do {
      skipBlanks();
      std::string piece;
      const char* end = FindChar(p, '\r', CHARSET_SHIFT_JIS, &piece);
      if (*end != '\r' || end[1] != '\n') return ParseFailure(265);
      value += piece;
      p = end + 2;
    } while (*p == ' ' || *p == '\t');  // a continuation line
  }
  return false;
}

int CHttpSocket::FollowRedirect() {
  if (lastRequestWasPost_ || !IsRedirectStatus(statusCode_)) return 0;
  auto location = responseHeaders_.find("location");
  if (location == responseHeaders_.end()) return 0;
  if (++redirects_ > kMaxRedirects) {
    ParseFailure(300);
    return -1;
  }
  const CUrl url(location->second);
  Reset(false);
  Close();
  // A location without a host (such as "/elsewhere") stays on this host and port.
  if (!url.GetHost().empty()) {
    host_ = url.GetHost();
    port_ = url.GetPort() != 0 ? url.GetPort() : 80;
  }
  // No waiting here for the new request to go out: the next calls flush it.
  return SendRequest(url.GetPathAndQuery().c_str(), nullptr, 0) ? -1 : 1;
}

bool CHttpSocket::ChooseBodyKind() {
  auto length = responseHeaders_.find("content-length");
  if (length != responseHeaders_.end()) {
    contentLength_ = Atoi32(length->second);
    if (contentLength_ < 0) return ParseFailure(333);
    if (!BodyFits(static_cast<uint64_t>(contentLength_))) return ParseFailure(kBodyOverLimit);
    state_ = contentLength_ != 0 ? kSizedBody : kComplete;
    return false;
  }
  auto coding = responseHeaders_.find("transfer-encoding");
  if (coding != responseHeaders_.end()) {
    if (coding->second != "chunked") return ParseFailure(319);
    state_ = kChunkedBody;
    return false;
  }
  // No Content and Not Modified never carry a body.
  if (statusCode_ == 204 || statusCode_ == 304) {
    state_ = kComplete;
    return false;
  }
  return ParseFailure(328);
}

bool CHttpSocket::ReadSizedBody() {
  if (currentCount_ == 0) {
    needData_ = true;
    return false;
  }
  bodyReceived_ += currentCount_;
  if (bodyReceived_ > contentLength_) {
    const uint32_t take = currentCount_ - static_cast<uint32_t>(bodyReceived_ - contentLength_);
    if (WriteBody(current_, take)) return ParseFailure(349);
    Consume(take);
    needData_ = false;
  } else {
    if (WriteBody(current_, currentCount_)) return ParseFailure(364);
    Consume(currentCount_);
    needData_ = true;
  }
  if (bodyReceived_ >= contentLength_) state_ = kComplete;
  return false;
}

bool CHttpSocket::Deliver(char** data, int* length) {
  if (downloadFileName_.empty()) {
    if (!GrowBody(1)) return ParseFailure(364);
    body_[bodyBytes_] = '\0';
    if (length) *length = static_cast<int>(bodyBytes_);
    if (data) *data = body_.release();
    body_.reset();
    bodyCapacity_ = 0;
  } else {
    // An empty body is a download too: its file is made (or emptied) as any other's.
    if (!downloadFile_ && OpenDownloadFile()) return ParseFailure(500);
    // On the disk before the record takes its identity.
    if (platform::FlushFileToDisk(downloadFile_)) return ParseFailure(364);
    const long size = std::ftell(downloadFile_);
    std::fclose(downloadFile_);
    downloadFile_ = nullptr;
    CWrittenFiles::Instance().EndWrite(downloadNative_);
    downloadFileName_.clear();
    if (length) *length = static_cast<int>(size);
  }
  Reset(true);
  delivered_ = true;
  return false;
}

void CHttpSocket::Reset(bool keep) {
  if (downloadFile_) {
    // An unfinished download leaves no file behind.
    std::fclose(downloadFile_);
    downloadFile_ = nullptr;
    platform::RemoveNativeFile(downloadNative_);
    platform::ForgetFolderListings();
    CWrittenFiles::Instance().Removed(downloadNative_);
  }
  state_ = keep ? kHeaders : kIdle;
  headerText_.clear();
  responseHeaders_.clear();
  contentLength_ = 0;
  bodyReceived_ = 0;
  chunkRemaining_ = 0;
  chunkPart_ = ChunkPart::kSizeLine;
  chunkLine_.clear();
  chunkEndSeen_ = 0;
  trailerBytes_ = 0;
  body_.reset();
  bodyCapacity_ = 0;
  bodyBytes_ = 0;
  if (!keep) {
    needData_ = true;
    current_ = nullptr;
    currentCount_ = 0;
  }
}

bool CHttpSocket::BodyFits(uint64_t bytes) const {
  return bytes <= (downloadFileName_.empty() ? memoryBodyLimit_ : kMaxBodyBytes);
}

bool CHttpSocket::WriteBody(const char* data, uint32_t size) {
  if (!BodyFits(bodyBytes_ + size)) return true;
  if (downloadFileName_.empty()) {
    if (!GrowBody(size + 1)) return true;
    std::memcpy(body_.get() + bodyBytes_, data, size);
  } else {
    if (!downloadFile_ && OpenDownloadFile()) return true;
    if (std::fwrite(data, 1, size, downloadFile_) != size) return true;
  }
  bodyBytes_ += size;
  return false;
}

bool CHttpSocket::OpenDownloadFile() {
  if (JudgeFileWrite(downloadFileName_, downloadNamer_) != FileWriteRefusal::kNone) return true;
  // Resolved once, where the name is taken now: the file is removed or recorded by it.
  downloadNative_ = platform::ToAbsoluteNativePath(downloadFileName_);
  CWrittenFiles& record = CWrittenFiles::Instance();
  const bool wasRecorded = record.IsRecorded(downloadNative_);
  // Entered before its first byte: a download that a crash cuts short stays out of code.
  if (record.BeginWrite(downloadNative_) && downloadNamer_ != FileNamer::kEngine) {
    record.WriteUndone(downloadNative_, wasRecorded);
    return true;
  }
  downloadFile_ = platform::ReplaceWithNewFile(downloadFileName_);
  if (!downloadFile_) record.WriteUndone(downloadNative_, wasRecorded);
  return !downloadFile_;
}

bool CHttpSocket::GrowBody(uint64_t more) {
  const uint64_t needed = bodyBytes_ + more;
  if (needed <= bodyCapacity_) return true;
  // The announced length (and the NUL after the body) sizes the first block, up to a
  // bound: the peer's word is trusted only as far as the bytes that really arrive.
  uint64_t capacity = bodyCapacity_ * 2;
  if (bodyCapacity_ == 0) {
    capacity = state_ == kSizedBody
                   ? std::min<uint64_t>(static_cast<uint64_t>(contentLength_), kFirstBodyBlock) + 1
                   : 64u << 10;
  }
  // No block is larger than the longest body that may come and its NUL: a body at the
  // limit is never copied into a block twice its size.
  capacity = std::min<uint64_t>(std::max(capacity, needed), uint64_t{memoryBodyLimit_} + 1);
  if (capacity < needed) return false;
  std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
  if (!grown) return false;
  if (bodyBytes_ != 0) std::memcpy(grown.get(), body_.get(), bodyBytes_);
  body_ = std::move(grown);
  bodyCapacity_ = capacity;
  return true;
}

bool CHttpSocket::RequestAndWait(const char* path, const char* body, uint32_t length, char** data,
                                 int* dataLength) {
  if (Request(path, body, length)) return true;
  while (GetSendingSize() != 0) {
    SleepMilliseconds(1);
    if (Flush()) return true;
  }
  for (;;) {
    char* received = nullptr;
    int size = 0;
    if (Receive(&received, &size)) {
      delete[] received;
      return true;
    }
    if (Delivered()) {
      if (data)
        *data = received;
      else
        delete[] received;
      if (dataLength) *dataLength = size;
      return false;
    }
    // A blocking socket waits in its reads; the steps over bytes in hand need no wait.
    if (IsAsync() && WantsBytes()) SleepMilliseconds(1);
  }
}

}  // namespace velmora
