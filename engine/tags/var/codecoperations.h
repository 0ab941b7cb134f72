// `var` operations that encode, sign and check data: "url_encode", "url_decode",
// "base64_encode", "hmac_sha1_base64" and "file_crc". None of them logs: the `key`
// of "hmac_sha1_base64" is a secret.
#pragma once

namespace velmora {

class CVarOperationTable;

void AddCodecOperations(CVarOperationTable& table);

}  // namespace velmora
