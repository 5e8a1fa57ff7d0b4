#include "tools/ttf2qef/font_list.h"

#include <algorithm>

namespace qe::ttf2qef {

const char* charset_name(uint8_t charset) {
  switch (charset) {
    case 0: return "ANSI";
    case 1: return "DEFAULT";
    case 2: return "SYMBOL";
    case 77: return "MAC";
    case 128: return "SHIFTJIS";
    case 129: return "HANGEUL";
    case 130: return "JOHAB";
    case 134: return "GB2312";
    case 136: return "CHINESEBIG5";
    case 161: return "GREEK";
    case 162: return "TURKISH";
    case 177: return "HEBREW";
    case 178: return "ARABIC";
    case 186: return "BALTIC";
    case 204: return "RUSSIAN";
    case 222: return "THAI";
    case 238: return "EASTEUROPE";
    case 255: return "OEM";
    default: return "Unknown";
  }
}

std::string describe_family(const platform::FontFamily& family) {
  // LOGFONT's pitch bits: 2 is variable pitch.
  std::string text = (family.pitch_and_family & 0x2) ? "Proportional" : "Fixed";
  if (family.weight > 400 && family.weight < 600) text += ", Medium";
  if (family.weight >= 600) text += ", Bold";
  if (family.italic) text += ", Italic";
  return text;
}

std::string list_line(const platform::FontFamily& family) {
  return family.name + "\t" + describe_family(family) + "\t" + charset_name(family.charset);
}

std::vector<platform::FontFamily> listed_families() {
  std::vector<platform::FontFamily> all = platform::font_families();
  std::erase_if(all, [](const platform::FontFamily& f) { return !f.name.empty() && f.name[0] == '@'; });
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return all;
}

}  // namespace qe::ttf2qef
