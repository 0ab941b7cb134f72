// Multipart form bodies: the parts of an upload and the writer that lays them out
// between boundaries made from the clock.
#pragma once

#include <string>
#include <vector>

#include "classes/stream/cbinarystream.h"

namespace velmora {

// One part: its header line (without line end) and either a text or a view of bytes
// that belong to the caller and must outlive every use of the part.
class CMimeMultiPart {
 public:
  CMimeMultiPart(const std::string& header, const std::string& text) : header_(header), text_(text) {}
  CMimeMultiPart(const std::string& header, const CBinaryStream::CMemoryInfo* data)
      : header_(header), data_(data ? data->data : nullptr, data ? data->size : 0) {}
  virtual ~CMimeMultiPart() = default;

  const std::string& GetHeader() const { return header_; }
  const std::string& GetText() const { return text_; }
  const CBinaryStream::CMemoryInfo& GetData() const { return data_; }

 private:
  std::string header_;
  std::string text_;
  CBinaryStream::CMemoryInfo data_;
};

// Writes the parts in order, each opened by "--" and the boundary, and the closing
// boundary. The boundary is the current time in seconds, so two uploads in one second
// share it, and a body that contains it is not detected. Returns the boundary for the
// "multipart/form-data; boundary=" header.
std::string WriteMultiPart(CBinaryStream* stream, const std::vector<CMimeMultiPart*>& parts);

}  // namespace velmora
