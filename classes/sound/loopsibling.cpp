/*
 * Finds and opens the "_b" loop part that follows an "_a" sound file, for ContinueWithLoopPart.
 */
#include "classes/sound/loopsibling.h"

#include "classes/file/cfile.h"
#include "classes/file/cfilename.h"

namespace velmora {

std::string LoopSiblingName(const std::string& path) {
  const CFileName name(path);
  const std::string stem = name.GetPathWithoutExtension();
  // Only a stem ending in "_a" has a partner: "intro_a.wav" gives "intro_b.wav".
  if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0) return std::string();
  return stem.substr(0, stem.size() - 2) + "_b." + name.GetExtension();
}

std::shared_ptr<CFile> OpenLoopSibling(CFile& current) {
  const std::string sibling = LoopSiblingName(current.GetPath());
  if (sibling.empty()) return nullptr;
  std::shared_ptr<CFile> file(current.Clone(false));
  // A failed clone or open gives null, as a missing sibling does.
  if (!file || file->Open(sibling.c_str())) return nullptr;
  return file;
}

}  // namespace velmora
