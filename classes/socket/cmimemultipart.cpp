/*
 * Lays out multipart parts in a binary stream: for each part, the delimiter line, its header, a
 * blank line, its bytes or text and a CR LF; a final delimiter followed by "--" ends the body.
 */
#include "classes/socket/cmimemultipart.h"

#include "classes/string/mbstring.h"
#include "platform/localtime/local_time.h"

namespace velmora {
namespace {

void WriteText(CBinaryStream* stream, const std::string& text) {
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

std::string WriteMultiPart(CBinaryStream* stream, const std::vector<CMimeMultiPart*>& parts) {
  // The seconds as a signed 32-bit number, as the boundary has always been written.
  const std::string boundary = ToString(static_cast<int32_t>(platform::CalendarNow()));
  const std::string delimiter = "--" + boundary;
  for (const CMimeMultiPart* part : parts) {
    WriteText(stream, delimiter + "\r\n" + part->GetHeader() + "\r\n\r\n");
    const CBinaryStream::CMemoryInfo& data = part->GetData();
    // An empty byte view selects the text, so a byte part of zero bytes writes nothing.
    if (data.size != 0)
      stream->Write(data.data, data.size);
    else
      WriteText(stream, part->GetText());
    WriteText(stream, "\r\n");
  }
  WriteText(stream, delimiter + "--\r\n");
  return boundary;
}

}  // namespace velmora
