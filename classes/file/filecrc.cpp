#include "classes/file/filecrc.h"

#include <memory>

#include <boost/crc.hpp>

#include "classes/file/cfile.h"
#include "classes/file/gamepaths.h"

namespace velmora {

bool FileCrc32(const std::string& name, uint32_t& crc, const std::function<bool(uint64_t bytes)>& countRead) {
  // Scripts name the file: only the game's and the save folder's own are read.
  if (!IsInsideGameOrSaveFolder(name)) return true;
  CFile file;
  if (file.Open(name.c_str())) return true;
  constexpr uint32_t kChunkSize = 1048576;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkSize]);
  boost::crc_32_type checksum;
  while (uint32_t count = file.Read(buffer.get(), kChunkSize)) {
    if (countRead && !countRead(count)) return true;
    checksum.process_bytes(buffer.get(), count);
  }
  crc = checksum.checksum();
  return false;
}

}  // namespace velmora
