// Character names from unidata.txt: "KK:\"expansion\"" lines define
// abbreviations, "XXXX name" lines the names in ascending code order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qe::showfont {

class UnicodeNames {
 public:
  static constexpr size_t kMaxEntries = 8000;
  static constexpr size_t kMaxAbbreviations = 256;

  void parse(std::string_view text);
  // The name with its abbreviations expanded and its first letter upper case;
  // empty when the code has no entry.
  std::string name(uint32_t code) const;
  size_t entries() const { return entries_.size(); }
  size_t abbreviations() const { return abbreviations_.size(); }

 private:
  struct Entry {
    uint16_t code;
    std::string name;
  };
  struct Abbreviation {
    std::string key, expansion;
  };
  std::vector<Entry> entries_;
  std::vector<Abbreviation> abbreviations_;
};

}  // namespace qe::showfont
