// An actor that speaks HTTP/1.1: it parses requests that arrive in any number of
// pieces, several in one piece (pipelining) included, calls OnGet or OnPost for each
// complete one, and formats the responses.
//
// Requests are outside data, read within stated limits: a request line of at most
// kMaxRequestLine bytes, header lines of at most kMaxHeaderLine bytes, at most
// kMaxHeaderLines of them, and a body of at most kMaxBody bytes. A request past a
// limit, a malformed one (a method other than GET and POST, a CR without LF, a zero
// byte before the body, a POST without a usable "content-length") and one sent from a
// web page of another site is answered with an error status, after which the
// connection is closed; nothing more is read from it.
//
// The server listens on the loopback interface, which every web page the user opens
// can reach too: a request whose "host" is no name of this machine's loopback
// interface (a name of another site that points to it) or whose "origin" is another
// site's is refused, so that no page can drive the server through the user's browser.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "classes/socket/cactor.h"

namespace velmora {

class CHttpActor : public CActor {
 public:
  using Headers = std::map<std::string, std::string>;

  static constexpr size_t kMaxRequestLine = 8192;
  static constexpr size_t kMaxHeaderLine = 8192;
  static constexpr size_t kMaxHeaderLines = 100;
  static constexpr int32_t kMaxBody = 1024 * 1024;

  CHttpActor(platform::SocketHandle socket, const std::string& peer);

  // Parses the bytes; always false: the connection stays open after an answer.
  // Requests that follow while the answers queued pass kOutputLimit are held (a
  // pipelining peer that reads nothing would otherwise have every answer made at once).
  bool OnReceive(const char* data, int32_t length) override;
  bool ResumeInput() override;
  // True once the answer to a refused request has been sent.
  bool IsFinished() override;

  // Advances the request parser; true when the request was refused.
  bool Parse(const char* data, uint32_t length);

  // Formats a complete response and queues it: the status line, the date, the
  // connection ("Keep-Alive" or "close"), the content type and length, the extra
  // headers in map order, then the body.
  virtual void Respond(const char* status, const char* body, uint32_t length, bool keepAlive,
                       const Headers& extraHeaders);
  virtual void RespondSimple(const char* status, const char* body, uint32_t length, bool keepAlive);
  virtual void RespondOk(const char* body, uint32_t length);

 protected:
  // Called once per complete GET request with its target as sent.
  virtual void OnGet(const std::string& path) = 0;
  // Called once per complete POST request; the body ends with a 0 byte.
  virtual void OnPost(const std::string& path, const char* body, int32_t length) = 0;
  // The headers of the request being answered: names lower-cased, values without
  // their leading blanks.
  const Headers& GetHeaders() const { return headers_; }

 private:
  enum State { kNewRequest, kMethod, kPath, kVersion, kHeaders, kBody, kRefused };

  // Answers with an error status and closes the connection once it is sent.
  bool Refuse(const char* status);
  // Ends the header block: takes the headers from the stored lines, checks where the
  // request comes from and the length of a POST's body, and runs a GET. True when the
  // request was refused.
  bool EndHeaders();
  // Whether the request comes from a client of this machine rather than through a web
  // page of another site.
  bool IsLocalRequest() const;
  // Runs the complete request; true when it was refused.
  bool Dispatch();

  State state_ = kNewRequest;
  std::string held_;
  std::string method_;
  bool isPost_ = false;
  std::string path_;
  std::string version_;
  bool crSeen_ = false;
  std::string headerLine_;
  std::vector<std::string> headerLines_;
  Headers headers_;
  int32_t contentLength_ = -1;  // -1 until read
  std::string body_;
};

}  // namespace velmora
