// The event query of the device: a GL fence after the draws gathered so far.
#include "platform/d3d9/gl_device.h"

namespace velmora::platform::d3d9::detail {

GlQuery::GlQuery(GlDevice& device) : device_(&device) {
  device_->AddRef();
}

GlQuery::~GlQuery() {
  DeleteFence();
  device_->Release();
}

void GlQuery::DeleteFence() {
  if (!fence_) return;
  if (device_->MakeCurrent()) device_->Gl().DeleteSync(fence_);
  fence_ = nullptr;
}

Result GlQuery::Issue(uint32_t flags) {
  if (flags != D3DISSUE_END) return RESULT_INVALID_CALL;
  DeleteFence();
  // A lost device draws nothing: the event has come.
  if (device_->IsLost() || !device_->MakeCurrent()) return D3D_OK;
  device_->FlushDraws();
  fence_ = device_->Gl().FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return D3D_OK;
}

Result GlQuery::GetData(void* data, uint32_t size, uint32_t flags) {
  if (data || size != 0) return RESULT_INVALID_CALL;
  if (!fence_ || !device_->MakeCurrent()) return D3D_OK;
  const GLenum status =
      device_->Gl().ClientWaitSync(fence_, (flags & D3DGETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
  if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
  DeleteFence();
  return D3D_OK;
}

Result GlDevice::CreateQuery(D3DQUERYTYPE type, Query** query) {
  if (!query || type != D3DQUERYTYPE_EVENT) return RESULT_INVALID_CALL;
  *query = new GlQuery(*this);
  return D3D_OK;
}

}  // namespace velmora::platform::d3d9::detail
