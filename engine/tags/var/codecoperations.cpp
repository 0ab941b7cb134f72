#include "engine/tags/var/codecoperations.h"

#include <cstdint>
#include <string>

#include "classes/crypto/hmacsha1.h"
#include "classes/file/filecrc.h"
#include "classes/string/base64.h"
#include "classes/string/mbstring.h"
#include "classes/string/urlcodec.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace velmora {
namespace {

void StoreUrlEncoded(const CVarContext& context) {
  context.Variables().SetString(context.Name(), UrlEncode(context.Text("source")));
}

void StoreUrlDecoded(const CVarContext& context) {
  context.Variables().SetString(context.Name(), UrlDecode(context.Text("source")));
}

void StoreBase64(const CVarContext& context) {
  context.Variables().SetString(context.Name(), Base64Encode(context.Text("source")));
}

void StoreHmacSha1(const CVarContext& context) {
  context.Variables().SetString(context.Name(), HmacSha1(context.Text("key"), context.Text("message")));
}

void StoreFileCrc(const CVarContext& context) {
  uint32_t crc = 0;
  std::string text;
  if (!FileCrc32(context.Text("file"), crc))
    text = FormatHex(static_cast<int>(crc), context.Switch("zerox"), context.Switch("caps"));
  context.Variables().SetString(context.Name(), text);
}

}  // namespace

void AddCodecOperations(CVarOperationTable& table) {
  table.Add("url_encode", StoreUrlEncoded);
  table.Add("url_decode", StoreUrlDecoded);
  table.Add("base64_encode", StoreBase64);
  table.Add("hmac_sha1_base64", StoreHmacSha1);
  table.Add("file_crc", StoreFileCrc);
}

}  // namespace velmora
