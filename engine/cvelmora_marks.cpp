// The records of the click-wait glyph and of the mode icons of each message layer, as
// the game state saves them.
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

void ReadPoint(CSerializer& from, CPoint& point, int32_t xId, int32_t yId) {
  int32_t x = point.GetX();
  int32_t y = point.GetY();
  from.Read(x, xId);
  from.Read(y, yId);
  point.SetX(x);
  point.SetY(y);
}

}  // namespace

void CVelmora::CIconInfo::Save(CSerializer& into) const {
  into.Write(enabled, 1);
  into.Write(path, 2);
}

void CVelmora::CIconInfo::Load(CSerializer& from) {
  from.Read(enabled, 1);
  from.Read(path, 2);
}

void CVelmora::CGlyphInfo::Save(CSerializer& into) const {
  into.Write(inText, 1);
  into.Write(lineEnabled, 2);
  into.Write(pageEnabled, 3);
  into.Write(linePath, 4);
  into.Write(pagePath, 5);
  into.Write(linePos.GetX(), 6);
  into.Write(linePos.GetY(), 7);
  into.Write(pagePos.GetX(), 8);
  into.Write(pagePos.GetY(), 9);
}

void CVelmora::CGlyphInfo::Load(CSerializer& from) {
  from.Read(inText, 1);
  from.Read(lineEnabled, 2);
  from.Read(pageEnabled, 3);
  from.Read(linePath, 4);
  from.Read(pagePath, 5);
  ReadPoint(from, linePos, 6, 7);
  ReadPoint(from, pagePos, 8, 9);
}

}  // namespace velmora
