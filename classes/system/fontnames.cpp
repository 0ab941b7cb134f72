/*
 * Walks the platform's font faces once and passes each to a filter that holds the caller's list,
 * the four flags and the set of names already present. A face is skipped when an active flag
 * rejects it, when its UTF-8 family name cannot be converted to the game's character set or
 * converts to nothing, or when the converted name is vertical or already seen; otherwise it is
 * appended.
 */
#include "classes/system/fontnames.h"

#include <unordered_set>

#include "platform/charset/charset.h"
#include "platform/fonts/font_list.h"

namespace velmora {
namespace {

struct FontEnumFilter {
  std::vector<std::string>* names;
  bool skipVertical;
  bool trueTypeOnly;
  bool fixedPitchOnly;
  bool shiftJisOnly;
  std::unordered_set<std::string> seen;  // the names already in the list
};

void EnumFontNamesProc(const platform::FontFace& face, FontEnumFilter& filter) {
  if (filter.trueTypeOnly && !face.outline) return;
  if (filter.fixedPitchOnly && !face.fixedPitch) return;
  if (filter.shiftJisOnly && !face.japanese) return;
  std::string name;
  if (platform::ConvertCharset(face.family, "UTF-8",
                               platform::CharsetKindName(platform::GetGameCharsetKind()), name,
                               platform::InvalidInput::kStop) ||
      name.empty())
    return;
  if (filter.skipVertical && name[0] == '@') return;
  if (!filter.seen.insert(name).second) return;
  filter.names->push_back(name);
}

}  // namespace

void EnumFontNames(std::vector<std::string>& names, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                   bool shiftJisOnly) {
  // The set starts with the caller's names, so a name already in `names` is never appended again.
  FontEnumFilter filter{&names,       skipVertical,
                        trueTypeOnly, fixedPitchOnly,
                        shiftJisOnly, std::unordered_set<std::string>(names.begin(), names.end())};
  for (const platform::FontFace& face : platform::ListFontFaces()) EnumFontNamesProc(face, filter);
}

}  // namespace velmora
