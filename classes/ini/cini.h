// INI text: sections of key and value pairs, with typed getters and defaults.
//
// The parser's rules are particular and relied upon: comments only at the start of a
// line, "\" escapes in section names and keys but not in values, values raw to the
// end of the line, multibyte characters copied whole, keys before the first header in
// the section "", and a repeated header replacing the earlier one.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velmora {

class CIni {
 public:
  using Section = std::map<std::string, std::string>;

  CIni() = default;
  virtual ~CIni() = default;

  // Replaces the whole content with the sections of `text` (read up to its NUL).
  void Parse(const char* text);

  std::string GetString(const char* section, const char* key) const;
  int32_t GetInt(const char* section, const char* key) const;
  bool GetBool(const char* section, const char* key) const;
  // The default when the key is missing (an empty value is returned as it is).
  std::string GetString(const char* section, const char* key, std::string defaultValue) const;
  // The default when the value is missing or empty.
  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) const;
  bool GetBool(const char* section, const char* key, bool defaultValue) const;

  const std::map<std::string, Section>& GetSections() const { return sections_; }

 private:
  const std::string* Find(const char* section, const char* key) const;

  int32_t charsetKind_ = 0;  // every INI text is scanned with the Shift_JIS rule
  std::map<std::string, Section> sections_;
};

}  // namespace velmora
