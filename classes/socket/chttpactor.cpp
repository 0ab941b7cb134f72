/*
 * Turns a byte stream into HTTP requests with a state machine that moves byte by byte through
 * method, path, version, header lines and body, keeping partial state in members so a request may
 * arrive in any number of pieces. A blank line ends the headers: EndHeaders builds the header map,
 * checks the host and origin, then dispatches a GET or reads a POST's body. Dispatch returns the
 * state to kNewRequest, so one piece can carry several requests. When queued output reaches
 * kOutputLimit at a request boundary, the unread bytes wait in held_ until ResumeInput parses
 * them. Responses are formatted into one buffer and queued.
 */
#include "classes/socket/chttpactor.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "classes/string/mbstring.h"
#include "platform/localtime/local_time.h"
#include "platform/net/listening_sockets.h"

namespace velmora {
namespace {

// Longer than any method the actor knows.
constexpr size_t kMaxMethod = 16;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Returns the index of the first byte at or after `from` that is neither a space nor a tab, or
// text.size() if there is none; for example "  x" from 0 gives 2.
size_t SkipBlanks(const std::string& text, size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return from;
}

// A "content-length" value: its leading digits, as atoi reads them; -1 when it does
// not start with a digit, -2 when it passes `limit`.
int32_t ParseContentLength(const std::string& value, int32_t limit) {
  // For example, "12ab" gives 12, while "" and "x1" give -1.
  if (value.empty() || value[0] < '0' || value[0] > '9') return -1;
  int64_t length = 0;
  for (size_t i = 0; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    length = length * 10 + (value[i] - '0');
    // Checked after each digit so that a long run of digits stops at once and cannot overflow:
    // with a limit of 1048576, "1048577" gives -2.
    if (length > limit) return -2;
  }
  return static_cast<int32_t>(length);
}

}  // namespace

CHttpActor::CHttpActor(platform::SocketHandle socket, const std::string& peer) : CActor(socket, peer) {}

bool CHttpActor::OnReceive(const char* data, int32_t length) {
  // Bytes are appended behind held ones to keep their order; ResumeInput then decides whether the
  // output has drained enough to parse them.
  if (held_.empty()) {
    Parse(data, static_cast<uint32_t>(length));
    return false;
  }
  held_.append(data, static_cast<size_t>(length));
  return ResumeInput();
}

bool CHttpActor::ResumeInput() {
  // While the queued output is still at or over the limit, the bytes stay held.
  if (held_.empty() || GetQueuedSize() >= kOutputLimit) return false;
  std::string bytes;
  // held_ is emptied before Parse, so Parse can hold a new remainder in it without touching the
  // buffer it is reading.
  bytes.swap(held_);
  Parse(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return false;
}

bool CHttpActor::IsFinished() {
  // A refused connection counts as finished only once its error answer has left the queue.
  return state_ == kRefused && !HasOutput();
}

bool CHttpActor::Parse(const char* data, uint32_t length) {
  uint32_t position = 0;
  for (;;) {
    if (state_ == kRefused) return true;
    if (state_ == kBody) {
      // Takes only what the body still lacks, so that later bytes go to the next pipelined
      // request: with a length of 10, 4 bytes stored and 20 in hand, 6 are taken.
      const size_t take = std::min<size_t>(contentLength_ - body_.size(), length - position);
      body_.append(data + position, take);
      position += static_cast<uint32_t>(take);
      if (body_.size() < static_cast<size_t>(contentLength_)) return false;
      // Dispatch sets kNewRequest, so the loop goes on with any bytes that follow.
      if (Dispatch()) return true;
      continue;
    }
    // This check follows the body step, so a POST with a Content-Length of 0 is dispatched even
    // when no bytes remain.
    if (position >= length) return false;
    // Input is held only between requests and before the reset below, so held bytes are parsed
    // again from a fresh request.
    if (state_ == kNewRequest && GetQueuedSize() >= kOutputLimit) {
      held_.assign(data + position, length - position);
      return false;
    }
    if (state_ == kNewRequest) {
      method_.clear();
      isPost_ = false;
      path_.clear();
      version_.clear();
      crSeen_ = false;
      headerLine_.clear();
      headerLines_.clear();
      headers_.clear();
      contentLength_ = -1;
      body_.clear();
      state_ = kMethod;
    }
    const char byte = data[position++];
    if (byte == 0) return Refuse("400 Bad Request");
    if (state_ == kMethod) {
      if (byte != ' ') {
        method_ += byte;
        // A method of more than 16 bytes is refused before its space arrives.
        if (method_.size() > kMaxMethod) return Refuse("501 Not Implemented");
        continue;
      }
      // Methods are matched without regard to case: "get" is taken as GET.
      method_ = ToUpper(method_);
      if (method_ != "GET" && method_ != "POST") return Refuse("501 Not Implemented");
      isPost_ = method_ == "POST";
      state_ = kPath;
      continue;
    }
    if (crSeen_) {
      // A CR must be followed directly by LF.
      if (byte != '\n') return Refuse("400 Bad Request");
      crSeen_ = false;
      // The CR LF that ends the request line moves on to the headers; the version text is not
      // checked.
      if (state_ == kVersion) {
        state_ = kHeaders;
        continue;
      }
      if (!headerLine_.empty()) {
        if (headerLine_[0] == ' ' || headerLine_[0] == '\t') {
          // A continuation of the line before it.
          if (headerLines_.empty()) return Refuse("400 Bad Request");
          // The continuation is joined without its leading blanks and with no space between: "X:
          // a" followed by " b" gives "X: ab".
          headerLines_.back() += headerLine_.substr(SkipBlanks(headerLine_, 0));
          if (headerLines_.back().size() > kMaxHeaderLine)
            return Refuse("431 Request Header Fields Too Large");
        } else {
          // Checked before the push, so no more than kMaxHeaderLines lines are ever stored.
          if (headerLines_.size() == kMaxHeaderLines) return Refuse("431 Request Header Fields Too Large");
          headerLines_.push_back(headerLine_);
        }
        headerLine_.clear();
        continue;
      }
      // An empty line ends the header block.
      if (EndHeaders()) return true;
      continue;
    }
    if (state_ == kPath) {
      if (byte == ' ')
        state_ = kVersion;
      else
        path_ += byte;
    } else if (byte == '\r') {
      crSeen_ = true;
    } else if (state_ == kVersion) {
      version_ += byte;
    } else {
      headerLine_ += byte;
      if (headerLine_.size() > kMaxHeaderLine) return Refuse("431 Request Header Fields Too Large");
    }
    // The request line counts its two spaces.
    if (method_.size() + path_.size() + version_.size() + 2 > kMaxRequestLine)
      return Refuse("414 URI Too Long");
  }
}

bool CHttpActor::EndHeaders() {
  for (const std::string& line : headerLines_) {
    const size_t colon = line.find(':');
    // A line without a colon becomes a name with an empty value; when a name repeats, its last
    // value wins.
    const std::string name = ToLower(line.substr(0, colon));
    headers_[name] = colon == std::string::npos ? std::string() : line.substr(SkipBlanks(line, colon + 1));
  }
  // This check comes before the method's own checks, so it covers both GET and POST.
  if (!IsLocalRequest()) return Refuse("403 Forbidden");
  if (!isPost_) return Dispatch();
  auto found = headers_.find("content-length");
  if (found == headers_.end()) return Refuse("411 Length Required");
  contentLength_ = ParseContentLength(found->second, kMaxBody);
  if (contentLength_ == -1) return Refuse("400 Bad Request");
  if (contentLength_ == -2) return Refuse("413 Payload Too Large");
  state_ = kBody;
  return false;
}

bool CHttpActor::IsLocalRequest() const {
  auto host = headers_.find("host");
  if (host != headers_.end()) {
    // The port after the last colon is dropped: "localhost:8080" is compared as "localhost". A
    // request with no host header passes this check.
    const std::string name = ToLower(host->second.substr(0, host->second.rfind(':')));
    if (name != "127.0.0.1" && name != "localhost") return false;
  }
  auto origin = headers_.find("origin");
  if (origin != headers_.end()) {
    const std::string port = std::to_string(platform::GetSocketLocalPort(GetSocket()));
    const std::string value = ToLower(origin->second);
    if (value != "http://127.0.0.1:" + port && value != "http://localhost:" + port) return false;
  }
  return true;
}

bool CHttpActor::Dispatch() {
  // A handler may answer at once; the next request starts afresh.
  state_ = kNewRequest;
  MarkProgress();
  if (isPost_) {
    // body_.c_str() supplies the 0 byte that OnPost promises after the body.
    OnPost(path_, body_.c_str(), static_cast<int32_t>(body_.size()));
  } else {
    OnGet(path_);
  }
  return false;
}

bool CHttpActor::Refuse(const char* status) {
  state_ = kRefused;
  // The status text doubles as the body, and keepAlive is false.
  RespondSimple(status, status, static_cast<uint32_t>(std::strlen(status)), false);
  return true;
}

void CHttpActor::Respond(const char* status, const char* body, uint32_t length, bool keepAlive,
                         const Headers& extraHeaders) {
  std::string extra;
  for (const auto& [name, value] : extraHeaders) extra += name + ": " + value + "\r\n";
  const std::time_t now = static_cast<std::time_t>(platform::CalendarNow());
  std::tm utc{};
  // If gmtime fails, the zeroed tm stays and the weekday and month lookups still index inside the
  // tables.
  if (const std::tm* broken = std::gmtime(&now)) utc = *broken;
  // The fixed text, the date and the length fit within 1024 bytes; the status and the extra
  // headers add their own sizes.
  const size_t capacity = std::strlen(status) + extra.size() + 1024;
  std::unique_ptr<char[]> head(new char[capacity]);
  const int written =
      std::snprintf(head.get(), capacity,
                    "HTTP/1.1 %s\r\nDate: %s, %02d %s %d %d:%02d:%02d GMT\r\nConnection: %s\r\nContent-Type: "
                    "text/html\r\nContent-Length: %lu\r\n%s\r\n",
                    status, kWeekdays[utc.tm_wday % 7], utc.tm_mday, kMonths[utc.tm_mon % 12],
                    utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec,
                    keepAlive ? "Keep-Alive" : "close", static_cast<unsigned long>(length), extra.c_str());
  // snprintf reports the length it would have written, so the value is clamped to what the buffer
  // holds before it is copied.
  const uint32_t headLength = static_cast<uint32_t>(std::min<size_t>(written, capacity - 1));
  std::unique_ptr<char[]> response(new char[headLength + length]);
  std::memcpy(response.get(), head.get(), headLength);
  if (length > 0) std::memcpy(response.get() + headLength, body, length);
  // Head and body go out as one buffer, and Queue takes ownership of it.
  Queue(std::move(response), headLength + length);
}

void CHttpActor::RespondSimple(const char* status, const char* body, uint32_t length, bool keepAlive) {
  Respond(status, body, length, keepAlive, Headers());
}

void CHttpActor::RespondOk(const char* body, uint32_t length) {
  RespondSimple("200 OK", body, length, true);
}

}  // namespace velmora
