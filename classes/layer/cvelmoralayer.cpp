#include "classes/layer/cvelmoralayer.h"

#include "classes/layer/cdisplayobject.h"

namespace velmora {

CVelmoraLayer::CVelmoraLayer() : content_(std::make_shared<CDisplayObject>()) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IDisplayObject> content)
    : content_(content ? std::move(content) : std::make_shared<CDisplayObject>()) {}

std::shared_ptr<CVelmoraLayer> CVelmoraLayer::Find(const std::string& path) const {
  const size_t dot = path.find('.');
  auto child = front_.find(path.substr(0, dot));
  if (child == front_.end()) return nullptr;
  if (dot == std::string::npos) return child->second;
  return child->second->Find(path.substr(dot + 1));
}

void CVelmoraLayer::Insert(const std::string& path, const std::shared_ptr<CVelmoraLayer>& node) {
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos) {
    std::shared_ptr<CVelmoraLayer> parent = Find(path.substr(0, dot));
    if (parent) parent->Insert(path.substr(dot + 1), node);
    return;
  }
  if (!backChanged_) {
    back_ = front_;
    backChanged_ = true;
  }
  if (node) {
    back_[path] = node;
  } else {
    back_.erase(path);
  }
}

void CVelmoraLayer::Flip() {
  if (backChanged_) {
    front_ = back_;
    back_.clear();
    backChanged_ = false;
  }
  for (const auto& [name, child] : front_) child->Flip();
}

void CVelmoraLayer::CollectNodes(const std::string& path,
                                 std::map<std::string, std::shared_ptr<CVelmoraLayer>>& nodes) const {
  CollectNodes(path, nodes, "");
}

void CVelmoraLayer::CollectNodes(const std::string& path,
                                 std::map<std::string, std::shared_ptr<CVelmoraLayer>>& nodes,
                                 const std::string& prefix) const {
  if (!path.empty()) {
    if (std::shared_ptr<CVelmoraLayer> node = Find(path)) node->CollectNodes("", nodes, prefix);
    return;
  }
  for (const auto& [name, child] : front_) {
    nodes[prefix + name] = child;
    child->CollectNodes("", nodes, prefix + name + ".");
  }
}

}  // namespace velmora
