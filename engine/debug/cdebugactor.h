// The debug server's actor: answers a developer's tool from inside the running game,
// between two frames.
//
//   GET /var/NAME   the text value of the variable NAME, or "undefined"
//   GET /trace      the script position and the call stack, newest first, one
//                   "file(line): " line each
//   GET /anything   every variable, as {"name": "value", ...} in byte order of the
//                   names, with backslashes and line feeds escaped in the values
//   POST /lua/FUNC  runs the body as Lua, then calls the global function FUNC (a
//                   dotted name) with an empty table; answers the Lua error text, or
//                   nothing
//
// Every answer has the status "200". The path is taken as sent: nothing in it is
// decoded.
#pragma once

#include <string>

#include "classes/socket/chttpactor.h"

namespace velmora {

class CVelmora;

class CDebugActor : public CHttpActor {
 public:
  CDebugActor(platform::SocketHandle socket, const std::string& peer, CVelmora* engine);

 protected:
  void OnGet(const std::string& path) override;
  void OnPost(const std::string& path, const char* body, int32_t length) override;

 private:
  std::string Trace() const;
  std::string AllVariables() const;
  void Answer(const std::string& text);

  CVelmora* engine_;
};

}  // namespace velmora
