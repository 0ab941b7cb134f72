// The httpget and httppost tags' requests: one at a time, started by the tag and then
// polled once per frame while the engine waits in its HTTP state. When the request
// ends, the result code and the body (or an error text) go into the variables the tag
// names, and the script goes on through the tag's own jump parameters.
//
// Result codes: the HTTP status of a complete response; -1 when the request could not
// start (an unknown host, no socket, a connect that failed at once), -2 when sending
// failed and -3 when receiving or parsing failed, each with its message followed by
// "(position,code)" of the socket's failure.
//
// Setting s.http.cancel to a value other than 0 ends the wait and drops the request:
// its connection closes, an unfinished download is deleted, and nothing is written.
// A download file must lie inside the game folder or the save folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/cscriptblock.h"

namespace velmora {

class CHttpSocket;
class CVelmora;

class CVelmoraHttp {
 public:
  explicit CVelmoraHttp(CVelmora* engine);
  virtual ~CVelmoraHttp();
  CVelmoraHttp(const CVelmoraHttp&) = delete;
  CVelmoraHttp& operator=(const CVelmoraHttp&) = delete;

  // Starts the tag's request; true only when a request is still running (nothing else
  // happens then).
  bool Request(const CScriptBlock& block);
  // One poll; true when the engine may leave the HTTP wait.
  bool Update();
  // Writes the result variables and runs the tag's jump; the result of the jump.
  bool Finish(int32_t code, const char* text);
  bool Finish(int32_t code, const char* text, size_t length);
  bool IsRunning() const { return socket_ != nullptr; }

 private:
  bool StartGet(const std::string& target, const std::map<std::string, std::string>& headers);
  bool StartPost(const std::string& target, std::map<std::string, std::string>& headers);
  // Finishes with a failure code and drops the socket.
  void Fail(int32_t code, const char* utf8Message);

  CVelmora* engine_;
  std::shared_ptr<CHttpSocket> socket_;
  CScriptBlock block_;
};

}  // namespace velmora
