#include "classes/script/cvariant.h"

#include <utility>

#include "classes/base/clong32.h"
#include "classes/string/mbstring.h"
#include "classes/string/sametext.h"

namespace velmora {

void CVariant::CacheText() const {
  text_ = velmora::ToString(number_);
  cached_ = true;
}

std::string CVariant::ToString() const {
  return Text();
}

bool CVariant::TextEquals(const std::string& text) const {
  return SameText(Text(), text);
}

int32_t CVariant::ToInt() const {
  if (isString_ && !cached_) {
    number_ = ReadNumber();
    cached_ = true;
  }
  return number_;
}

int32_t CVariant::ReadNumber() const {
  int32_t number = 0;
  if (ReadPlainDigits(text_, &number)) return number;
  // Only the first two characters choose the base: " 0x10" is read in base 10.
  const int base = (text_.size() >= 2 && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X')) ? 16 : 10;
  return static_cast<int32_t>(StrToULong32(text_.c_str(), nullptr, base));
}

void CVariant::SetString(const std::string& text) {
  // A text longer than the room held is copied into room of its own size: assigned, it
  // would take twice the old room, and a store counts the bytes of its texts.
  if (text.size() > text_.capacity()) {
    text_ = std::string(text);
  } else {
    text_ = text;
  }
  isString_ = true;
  cached_ = false;
  numeric_ = Numeric::kUnknown;
}

void CVariant::TakeString(std::string&& text) {
  text_ = std::move(text);
  isString_ = true;
  cached_ = false;
  numeric_ = Numeric::kUnknown;
}

void CVariant::SetInt(int32_t number) {
  number_ = number;
  isString_ = false;
  cached_ = false;
}

bool CVariant::IsNumeric() const {
  if (!isString_) return true;
  if (numeric_ == Numeric::kUnknown) numeric_ = ScanNumeric() ? Numeric::kYes : Numeric::kNo;
  return numeric_ == Numeric::kYes;
}

bool CVariant::ScanNumeric() const {
  if (text_.empty()) return false;
  size_t i = 0;
  bool hex = false;
  if (text_.size() >= 2 && text_[0] == '0' && (text_[1] == 'x' || text_[1] == 'X')) {
    hex = true;
    i = 2;
  } else if (text_[0] == '-') {
    i = 1;
  }
  for (; i < text_.size(); ++i) {
    char c = text_[i];
    bool digit = c >= '0' && c <= '9';
    if (hex) digit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

}  // namespace velmora
