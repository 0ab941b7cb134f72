// The click-wait glyph, shown at a click wait where it stands in the tree or carried
// after the text of the message layer, and the layer fades of the hidden message
// window and the backlog.
#include <memory>

#include "classes/tween/ttween.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

constexpr int32_t kFadeMilliseconds = 1000;

// A tween of the node's opacity that stops acting once the node is gone.
int32_t FadeNode(const std::shared_ptr<CVelmoraLayer>& node, int32_t from, int32_t to) {
  std::weak_ptr<CVelmoraLayer> weak = node;
  auto* tween = new TTween<int>(
      [weak](int alpha) {
        if (auto alive = weak.lock()) alive->SetAlpha(alpha);
      },
      from, to, kFadeMilliseconds, 0);
  const int32_t id = RegisterTween(tween);
  node->AddTweenId(id);
  return id;
}

}  // namespace

void CVelmora::ShowGlyph() {
  if (caret.glyphShown || !glyphPath.empty()) return;
  const Script* script = FindScript(caret.file);
  const bool page = script && caret.index >= 0 && static_cast<size_t>(caret.index) < script->size() &&
                    (*script)[caret.index]->command == "rp";
  const auto found = glyphs.find(currentMessageLayerName);
  const CGlyphInfo info = found == glyphs.end() ? CGlyphInfo() : found->second;
  const bool enabled = page ? info.pageEnabled : info.lineEnabled;
  const std::string& path = page ? info.pagePath : info.linePath;
  if (!enabled || path.empty()) return;
  glyphPath = path;
  const CPoint& position = page ? info.pagePos : info.linePos;
  if (!info.inText) {
    if (auto node = stage->root->Find(glyphPath)) node->SetVisible(true);
    return;
  }
  std::shared_ptr<CVelmoraLayer> node = stage->root->FindLayer(glyphPath);
  if (!node) return;
  node->SetX(position.GetX());
  node->SetY(position.GetY());
  node->SetVisible(true);
  glyphNode->Insert("", node);
  glyphNode->Flip();
  if (stage->currentMessageLayer) stage->currentMessageLayer->SetGlyph(glyphNode);
  stage->root->Insert(glyphPath, nullptr);
  stage->root->Flip();
}

void CVelmora::HideGlyph() {
  caret.glyphShown = false;
  if (glyphPath.empty()) return;
  const auto found = glyphs.find(currentMessageLayerName);
  const bool inText = found != glyphs.end() && found->second.inText;
  if (!inText) {
    if (auto node = stage->root->Find(glyphPath)) node->SetVisible(false);
  } else if (auto node = glyphNode->FindLayer("")) {
    node->SetVisible(false);
    glyphNode->Insert("", nullptr);
    glyphNode->Flip();
    if (stage->currentMessageLayer) stage->currentMessageLayer->SetGlyph(nullptr);
    stage->root->Insert(glyphPath, node);
  }
  glyphPath.clear();
}

void CVelmora::FadeInLayer(const std::string& path) {
  std::shared_ptr<CVelmoraLayer> node = stage->root->FindLayer(path);
  if (!node) return;
  node->FinishTweens();
  node->SetAlpha(0);
  node->SetVisible(true);
  FadeNode(node, 0, node->GetFadeAlpha());
}

void CVelmora::FadeOutLayer(const std::string& path) {
  std::shared_ptr<CVelmoraLayer> node = stage->root->FindLayer(path);
  if (!node) return;
  node->FinishTweens();
  // A layer at opacity 0 has nothing to fade: its tween ends at the first step.
  FadeNode(node, node->GetAlpha(), 0);
}

}  // namespace velmora
