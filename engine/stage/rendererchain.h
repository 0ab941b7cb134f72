// The stage's choice of renderer: the hardware renderer first, unless software
// rendering is forced, and the software renderer always after it, so that the engine
// runs where no GL context can be made.
#pragma once

#include "classes/graphics/cgraphicrenderer.h"

namespace velmora {

// The command line's switch fsr, or else the setting ini.ForceSoftwareRender.
bool IsSoftwareRenderingForced();

// Adds the renderers with their layer and surface factories to the chain.
void AddRenderers(CGraphicRenderer& chain, bool forceSoftware);

}  // namespace velmora
