/*
 * Decides whether rendering must be software, and fills the renderer chain. Each renderer shares
 * one instance with its layer factory, and the hardware one also with its surface factory, so they
 * all work on the same device.
 */
#include "engine/stage/rendererchain.h"

#include <memory>

#include "classes/config/cdynamicvariables.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/win32/cdxlayerfactory.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurfacefactory.h"
#include "classes/graphics/win32/cgdirenderer.h"

namespace velmora {

bool IsSoftwareRenderingForced() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  CDynamicVariables::StringMap arguments;
  // The argument map is only consulted when Get returns false; otherwise only the ini switch can
  // force software.
  return (!settings->Get("ApplicationArguments", arguments) && arguments.count("fsr")) ||
         settings->GetBool("ini.ForceSoftwareRender");
}

void AddRenderers(CGraphicRenderer& chain, bool forceSoftware) {
  if (!forceSoftware) {
    // Added ahead of the software renderer, which is added in every case.
    auto hardware = std::make_shared<CDxRenderer>();
    chain.Add(hardware, std::make_unique<CDxLayerFactory>(hardware),
              std::make_unique<CDxSurfaceFactory>(hardware));
  }
  auto software = std::make_shared<CGdiRenderer>();
  chain.Add(software, std::make_unique<CLayerFactory>(software), std::make_unique<CSurfaceFactory>());
}

}  // namespace velmora
