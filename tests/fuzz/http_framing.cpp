#include "tests/fuzz/http_framing.h"

#include <map>

#include "classes/base/clong32.h"
#include "classes/socket/chttpsocket.h"

namespace velmora::fuzz {
namespace {

using Verdict = FramedReply::Verdict;

FramedReply Broken(const std::string& fault) {
  FramedReply reply;
  reply.fault = fault;
  return reply;
}

// Where the header block that starts at `start` ends (after its CR LF CR LF), or npos.
// The client looks for the four bytes with a counter that starts over at any byte out
// of turn, a CR too: "\r\r\n\r\n" does not end a block.
size_t HeaderBlockEnd(const std::string& stream, size_t start) {
  int counter = 4;
  for (size_t at = start; at < stream.size(); ++at) {
    const char c = stream[at];
    switch (counter) {
      case 4:
      case 2:
        counter = c == '\r' ? counter - 1 : 4;
        break;
      default:
        counter = c == '\n' ? counter - 1 : 4;
        break;
    }
    if (counter == 0) return at + 1;
  }
  return std::string::npos;
}

bool IsPlainText(const std::string& text) {
  for (unsigned char c : text)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The status line and the header lines of a block (ending in CR LF CR LF): the header
// names lower-cased, repeated names and continuation lines appended to the value. An
// empty text on success, else the fault.
std::string ReadHeaderBlock(const std::string& block, int32_t* status,
                            std::map<std::string, std::string>* headers) {
  const size_t lineEnd = block.find('\r');
  const size_t space = block.find(' ');
  *status = space < lineEnd ? static_cast<int32_t>(StrToULong32(block.c_str() + space + 1, nullptr, 10)) : 0;
  if (block[lineEnd + 1] != '\n') return "a status line without CR LF";
  size_t at = lineEnd + 2;
  // A name runs to the next ":", wherever it lies; none left ends the list.
  for (size_t colon; (colon = block.find(':', at)) != std::string::npos;) {
    const std::string name = Lowered(block.substr(at, colon - at));
    if (name.empty()) return "a header without a name";
    std::string& value = (*headers)[name];
    at = colon + 1;
    do {
      while (block[at] == ' ' || block[at] == '\t') ++at;
      const size_t end = block.find('\r', at);
      if (end == std::string::npos || block[end + 1] != '\n') return "a header line without CR LF";
      value += block.substr(at, end - at);
      at = end + 2;
    } while (block[at] == ' ' || block[at] == '\t');
  }
  return std::string();
}

// A line of the chunked framing that starts at `at`: its text without the CR LF, and
// where the next starts. False when it never ends or passes the client's bound.
bool ReadFramingLine(const std::string& stream, size_t at, std::string* line, size_t* next) {
  const size_t end = stream.find("\r\n", at);
  if (end == std::string::npos || end + 2 - at > CHttpSocket::kMaxChunkLineBytes) return false;
  line->assign(stream, at, end - at);
  *next = end + 2;
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One to eight hexadecimal digits, blanks, and an extension after ";" without CR or LF.
bool ReadChunkSizeLine(const std::string& line, uint64_t* size) {
  size_t digits = 0;
  while (digits < line.size() && IsHexDigit(line[digits])) ++digits;
  if (digits == 0 || digits > 8) return false;
  *size = std::stoull(line.substr(0, digits), nullptr, 16);
  size_t at = line.find_first_not_of(" \t", digits);
  if (at == std::string::npos) return true;
  return line[at] == ';' && line.find_first_of("\r\n", at) == std::string::npos;
}

FramedReply ReadChunks(const std::string& stream, size_t at, uint64_t bodyLimit, FramedReply whole) {
  std::string line;
  for (;;) {
    uint64_t size = 0;
    if (!ReadFramingLine(stream, at, &line, &at)) return Broken("a chunk-size line cut short or too long");
    if (!ReadChunkSizeLine(line, &size)) return Broken("a chunk-size line that is no size: " + line);
    if (whole.body.size() + size > bodyLimit) return Broken("chunks past the body's limit");
    if (size == 0) break;
    if (stream.size() - at < size + 2) return Broken("a chunk cut short");
    whole.body.append(stream, at, size);
    at += size;
    if (stream.compare(at, 2, "\r\n") != 0) return Broken("chunk data not followed by CR LF");
    at += 2;
  }
  size_t trailer = 0;
  do {
    const size_t start = at;
    if (!ReadFramingLine(stream, start, &line, &at)) return Broken("a trailer line cut short or too long");
    trailer += at - start;
    if (trailer > CHttpSocket::kMaxHeaderBytes) return Broken("a trailer past its bound");
  } while (!line.empty());
  whole.end = at;
  return whole;
}

}  // namespace

FramedReply ReadFramedReply(const std::string& stream, size_t start, uint64_t bodyLimit) {
  const size_t headerEnd = HeaderBlockEnd(stream, start);
  if (headerEnd == std::string::npos) return Broken("a header block cut short");
  if (headerEnd - start > CHttpSocket::kMaxHeaderBytes) return Broken("a header block past its bound");
  const std::string block = stream.substr(start, headerEnd - start);
  if (!IsPlainText(block)) {
    FramedReply unjudged;
    unjudged.verdict = Verdict::kUnjudged;
    return unjudged;
  }
  FramedReply whole;
  whole.verdict = Verdict::kWhole;
  std::map<std::string, std::string> headers;
  const std::string fault = ReadHeaderBlock(block, &whole.status, &headers);
  if (!fault.empty()) return Broken(fault);

  if (headers.count("content-length")) {
    const int32_t length = Atoi32(headers["content-length"]);
    if (length < 0) return Broken("a negative length");
    if (static_cast<uint64_t>(length) > bodyLimit) return Broken("a length past the body's limit");
    if (stream.size() - headerEnd < static_cast<size_t>(length)) return Broken("a body cut short");
    whole.body.assign(stream, headerEnd, static_cast<size_t>(length));
    whole.end = headerEnd + static_cast<size_t>(length);
    return whole;
  }
  if (headers.count("transfer-encoding")) {
    if (headers["transfer-encoding"] != "chunked") return Broken("a transfer coding other than chunked");
    return ReadChunks(stream, headerEnd, bodyLimit, whole);
  }
  if (whole.status != 204 && whole.status != 304) return Broken("no framing");
  whole.end = headerEnd;
  return whole;
}

}  // namespace velmora::fuzz
