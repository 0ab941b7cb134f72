// The bound of what the layers of a save from elsewhere make every frame draw
// (framearea.h): which load's bound a block is charged to, and its log.
#include "engine/cvelmora.h"

namespace velmora {

CFrameArea* CVelmora::FrameAreaInForce() {
  if (foreignLoadInForce == 0) return nullptr;
  return &foreignLoads.Find(foreignLoadInForce).FrameArea();
}

void CVelmora::LogFrameAreaPassed(const CScriptBlock& block) {
  if (foreignLoadInForce == 0) return;
  const CForeignLoadWork& load = foreignLoads.Find(foreignLoadInForce);
  CFrameArea& area = load.FrameArea();
  if (area.pastBoundTold) return;
  area.pastBoundTold = true;
  Log(1,
      "%s: [%s] "
      "外から来たセーブのタグのレイヤーが毎フレーム描く面積が合わせて800x600の画面%d枚分を超えるため、"
      "このタグはレイヤーを作りも変えもしません。以降も収まらないタグは同じです。",
      load.SaveName().c_str(), block.command.c_str(), static_cast<int>(area.Bound() / CFrameArea::kScreen));
}

}  // namespace velmora
