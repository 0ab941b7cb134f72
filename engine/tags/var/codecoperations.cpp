#include "engine/tags/var/codecoperations.h"

#include <cstdint>
#include <string>
#include <string_view>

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

constexpr size_t kPart = size_t{1} << 20;

// A megabyte at a time, each counted first, so that a stop is heard within a text of
// many escapes; it ends, as the whole text would, at the first NUL, and once the text
// is longer than a variable holds.
void StoreUrlEncoded(const CVarContext& context) {
  const std::string& source = context.Text("source");
  const std::string_view text(source.c_str());
  std::string encoded;
  for (size_t at = 0; at < text.size() && encoded.size() <= CVariables::kMaxTextSize; at += kPart) {
    const std::string_view part = text.substr(at, kPart);
    if (!context.CountWork(WorkWeight::kUrlEncodedByte * part.size())) return;
    encoded += UrlEncode(part);
  }
  context.SetText(context.Name(), encoded);
}

// The others read their texts once, at a few nanoseconds a byte: counted before.

void StoreUrlDecoded(const CVarContext& context) {
  const std::string& source = context.Text("source");
  if (context.CountWork(WorkWeight::kUrlDecodedByte * source.size()))
    context.SetText(context.Name(), UrlDecode(source));
}

void StoreBase64(const CVarContext& context) {
  const std::string& source = context.Text("source");
  if (context.CountWork(WorkWeight::kBase64Byte * source.size()))
    context.SetText(context.Name(), Base64Encode(source));
}

void StoreHmacSha1(const CVarContext& context) {
  const std::string& key = context.Text("key");
  const std::string& message = context.Text("message");
  if (!context.CountWork(WorkWeight::kSignedByte * key.size())) return;
  const std::string signature = HmacSha1(
      key, message, [&context](size_t bytes) { return context.CountWork(WorkWeight::kSignedByte * bytes); });
  if (!context.WorkEnded()) context.SetText(context.Name(), signature);
}

void StoreFileCrc(const CVarContext& context) {
  uint32_t crc = 0;
  std::string text;
  // The file is as long as it is: its bytes count as they are read.
  if (!FileCrc32(context.Text("file"), crc, [&context](uint64_t bytes) {
        return context.CountWork(WorkWeight::kChecksummedByte * bytes);
      }))
    text = FormatHex(static_cast<int>(crc), context.Switch("zerox"), context.Switch("caps"));
  if (!context.WorkEnded()) context.SetText(context.Name(), text);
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
