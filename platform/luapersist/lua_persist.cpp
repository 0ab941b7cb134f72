#include "platform/luapersist/lua_persist.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

// Lua reports errors by longjmp, which would skip the destructors of C++ objects on
// the stack. The functions below therefore keep only plain values in their frames;
// the one object with a destructor, the output buffer, lives in a userdata that
// Lua's collector frees.

namespace velmora::platform {
namespace {

// The byte format: a magic, then one value. A table is written in full the first
// time it is met and gets the next reference number (from 1); later meetings write
// the reference. Integers are little-endian.
const char kMagic[4] = {'V', 'L', 'P', '1'};

enum Kind : uint8_t {
  kNil = 0,  // also ends the key/value pairs of a table
  kFalse = 1,
  kTrue = 2,
  kNumber = 3,     // 8 bytes: the IEEE 754 double
  kString = 4,     // 4 bytes length, then the bytes
  kTable = 5,      // the metatable (a value: nil or a table), then pairs, then kNil
  kReference = 6,  // 4 bytes: the number of a table already begun
  kPermanent = 7,  // a boolean, number or string looked up in the permanents table
};

const char kBufferType[] = "velmora.pluto.buffer";

// Stack slots of persist: the permanents, the root, object -> reference number, the
// output buffer. Of unpersist: the permanents, the input, reference number -> table.
constexpr int kPermanents = 1;
constexpr int kReferences = 3;
constexpr int kBuffer = 4;

// Slots one table level needs: the table, a key, a value and a copy.
constexpr int kSlotsPerLevel = 5;

struct Writer {
  std::string* bytes;
  uint32_t nextReference;
};

int FreeBuffer(lua_State* L) {
  auto* bytes = static_cast<std::string*>(luaL_checkudata(L, 1, kBufferType));
  bytes->~basic_string();
  return 0;
}

void WriteByte(Writer& w, uint8_t byte) {
  w.bytes->push_back(static_cast<char>(byte));
}

void WriteU32(Writer& w, uint32_t value) {
  for (int i = 0; i < 4; ++i) WriteByte(w, static_cast<uint8_t>(value >> (8 * i)));
}

void WriteNumber(Writer& w, lua_Number number) {
  double value = number;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) WriteByte(w, static_cast<uint8_t>(bits >> (8 * i)));
}

void WriteString(lua_State* L, Writer& w, int index) {
  size_t length;
  const char* text = lua_tolstring(L, index, &length);
  if (length > UINT32_MAX) luaL_error(L, "pluto.persist: a string is longer than 4 GiB");
  WriteByte(w, kString);
  WriteU32(w, static_cast<uint32_t>(length));
  w.bytes->append(text, length);
}

// Booleans, numbers and strings: the values a permanent may stand for.
bool WriteSimple(lua_State* L, Writer& w, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      WriteByte(w, lua_toboolean(L, index) ? kTrue : kFalse);
      return true;
    case LUA_TNUMBER:
      WriteByte(w, kNumber);
      WriteNumber(w, lua_tonumber(L, index));
      return true;
    case LUA_TSTRING:
      WriteString(L, w, index);
      return true;
    default:
      return false;
  }
}

// Writes the value on top of the stack and leaves the stack as it was.
void PersistValue(lua_State* L, Writer& w, int depth) {
  if (lua_isnil(L, -1)) {
    WriteByte(w, kNil);
    return;
  }
  lua_pushvalue(L, -1);
  lua_rawget(L, kPermanents);
  if (!lua_isnil(L, -1)) {
    WriteByte(w, kPermanent);
    if (!WriteSimple(L, w, -1)) {
      luaL_error(L,
                 "pluto.persist: the permanents table must map to booleans, numbers or strings, not to a %s",
                 luaL_typename(L, -1));
    }
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);

  if (WriteSimple(L, w, -1)) return;
  if (!lua_istable(L, -1)) {
    luaL_error(L, "pluto.persist: cannot persist a %s value that the permanents table does not name",
               luaL_typename(L, -1));
  }

  lua_pushvalue(L, -1);
  lua_rawget(L, kReferences);
  if (lua_isnumber(L, -1)) {
    WriteByte(w, kReference);
    WriteU32(w, static_cast<uint32_t>(lua_tonumber(L, -1)));
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);

  if (depth >= kMaxLuaPersistDepth || !lua_checkstack(L, kSlotsPerLevel)) {
    luaL_error(L, "pluto.persist: tables nested more than %d deep", kMaxLuaPersistDepth);
  }
  const int table = lua_gettop(L);
  lua_pushvalue(L, table);
  lua_pushnumber(L, ++w.nextReference);
  lua_rawset(L, kReferences);
  WriteByte(w, kTable);

  if (lua_getmetatable(L, table)) {
    PersistValue(L, w, depth + 1);
    lua_pop(L, 1);
  } else {
    WriteByte(w, kNil);
  }
  lua_pushnil(L);
  while (lua_next(L, table)) {
    lua_pushvalue(L, -2);  // a copy, so that writing never touches the key lua_next needs
    PersistValue(L, w, depth + 1);
    lua_pop(L, 1);
    PersistValue(L, w, depth + 1);
    lua_pop(L, 1);
  }
  WriteByte(w, kNil);
}

int Persist(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_newtable(L);  // kReferences
  void* memory = lua_newuserdata(L, sizeof(std::string));
  auto* bytes = new (memory) std::string(kMagic, sizeof kMagic);
  luaL_getmetatable(L, kBufferType);
  lua_setmetatable(L, kBuffer);

  Writer w{bytes, 0};
  lua_pushvalue(L, 2);
  PersistValue(L, w, 0);
  lua_pushlstring(L, bytes->data(), bytes->size());
  return 1;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t position;
  uint32_t tableCount;
};

void Need(lua_State* L, const Reader& r, size_t count) {
  if (r.size - r.position < count) luaL_error(L, "pluto.unpersist: the data ends too early");
}

uint8_t ReadByte(lua_State* L, Reader& r) {
  Need(L, r, 1);
  return r.data[r.position++];
}

uint32_t ReadU32(lua_State* L, Reader& r) {
  Need(L, r, 4);
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(r.data[r.position++]) << (8 * i);
  return value;
}

// Pushes a boolean, number or string of kind `kind`; false (nothing pushed) for
// another kind.
bool ReadSimple(lua_State* L, Reader& r, uint8_t kind) {
  switch (kind) {
    case kFalse:
    case kTrue:
      lua_pushboolean(L, kind == kTrue);
      return true;
    case kNumber: {
      Need(L, r, 8);
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(r.data[r.position++]) << (8 * i);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      lua_pushnumber(L, value);
      return true;
    }
    case kString: {
      const uint32_t length = ReadU32(L, r);
      Need(L, r, length);
      lua_pushlstring(L, reinterpret_cast<const char*>(r.data + r.position), length);
      r.position += length;
      return true;
    }
    default:
      return false;
  }
}

// Pushes the next value.
void UnpersistValue(lua_State* L, Reader& r, int depth) {
  const uint8_t kind = ReadByte(L, r);
  if (kind == kNil) {
    lua_pushnil(L);
    return;
  }
  if (ReadSimple(L, r, kind)) return;

  if (kind == kPermanent) {
    if (!ReadSimple(L, r, ReadByte(L, r))) luaL_error(L, "pluto.unpersist: a permanent has a bad key");
    lua_rawget(L, kPermanents);
    if (lua_isnil(L, -1)) luaL_error(L, "pluto.unpersist: a permanent is missing from the permanents table");
    return;
  }
  if (kind == kReference) {
    const uint32_t reference = ReadU32(L, r);
    if (reference == 0 || reference > r.tableCount) {
      luaL_error(L, "pluto.unpersist: a reference to a table that does not exist");
    }
    lua_rawgeti(L, kReferences, static_cast<int>(reference));
    return;
  }
  if (kind != kTable) luaL_error(L, "pluto.unpersist: unknown value kind %d", kind);

  if (depth >= kMaxLuaPersistDepth || !lua_checkstack(L, kSlotsPerLevel)) {
    luaL_error(L, "pluto.unpersist: tables nested more than %d deep", kMaxLuaPersistDepth);
  }
  lua_newtable(L);
  const int table = lua_gettop(L);
  lua_pushvalue(L, table);
  lua_rawseti(L, kReferences, static_cast<int>(++r.tableCount));

  UnpersistValue(L, r, depth + 1);
  if (lua_istable(L, -1)) {
    lua_setmetatable(L, table);
  } else if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
  } else {
    luaL_error(L, "pluto.unpersist: a metatable is not a table");
  }
  for (;;) {
    UnpersistValue(L, r, depth + 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1))) {
      luaL_error(L, "pluto.unpersist: a table key is not a number");
    }
    UnpersistValue(L, r, depth + 1);
    lua_rawset(L, table);
  }
}

int Unpersist(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  size_t size;
  const char* data = luaL_checklstring(L, 2, &size);
  lua_settop(L, 2);
  lua_newtable(L);  // kReferences

  Reader r{reinterpret_cast<const uint8_t*>(data), size, 0, 0};
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    return luaL_error(L, "pluto.unpersist: the data was not written by pluto.persist");
  }
  r.position = sizeof kMagic;
  UnpersistValue(L, r, 0);
  if (r.position != r.size) return luaL_error(L, "pluto.unpersist: bytes follow the value");
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"persist", Persist},
    {"unpersist", Unpersist},
    {nullptr, nullptr},
};

int Open(lua_State* L) {
  luaL_newmetatable(L, kBufferType);
  lua_pushcfunction(L, FreeBuffer);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
  luaL_register(L, "pluto", kFunctions);
  return 0;
}

}  // namespace

void OpenLuaPersist(lua_State* L) {
  lua_pushcfunction(L, Open);
  lua_call(L, 0, 0);
}

}  // namespace velmora::platform
