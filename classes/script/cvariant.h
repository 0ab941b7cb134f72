// The single value type of the scenario language: a text or a 32-bit integer.
//
// One representation is authoritative (the one last assigned); the other is
// produced on the first read that asks for it and kept until the next assignment,
// so repeated reads of a variable convert once; whether a text is numeric is kept
// the same way. Scripts see no type tag: operations read a value as a text or as a
// number as they need it.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CVariant final {
 public:
  CVariant() = default;
  virtual ~CVariant() = default;
  CVariant(const CVariant&) = default;
  CVariant& operator=(const CVariant&) = default;

  // "%d" of an integer value; a text value unchanged.
  virtual std::string ToString() const;
  // ToString() == text, without the copy.
  virtual bool TextEquals(const std::string& text) const;
  // A text value through strtoul (base 16 after a leading "0x"), as a 32-bit long
  // gives it: overflow reads as -1, "-5" as -5, no digits as 0.
  virtual int32_t ToInt() const;
  virtual void SetString(const std::string& text);
  virtual void SetInt(int32_t number);
  virtual bool IsString() const { return isString_; }
  // Stricter than ToInt: only digits after an optional "-" (or hexadecimal digits
  // after "0x"); the empty text is not numeric, a lone "-" or "0x" is.
  virtual bool IsNumeric() const;

  // The text in place, made from the number on the first read that asks for it: for
  // reads that must not copy a long text (measuring it, comparing it, joining it).
  // Inline: the bounds of the store and the work meter measure texts at every write.
  const std::string& Text() const {
    if (!isString_ && !cached_) CacheText();
    return text_;
  }
  // SetString without copying the text.
  void TakeString(std::string&& text);
  // Whether ToInt and IsNumeric would answer from what is kept, without reading the
  // text again: work that counts what it scans counts the text only when not.
  bool NumberKnown() const { return !isString_ || cached_; }
  bool NumericKnown() const { return !isString_ || numeric_ != Numeric::kUnknown; }

 private:
  enum class Numeric : int8_t { kUnknown, kNo, kYes };

  // Makes the text of the number.
  void CacheText() const;
  // ToInt of the text.
  int32_t ReadNumber() const;
  // IsNumeric of the text.
  bool ScanNumeric() const;

  bool isString_ = false;
  mutable bool cached_ = false;
  mutable Numeric numeric_ = Numeric::kUnknown;
  mutable std::string text_;
  mutable int32_t number_ = 0;
};

}  // namespace velmora
