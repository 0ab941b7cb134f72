// An HTTP/1.1 client over the polled TCP client: GET and POST requests written into the
// send queue in one buffer, and a response parser that advances a little with each
// call, so that a request can be polled once per frame.
//
// Redirects of GET requests (301, 302, 303, 307) are followed, at most kMaxRedirects
// per request; a location without a host stays on the same host and port. Bodies are
// delimited by Content-Length or sent chunked; 204 and 304 answers have none. The body
// is collected in memory or written into a download file as it arrives (an unfinished
// download leaves no file behind; an empty body makes an empty file).
//
// Replies are outside data: the header block, a chunk-size line, the trailer and the
// body are bounded, and every length is checked against the bytes in hand before it is
// used. A download file is made anew (never written through a link or into the file of
// another name) and only where the file layer lets its namer write (filewrites.h); the
// record of what writers made has it before its first byte (writtenfiles.h). The chunked framing is
// read strictly, so that a reply cut or garbled on its way never passes for a shorter one: a chunk-size line
// is one to eight hexadecimal digits, optional spaces or tabs and an extension after ";", ended by CR LF;
// each chunk's data is followed by CR LF; the trailer lines after the last chunk are skipped up to the empty
// line that ends the reply.
//
// Error positions (code 0), beside those of CClientSocket:
//   110 the request target or a header holds a line break (nothing is sent)
//   160 the peer closed the connection before the reply was complete: before the
//       body's length had arrived, or before the empty line after its last chunk (a
//       download leaves no file)
//   231 the status line does not end with CR LF
//   246 the header block, or the trailer after the last chunk, is larger than
//       kMaxHeaderBytes
//   251 a header line with an empty name
//   265 a header line that does not end with CR LF
//   300 more than kMaxRedirects redirects
//   319 a transfer coding other than "chunked"
//   328 neither Content-Length nor Transfer-Encoding (and a status that has a body)
//   333 a negative Content-Length
//   337 a body headed for memory longer than the memory limit (by its Content-Length
//       or by the size of a chunk, before its bytes arrive)
//   349 writing the last piece of a body of known length failed
//   364 writing a piece of a body of known length failed
//   430 a chunk-size or trailer line longer than kMaxChunkLineBytes
//   432 a chunk-size line that is not a size as above (no digits, more than eight,
//       or any other character)
//   442 writing chunk data that runs to the end of the received data failed
//   456 writing chunk data that ends within the received data failed
//   458 chunk data not followed by CR LF
//   500 download mode: the file of an empty body could not be made
// Writing fails for a download file that cannot be written and for a body that would
// exceed kMaxBodyBytes (or, in memory, the memory limit).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/file/filewrites.h"
#include "classes/socket/cclientsocket.h"

namespace velmora {

class CHttpSocket : public CClientSocket {
 public:
  static constexpr int32_t kMaxRedirects = 10;
  static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;
  static constexpr uint32_t kMaxChunkLineBytes = 4 * 1024;
  // The length of a body must fit the int that reports it.
  static constexpr uint32_t kMaxBodyBytes = 0x7FFFFFFEu;
  // The most that an announced length reserves before its bytes arrive.
  static constexpr uint32_t kFirstBodyBlock = 64u << 20;

  // Port 0 means 80.
  CHttpSocket(const char* host, uint16_t port);
  ~CHttpSocket() override;

  // Extra header lines sent with every request, in the map's order.
  void SetHeaders(const std::map<std::string, std::string>& headers) { headers_ = headers; }
  static constexpr int32_t kBodyOverLimit = 337;

  // Where the next response's body goes, and who chose that name; empty: memory.
  void SetDownloadFile(const std::string& path, FileNamer namer = FileNamer::kEngine) {
    downloadFileName_ = path;
    downloadNamer_ = namer;
  }
  // The longest body taken into memory (a download is not limited this way).
  void SetMemoryBodyLimit(uint32_t bytes) {
    memoryBodyLimit_ = bytes < kMaxBodyBytes ? bytes : kMaxBodyBytes;
  }
  int32_t GetStatusCode() const { return statusCode_; }

  // Queues the request and flushes: a GET without a body, else a POST of `length`
  // bytes. True on failure.
  bool Request(const char* path, const char* body, uint32_t length);
  bool Get(const char* path) { return Request(path, nullptr, 0); }

  // One step of the response parser. Completion shows in the outputs (set them to null
  // and 0 before each call): in memory mode *data becomes the body (new[], NUL-
  // terminated, the caller frees it with delete[]) and *length its size; in download
  // mode *length becomes the file's size, which is 0 for an empty body: Delivered()
  // tells. True on failure.
  bool Receive(char** data, int* length);
  // The same step over bytes that arrived by other means than this socket's own
  // reads (recorded responses): `bytes` (new[], taken over), or `closed` for a peer
  // that has closed. Both count only while WantsBytes(); otherwise the step works on
  // the bytes in hand.
  bool ReceiveBytes(char* bytes, uint32_t count, bool closed, char** data, int* length);
  bool WantsBytes() const { return needData_; }
  // Whether the last Receive or ReceiveBytes completed a response.
  bool Delivered() const { return delivered_; }
  // Ends the current response; with keep, bytes of a following response stay.
  void Reset(bool keep);
  // Stores one piece of the body: appended in memory, or written to the download file.
  // A derived socket may keep the body elsewhere; its replies then complete as in
  // memory mode, with an empty body.
  virtual bool WriteBody(const char* data, uint32_t size);

  // Sends a request and waits until its response is complete or a call fails: in the
  // reads of a blocking socket, or in 1 ms sleeps between polls of an asynchronous one.
  bool RequestAndWait(const char* path, const char* body, uint32_t length, char** data, int* dataLength);
  bool RequestAndWait(const char* path, char** data) {
    return RequestAndWait(path, nullptr, 0, data, nullptr);
  }
  bool RequestAndWait(const char* path, char** data, int* dataLength) {
    return RequestAndWait(path, nullptr, 0, data, dataLength);
  }
  bool RequestAndWait(const char* path, const char* body, uint32_t length, char** data) {
    return RequestAndWait(path, body, length, data, nullptr);
  }

 private:
  enum State { kIdle = 0, kHeaders = 1, kSizedBody = 2, kChunkedBody = 3, kComplete = 4 };
  // Where a chunked body stands: awaiting a chunk-size line, inside a chunk's data, at
  // the CR LF after it, or in the trailer after the last chunk.
  enum class ChunkPart { kSizeLine, kData, kDataEnd, kTrailer };

  bool SendRequest(const char* path, const char* body, uint32_t length);
  // The parser's step over new bytes (when it wants them) or the ones in hand.
  bool Advance(const char* bytes, uint32_t count, bool closed, char** data, int* length);
  bool ParseFailure(int32_t position);
  // Steps of Receive. ReadHeaders and ReadChunkedBody return true when the call goes
  // on with the next step (`failed` tells a failure when they do not); the others
  // return true on failure.
  bool ReadHeaders(bool* failed);
  bool ParseHeaderText();
  // 1 the redirect was issued, 0 no redirect, -1 failed.
  int FollowRedirect();
  bool ChooseBodyKind();
  bool ReadSizedBody();
  bool ReadChunkedBody(bool* failed);
  // Steps of ReadChunkedBody, each true on failure.
  bool ReadChunkData();
  bool ReadChunkDataEnd();
  // Takes the bytes of a chunk-size or trailer line into chunkLine_; true once the line
  // is whole (then without its CR LF). Sets `failed` for a line past its bound.
  bool TakeChunkLine(bool* failed);
  // Takes trailer lines up to the empty one; true once it has come.
  bool ReadTrailer(bool* failed);
  bool Deliver(char** data, int* length);
  bool OpenDownloadFile();
  // Makes room for `more` bytes after the body; false when the bound or the memory
  // does not allow it.
  bool GrowBody(uint64_t more);
  // Whether a body of `bytes` in all fits where it goes.
  bool BodyFits(uint64_t bytes) const;
  void Consume(uint32_t count);

  std::map<std::string, std::string> headers_;
  std::string userAgent_ = "CHttpSocket/1.0 (Windows) Velmora Framework";
  bool lastRequestWasPost_ = false;
  int32_t state_ = kIdle;
  bool needData_ = true;
  // The bytes not used yet of the last read (in the socket's read buffer, or handed in
  // through ReceiveBytes).
  const char* current_ = nullptr;
  uint32_t currentCount_ = 0;
  std::unique_ptr<char[]> fedBytes_;
  std::string headerText_;
  int32_t terminatorCounter_ = 0;
  int32_t statusCode_ = 0;
  std::map<std::string, std::string> responseHeaders_;
  int32_t contentLength_ = 0;
  int64_t bodyReceived_ = 0;
  uint32_t chunkRemaining_ = 0;
  ChunkPart chunkPart_ = ChunkPart::kSizeLine;
  // The chunk-size or trailer line as received so far.
  std::string chunkLine_;
  // Bytes of the CR LF after a chunk's data already seen.
  uint32_t chunkEndSeen_ = 0;
  uint32_t trailerBytes_ = 0;
  std::string downloadFileName_;
  // The download file as a Linux path, resolved when it was made.
  std::string downloadNative_;
  FileNamer downloadNamer_ = FileNamer::kEngine;
  uint32_t memoryBodyLimit_ = kMaxBodyBytes;
  // The body in memory mode, copied in as it arrives.
  std::unique_ptr<char[]> body_;
  uint64_t bodyCapacity_ = 0;
  uint64_t bodyBytes_ = 0;
  FILE* downloadFile_ = nullptr;
  int32_t redirects_ = 0;
  bool delivered_ = false;
};

}  // namespace velmora
