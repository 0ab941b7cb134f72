// The text property as the font tags fill it from a scenario block and as save data
// and the backlog keep it: the record of CTextLayer::CProperty made serialisable.
#pragma once

#include <cstdint>
#include <string>

#include "classes/script/cscriptparams.h"
#include "classes/serialize/iserializable.h"
#include "classes/text/ctextproperty.h"

namespace velmora {

class CFontProperty : public CTextProperty, public ISerializable {
 public:
  CFontProperty() = default;
  explicit CFontProperty(const CTextProperty& property) : CTextProperty(property) {}
  CFontProperty(const CFontProperty&) = default;
  CFontProperty& operator=(const CFontProperty&) = default;
  ~CFontProperty() override = default;

  // Overwrites the fields whose parameter is present in a block's parameter map
  // ("left", "size", "color", "style", ...); the others keep their value. A "style"
  // list only adds bits; an unknown layer mode or alignment word changes nothing.
  // Places, sizes, spaces and kernings are held within kMaxDistance.
  void ApplyParameters(const CScriptParams& params);

  // The property as the `font` tag that sets it, for scripts that rebuild a page:
  // "font" and ",key,value" per field, scales in percent, colours in hexadecimal, the
  // layer mode and alignment as words (left out when they have none), and the style
  // bits as words joined by a backslash and a comma. The faces are escaped as a block's
  // values are (splitescape.h), so that the tag tag reads each back as itself.
  std::string ToTagText() const;

  // Every field under its own id; a field missing from the archive keeps its value.
  // Loaded places, sizes, spaces and kernings are held within kMaxDistance.
  void Save(CSerializer& into) const override;
  void Load(CSerializer& from) override;

  // The layout adds places, sizes, spaces and kernings up in int32 pixels: a value from
  // a script or a damaged or crafted save must not take it past that range. No page of
  // a real game comes near the bound.
  static constexpr int32_t kMaxDistance = 1 << 16;

 private:
  void HoldDistancesWithinTheBound();
};

}  // namespace velmora
