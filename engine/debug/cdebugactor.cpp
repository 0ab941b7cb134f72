#include "engine/debug/cdebugactor.h"

#include <map>
#include <vector>

#include "classes/string/mbstring.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  Split(path.empty() ? "" : path.c_str() + 1, segments, "/");
  return segments;
}

// The line of the block at the cursor's position; 0 past the end of its script or for
// a script that is not loaded.
int32_t LineAt(const CVelmora& engine, const CCaret& caret) {
  auto script = engine.scripts.find(caret.file);
  if (script == engine.scripts.end() || caret.index < 0 ||
      static_cast<size_t>(caret.index) >= script->second.size())
    return 0;
  return script->second[caret.index]->line;
}

}  // namespace

CDebugActor::CDebugActor(platform::SocketHandle socket, const std::string& peer, CVelmora* engine)
    : CHttpActor(socket, peer), engine_(engine) {}

void CDebugActor::OnGet(const std::string& path) {
  const std::vector<std::string> segments = Segments(path);
  if (segments[0] == "var") {
    CVariant* value = segments.size() > 1 ? engine_->variables->Find(segments[1]) : nullptr;
    Answer(value ? value->ToString() : "undefined");
  } else if (segments[0] == "trace") {
    Answer(Trace());
  } else {
    Answer(AllVariables());
  }
}

void CDebugActor::OnPost(const std::string& path, const char* body, int32_t length) {
  const std::vector<std::string> segments = Segments(path);
  std::string answer;
  if (segments[0] == "lua") {
    CLua& lua = *engine_->lua;
    if (lua.DoString(std::string(body, length))) {
      answer = lua.lastError;
    } else if (segments.size() > 1 && lua.CallFunction(segments[1])) {
      answer = lua.lastError;
    }
  }
  Answer(answer);
}

std::string CDebugActor::Trace() const {
  std::string text;
  auto addLine = [&](const CCaret& caret) {
    text += caret.file + "(" + std::to_string(LineAt(*engine_, caret)) + "): \n";
  };
  addLine(engine_->caret);
  for (auto caller = engine_->callStack.rbegin(); caller != engine_->callStack.rend(); ++caller)
    addLine(*caller);
  return text;
}

std::string CDebugActor::AllVariables() const {
  std::map<std::string, std::string> all;
  engine_->variables->GetAll(all);
  std::string text = "{";
  bool first = true;
  for (const auto& [name, value] : all) {
    if (!first) text += ",";
    first = false;
    text += "\n\t\"" + name + "\": \"" + ReplaceAll(ReplaceAll(value, "\\", "\\\\"), "\n", "\\n") + "\"";
  }
  text += "\n}\n";
  return text;
}

void CDebugActor::Answer(const std::string& text) {
  // Values are the game's text, shown as a page: a page that may not run scripts, so
  // that no value can act on the server from the user's browser.
  Respond("200", text.data(), static_cast<uint32_t>(text.size()), false,
          {{"Content-Security-Policy", "sandbox"}});
}

}  // namespace velmora
