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

constexpr uint64_t kReadBytesPerWork = 4;

// Each reads its texts once: counted before it is done.
void StoreUrlEncoded(const CVarContext& context) {
  const std::string& source = context.Text("source");
  if (context.CountWork(source.size())) context.SetText(context.Name(), UrlEncode(source));
}

void StoreUrlDecoded(const CVarContext& context) {
  const std::string& source = context.Text("source");
  if (context.CountWork(source.size())) context.SetText(context.Name(), UrlDecode(source));
}

void StoreBase64(const CVarContext& context) {
  const std::string& source = context.Text("source");
  if (context.CountWork(source.size())) context.SetText(context.Name(), Base64Encode(source));
}

void StoreHmacSha1(const CVarContext& context) {
  const std::string& key = context.Text("key");
  const std::string& message = context.Text("message");
  if (context.CountWork(key.size() + message.size())) context.SetText(context.Name(), HmacSha1(key, message));
}

void StoreFileCrc(const CVarContext& context) {
  uint32_t crc = 0;
  std::string text;
  // The file is as long as it is: its bytes count as they are read, each a quarter of
  // a byte of work (a checksum pass costs about a quarter of the copying the bound is
  // set for), so that a block sums a data file of up to a gigabyte.
  if (!FileCrc32(context.Text("file"), crc,
                 [&context](uint64_t bytes) { return context.CountWork(bytes / kReadBytesPerWork); }))
    text = FormatHex(static_cast<int>(crc), context.Switch("zerox"), context.Switch("caps"));
  context.SetText(context.Name(), text);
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
