// The glyph tag: which layer of the tree serves the current message layer as its
// click-wait glyph, and which one before a page break.
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// A glyph layer stays hidden until a click wait shows it; a path that names no layer
// yet is no error.
void HideLayer(CVelmoraLayer& root, const std::string& path) {
  if (auto node = root.Find(path)) node->SetVisible(false);
}

void SetCoordinate(const CScriptBlock& block, const char* key, CPoint& point, bool x) {
  const std::string* value = FindParam(block, key);
  if (!value) return;
  if (x) {
    point.SetX(Atoi32(*value));
  } else {
    point.SetY(Atoi32(*value));
  }
}

}  // namespace

void CVelmora::TagGlyph(CScriptBlock& block, bool) {
  CGlyphInfo& glyph = glyphs[currentMessageLayerName];
  NoteSettingEntry(kGlyphsField, block, currentMessageLayerName);
  const std::string* layer = FindParam(block, "layer");
  glyph.lineEnabled = layer != nullptr;
  if (layer) {
    glyph.linePath = *layer;
    HideLayer(*stage->root, *layer);
  }
  SetCoordinate(block, "left", glyph.linePos, true);
  SetCoordinate(block, "top", glyph.linePos, false);

  if (const std::string* pageLayer = FindParam(block, "rplayer")) {
    glyph.pageEnabled = true;
    glyph.pagePath = *pageLayer;
    SetCoordinate(block, "rpleft", glyph.pagePos, true);
    SetCoordinate(block, "rptop", glyph.pagePos, false);
    HideLayer(*stage->root, *pageLayer);
  } else {
    glyph.pageEnabled = glyph.lineEnabled;
    glyph.pagePath = glyph.linePath;
    glyph.pagePos = glyph.linePos;
  }

  if (const std::string* homing = FindParam(block, "homing")) glyph.inText = *homing != "0";
}

}  // namespace velmora
