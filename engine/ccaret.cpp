#include "engine/ccaret.h"

namespace velmora {

CCaret::CCaret(const std::string& file, int32_t index) : file(file), index(index) {}

void CCaret::SetStatus(STATUS newStatus) {
  previousStatus = status;
  status = newStatus;
}

}  // namespace velmora
