// The registry of message layers: created by name on first use, each either a node of
// the layer tree (moving with its page and parent) or drawn by the stage above it.
#include "classes/font/cfreetypefont.h"
#include "classes/font/crenderedfont.h"
#include "classes/font/csystemfont.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/stage/cstage.h"

namespace velmora {

void CStage::AddMessageLayer(const std::string& name, int32_t attach) {
  auto found = messageLayers.find(name);
  if (found == messageLayers.end()) {
    // A font file, a pre-rendered font, a system font: the first that opens a face wins.
    // Glyphs go into surfaces of the back-end the layers draw with.
    std::vector<std::shared_ptr<CFont>> fonts = {
        std::make_shared<CFreeTypeFont>(fileFactory.get()),
        std::make_shared<CRenderedFont>(loaders.get(), fileFactory.get()), std::make_shared<CSystemFont>()};
    auto glyphs = std::make_shared<CFontRenderer>(std::move(fonts), surfaceFactory);
    auto layer = std::make_shared<CLinkableTextLayer>(std::move(glyphs), layerFactory, surfaceFactory);
    layer->SetEncoding(encoding);
    layer->SetRandomEngine(randomEngine);
    layer->SetStopCheck(textStopCheck);
    if (attach > 0) root->Insert(name, std::make_shared<CVelmoraLayer>(surfaceManager, layer, true));
    found = messageLayers.emplace(name, MessageLayer{layer, attach > 0}).first;
  } else if (attach != 0) {
    MessageLayer& entry = found->second;
    if (entry.inTree) {
      root->Insert(name, nullptr);
      // The tree's node may still show the old object on its front page: the layer
      // goes on as a copy of its own.
      if (auto copy = std::dynamic_pointer_cast<CTextLayer>(entry.layer->Clone(true))) entry.layer = copy;
    }
    entry.inTree = attach > 0;
    if (entry.inTree) root->Insert(name, std::make_shared<CVelmoraLayer>(surfaceManager, entry.layer, true));
  }
  currentMessageLayer = found->second.layer;
}

}  // namespace velmora
