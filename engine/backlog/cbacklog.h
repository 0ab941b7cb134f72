// The message history: each cleared page of the message layer becomes a backlog page.
//
// Holds only what the engine needs so far: a backlog that records nothing, so it never
// opens. The text subsystem replaces it.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "classes/text/cfontproperty.h"
#include "engine/cscriptblock.h"

namespace velmora {

class CLinkableTextLayer;
class CVelmora;

class CBackLog {
 public:
  using PageBlocks = std::deque<std::vector<CScriptBlock>>;
  using PageProperties = std::deque<std::vector<CFontProperty>>;

  CBackLog(CVelmora*, int) {}

  // Shows the newest page in `layer`; true when there is no layer or no page.
  bool Open(const std::shared_ptr<CLinkableTextLayer>&) { return true; }
  // True when the newest page is left forward or there is no display layer.
  bool TurnPage(bool, bool) { return true; }
  void Close() {}
  void Clear() {
    pageBlocks_.clear();
    pageProperties_.clear();
  }
  // Oldest page first.
  PageBlocks& GetPageBlocks() { return pageBlocks_; }
  PageProperties& GetPageProperties() { return pageProperties_; }

 private:
  PageBlocks pageBlocks_;
  PageProperties pageProperties_;
};

}  // namespace velmora
