#include "engine/lua/luacodeloaders.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "platform/library/native_library.h"

// The functions Lua calls keep only plain values in their frames whenever they may
// raise a Lua error, which unwinds by longjmp and runs no destructor: the work with C++
// objects is done in helpers that return first.

namespace velmora {
namespace {

// The results of Lua's library functions that find a function in a library.
constexpr int kLibraryFailed = 1;
constexpr int kFunctionMissing = 2;

const char kLibraryKeyPrefix[] = "velmora.LOADLIB: ";
const char kLibraryMetatable[] = "velmora.library";

enum class CodeRead { kRead, kMissing, kUnreadable };

// Opens `filename` as Lua's file loader would and reads it whole, unless a writer made
// the file it opened: that counts as missing, noted for the log.
CodeRead ReadLuaFile(const char* filename, std::string& content) {
  std::FILE* file = std::fopen(filename, "rb");
  if (!file) return CodeRead::kMissing;
  if (CWrittenFiles::Instance().IsWrittenOpenFile(file)) {
    std::fclose(file);
    NoteWrittenCodeRefused(filename);
    return CodeRead::kMissing;
  }
  content.clear();
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? CodeRead::kUnreadable : CodeRead::kRead;
}

// luaL_loadfile of a file read already: a first line beginning with "#" is skipped, its
// line break kept so that line numbers stay right. Pushes the chunk or the message.
int LoadReadChunk(lua_State* L, const char* filename, std::string& content) {
  if (!content.empty() && content[0] == '#') {
    const size_t lineEnd = content.find('\n');
    content.erase(0, lineEnd == std::string::npos ? content.size() : lineEnd);
  }
  const std::string chunkName = std::string("@") + filename;
  return luaL_loadbuffer(L, content.data(), content.size(), chunkName.c_str());
}

// luaL_loadfile of `filename` (stdin for null) through the record: the status, with the
// chunk or the message pushed.
int LoadLuaFile(lua_State* L, const char* filename) {
  if (!filename) return luaL_loadfile(L, nullptr);
  std::string content;
  switch (ReadLuaFile(filename, content)) {
    case CodeRead::kRead:
      return LoadReadChunk(L, filename, content);
    case CodeRead::kMissing:
      lua_pushfstring(L, "cannot open %s: %s", filename, std::strerror(ENOENT));
      return LUA_ERRFILE;
    case CodeRead::kUnreadable:
      break;
  }
  lua_pushfstring(L, "cannot read %s", filename);
  return LUA_ERRFILE;
}

int GuardedDoFile(lua_State* L) {
  const char* filename = luaL_optstring(L, 1, nullptr);
  const int top = lua_gettop(L);
  if (LoadLuaFile(L, filename) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - top;
}

int GuardedLoadFile(lua_State* L) {
  const char* filename = luaL_optstring(L, 1, nullptr);
  if (LoadLuaFile(L, filename) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// package[`pathName`] as text; false when it is none.
bool PackagePath(lua_State* L, const char* pathName, std::string& path) {
  lua_getfield(L, lua_upvalueindex(1), pathName);
  const char* text = lua_tostring(L, -1);
  if (text) path = text;
  lua_pop(L, 1);
  return text != nullptr;
}

// The file names of the templates of `path` for the module `name`, in order.
std::vector<std::string> Candidates(const std::string& path, const char* name) {
  std::string module = name;
  for (char& c : module)
    if (c == '.') c = '/';
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (size_t at = 0; (at = candidate.find('?', at)) != std::string::npos; at += module.size())
      candidate.replace(at, 1, module);
    names.push_back(candidate);
  }
  return names;
}

enum class Search { kFound, kNotFound, kPathNotText, kUnreadable };

// Lua's search of package.path: the first template whose file opens and no writer made,
// read. Pushes, when nothing is found, the list of the files tried.
Search FindLuaModule(lua_State* L, const char* name, std::string& filename, std::string& content) {
  std::string path;
  if (!PackagePath(L, "path", path)) return Search::kPathNotText;
  std::string tried;
  for (const std::string& candidate : Candidates(path, name)) {
    const CodeRead read = ReadLuaFile(candidate.c_str(), content);
    if (read == CodeRead::kMissing) {
      tried += "\n\tno file '" + candidate + "'";
      continue;
    }
    filename = candidate;
    return read == CodeRead::kRead ? Search::kFound : Search::kUnreadable;
  }
  lua_pushlstring(L, tried.data(), tried.size());
  return Search::kNotFound;
}

// Pushes the loaded chunk of the module, or its search's message; true when the chunk
// or the file is bad (the message pushed).
bool PushLuaModule(lua_State* L, const char* name, bool& pathNotText) {
  std::string filename;
  std::string content;
  const Search found = FindLuaModule(L, name, filename, content);
  pathNotText = found == Search::kPathNotText;
  if (found == Search::kNotFound || pathNotText) return false;
  if (found == Search::kFound && LoadReadChunk(L, filename.c_str(), content) == 0) return false;
  if (found == Search::kUnreadable) lua_pushfstring(L, "cannot read %s", filename.c_str());
  lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, filename.c_str(),
                  lua_tostring(L, -1));
  return true;
}

int GuardedLuaLoader(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  bool pathNotText = false;
  if (PushLuaModule(L, name, pathNotText)) lua_error(L);
  if (pathNotText) luaL_error(L, "'package.%s' must be a string", "path");
  return 1;
}

struct LibraryBox {
  platform::NativeLibrary* library;
};

int CloseLibrary(lua_State* L) {
  auto* box = static_cast<LibraryBox*>(luaL_checkudata(L, 1, kLibraryMetatable));
  delete box->library;
  box->library = nullptr;
  return 0;
}

// The library loaded from `path`, kept in the registry for the state's life as Lua's
// library keeps its own; loaded now when it is not yet. Null with the message pushed
// when it does not load; `missing` then tells that no library file opened (or only one
// a writer made, which counts as missing).
platform::NativeLibrary* LibraryAt(lua_State* L, const char* path, bool& missing) {
  missing = false;
  const std::string key = std::string(kLibraryKeyPrefix) + path;
  lua_getfield(L, LUA_REGISTRYINDEX, key.c_str());
  auto* kept = static_cast<LibraryBox*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (kept && kept->library) return kept->library;
  auto library = std::make_unique<platform::NativeLibrary>();
  if (library->OpenAnywhere(path)) {
    missing = library->LastError().empty();
    const std::string message =
        missing ? std::string(path) + ": cannot open shared object file: " + std::strerror(ENOENT)
                : library->LastError();
    lua_pushlstring(L, message.data(), message.size());
    return nullptr;
  }
  auto* box = static_cast<LibraryBox*>(lua_newuserdata(L, sizeof(LibraryBox)));
  box->library = library.release();
  luaL_getmetatable(L, kLibraryMetatable);
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, key.c_str());
  return box->library;
}

// Lua's ll_loadfunc: 0 with the function `symbol` of the library at `path` pushed, or
// kLibraryFailed or kFunctionMissing with the message pushed.
int LoadFunction(lua_State* L, const char* path, const char* symbol, bool& missing) {
  platform::NativeLibrary* library = LibraryAt(L, path, missing);
  if (!library) return kLibraryFailed;
  auto function = reinterpret_cast<lua_CFunction>(library->FindSymbol(symbol));
  if (!function) {
    lua_pushfstring(L, "%s: undefined symbol: %s", path, symbol);
    return kFunctionMissing;
  }
  lua_pushcfunction(L, function);
  return 0;
}

int GuardedLoadLib(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  const char* init = luaL_checkstring(L, 2);
  bool missing = false;
  const int status = LoadFunction(L, path, init, missing);
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  lua_pushstring(L, status == kLibraryFailed ? "open" : "init");
  return 3;
}

// The name of the function that opens the C module `name`: "luaopen_" and the name
// after its first "-", with "." as "_".
std::string OpenFunctionName(const char* name) {
  const char* mark = std::strchr(name, '-');
  std::string function = mark ? mark + 1 : name;
  for (char& c : function)
    if (c == '.') c = '_';
  return "luaopen_" + function;
}

enum class CSearch { kFound, kNotFound, kPathNotText, kLibraryFailed, kFunctionMissing };

// Lua's search of package.cpath for `fileModule` and load of the function that opens
// `name`: the first template whose library file opens and no writer made. Pushes the
// function, the files tried, or the message.
CSearch LoadCModule(lua_State* L, const char* fileModule, const char* name, std::string& filename) {
  std::string path;
  if (!PackagePath(L, "cpath", path)) return CSearch::kPathNotText;
  std::string tried;
  const std::string function = OpenFunctionName(name);
  for (const std::string& candidate : Candidates(path, fileModule)) {
    bool missing = false;
    const int status = LoadFunction(L, candidate.c_str(), function.c_str(), missing);
    if (status == 0) return CSearch::kFound;
    if (!missing) {
      filename = candidate;
      return status == kFunctionMissing ? CSearch::kFunctionMissing : CSearch::kLibraryFailed;
    }
    lua_pop(L, 1);
    tried += "\n\tno file '" + candidate + "'";
  }
  lua_pushlstring(L, tried.data(), tried.size());
  return CSearch::kNotFound;
}

// Lua's loader_C and loader_Croot; `root` tells which. True when the load failed for
// good, with the message pushed as the error.
bool PushCModule(lua_State* L, const char* name, bool root, bool& pathNotText, bool& isRoot) {
  std::string fileModule = name;
  if (root) {
    const char* dot = std::strchr(name, '.');
    isRoot = dot == nullptr;
    if (isRoot) return false;
    fileModule.assign(name, static_cast<size_t>(dot - name));
  }
  std::string filename;
  const CSearch found = LoadCModule(L, fileModule.c_str(), name, filename);
  pathNotText = found == CSearch::kPathNotText;
  if (found == CSearch::kFound || found == CSearch::kNotFound || pathNotText) return false;
  if (root && found == CSearch::kFunctionMissing) {
    lua_pop(L, 1);
    lua_pushfstring(L, "\n\tno module '%s' in file '%s'", name, filename.c_str());
    return false;
  }
  lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, filename.c_str(),
                  lua_tostring(L, -1));
  return true;
}

int CLoader(lua_State* L, bool root) {
  const char* name = luaL_checkstring(L, 1);
  bool pathNotText = false;
  bool isRoot = false;
  if (PushCModule(L, name, root, pathNotText, isRoot)) lua_error(L);
  if (pathNotText) luaL_error(L, "'package.%s' must be a string", "cpath");
  return isRoot ? 0 : 1;
}

int GuardedCLoader(lua_State* L) {
  return CLoader(L, false);
}

int GuardedCRootLoader(lua_State* L) {
  return CLoader(L, true);
}

}  // namespace

void GuardLuaCodeLoaders(lua_State* L) {
  lua_pushcfunction(L, GuardedDoFile);
  lua_setglobal(L, "dofile");
  lua_pushcfunction(L, GuardedLoadFile);
  lua_setglobal(L, "loadfile");

  luaL_newmetatable(L, kLibraryMetatable);
  lua_pushcfunction(L, CloseLibrary);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);

  lua_getglobal(L, "package");
  lua_pushcfunction(L, GuardedLoadLib);
  lua_setfield(L, -2, "loadlib");
  // The loaders read package.path and package.cpath when they run, as Lua's do.
  lua_getfield(L, -1, "loaders");
  const lua_CFunction loaders[] = {GuardedLuaLoader, GuardedCLoader, GuardedCRootLoader};
  for (int i = 0; i < 3; ++i) {
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, loaders[i], 1);
    lua_rawseti(L, -2, i + 2);
  }
  lua_pop(L, 2);
}

}  // namespace velmora
