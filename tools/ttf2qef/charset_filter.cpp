// The selector positions as code ranges; the CJK positions ask their code table.
#include "tools/ttf2qef/charset_filter.h"

#include <cstring>

namespace qe::ttf2qef {
namespace {

constexpr bool within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

bool vietnamese(char32_t c) {
  return c <= 0x017F || c == 0x01A0 || c == 0x01A1 || c == 0x01AF || c == 0x01B0 || within(c, 0x0300, 0x030C) ||
         c == 0x031B || c == 0x0323 || within(c, 0x0340, 0x0345) || c == 0x2030 || c == 0x20AC || c == 0x2116 ||
         c == 0x2122 || within(c, 0x2190, 0x2199);
}

bool arabic(char32_t c) {
  return c == 0x060C || c == 0x061B || c == 0x061F || within(c, 0x0621, 0x063A) || within(c, 0x0640, 0x0655) ||
         within(c, 0x0660, 0x066D) || within(c, 0x0670, 0x06FE) || c == 0x2018 || c == 0x2019 ||
         within(c, 0xFB50, 0xFDFB) || within(c, 0xFE70, 0xFEFC);
}

}  // namespace

const char* charset_table_name(int position) {
  switch (position) {
    case 2: return "gb2312";
    case 3: return "big5";
    case 5: return "ksx1001";
    case 7: return "shiftjis";
    default: return nullptr;
  }
}

CharsetFilter::CharsetFilter(int position) : position_(position) {
  if (const char* name = charset_table_name(position)) table_ = qe_load_codetable(name);
}

CharsetFilter::CharsetFilter(int position, code_table* table) : position_(position), table_(table) {}

CharsetFilter::~CharsetFilter() { qe_free_codetable(table_); }

// The lookup answers -1 or 0xFFFF for a code the table lacks.
bool CharsetFilter::mapped(char32_t c) const {
  const int local = qe_unicode_to_local(table_, static_cast<int>(c));
  return local != -1 && local != 0xFFFF;
}

bool CharsetFilter::admits(char32_t c) const {
  const bool table_position = charset_table_name(position_) != nullptr;
  if (table_position && !table_) return true;
  switch (position_) {
    case 1: return c < 256;
    case 2:
    case 3:
    case 7: return c >= 0x3000 && mapped(c);
    case 4: return within(c, 0x0400, 0x045F) || c == 0x0490 || c == 0x0491;
    case 5: return (c >= 0x3000 && mapped(c)) || within(c, 0x1100, 0x11FF);
    case 6: return within(c, 0x0370, 0x03FF);
    case 8: return vietnamese(c);
    case 9: return arabic(c);
    case 10: return within(c, 0x0980, 0x09FF) || c == 0x0964 || c == 0x0965;
    case 11: return within(c, 0x0900, 0x097F);
    case 12: return within(c, 0x0E01, 0x0E3A) || within(c, 0x0E3F, 0x0E5B);
    case 13: return within(c, 0x1EA0, 0x1EF9);
    case 14: return within(c, 0x0300, 0x036F) || within(c, 0x2018, 0x2027) || c == 0x204B;
    default: return true;
  }
}

int64_t CharsetFilter::coverage_base() const {
  if (!table_) return 0;
  int64_t n = 0;
  for (char32_t c = 0x3000; c <= 0xFFFF; ++c) n += mapped(c) ? 1 : 0;
  return n + (position_ == 5 ? 256 : 0);
}

}  // namespace qe::ttf2qef
