// The block list: names, first codes and sizes.
#include "tools/QeShowFont/unicode_blocks.h"

#include <algorithm>
#include <cstring>

namespace qe::showfont {

const std::vector<UnicodeBlock>& unicode_blocks() {
  static const std::vector<UnicodeBlock> kBlocks{
      {"Latin", 0x0000, 256},
      {"Latin Extended", 0x0100, 336},
      {"IPA Extensions", 0x0250, 96},
      {"Spacing Modifier Letters", 0x02B0, 80},
      {"Combining Diacritical Marks", 0x0300, 112},
      {"Greek", 0x0370, 144},
      {"Cyrillic", 0x0400, 256},
      {"Armenian", 0x0530, 96},
      {"Hebrew", 0x0590, 112},
      {"Arabic", 0x0600, 256},
      {"Syriac", 0x0700, 80},
      {"Thaana", 0x0780, 64},
      {"Devanagari", 0x0900, 128},
      {"Bengali", 0x0980, 128},
      {"Gurmukhi", 0x0A00, 128},
      {"Gujarati", 0x0A80, 128},
      {"Oriya", 0x0B00, 128},
      {"Tamil", 0x0B80, 128},
      {"Telugu", 0x0C00, 128},
      {"Kannada", 0x0C80, 128},
      {"Malayalam", 0x0D00, 128},
      {"Sinhala", 0x0D80, 128},
      {"Thai", 0x0E00, 128},
      {"Lao", 0x0E80, 128},
      {"Tibetan", 0x0F00, 256},
      {"Myanmar", 0x1000, 160},
      {"Georgian", 0x10A0, 96},
      {"Hangul Jamo", 0x1100, 256},
      {"Ethiopic", 0x1200, 416},
      {"Cherokee", 0x13A0, 96},
      {"Canadian Aboriginal Syllabics", 0x1400, 640},
      {"Ogham", 0x1680, 32},
      {"Runic", 0x16A0, 96},
      {"Khmer", 0x1780, 128},
      {"Mongolian", 0x1800, 176},
      {"Latin Extended Additional", 0x1E00, 256},
      {"Greek Extended", 0x1F00, 256},
      {"General Punctuation", 0x2000, 112},
      {"Superscripts & Subscripts", 0x2070, 48},
      {"Currency Symbols", 0x20A0, 48},
      {"Combining Diacritical Marks for Symbols", 0x20D0, 48},
      {"Letterlike Symbols", 0x2100, 80},
      {"Number Forms", 0x2150, 64},
      {"Arrows", 0x2190, 112},
      {"Mathematical Operators", 0x2200, 256},
      {"Miscellaneous Technical", 0x2300, 256},
      {"Control Pictures", 0x2400, 48},
      {"OCR", 0x2440, 32},
      {"Enclosed Alphanumerics", 0x2460, 160},
      {"Box Drawing", 0x2500, 128},
      {"Block Elements", 0x2580, 32},
      {"Geometric Shapes", 0x25A0, 96},
      {"Miscellaneous Symbols", 0x2600, 256},
      {"Dingbats", 0x2700, 256},
      {"CJK Radicals Supplement", 0x2E80, 128},
      {"Kangxi Radicals", 0x2F00, 224},
      {"CJK Symbols and Punctuation", 0x3000, 64},
      {"Hiragana", 0x3040, 96},
      {"Katakana", 0x30A0, 96},
      {"Bopomofo", 0x3100, 64},
      {"Hangul Compatibility Jamo", 0x3130, 96},
      {"Kanbun", 0x3190, 16},
      {"Extended Bopomofo", 0x31A0, 32},
      {"Enclosed CJK Letters and Months", 0x3200, 256},
      {"CJK Compatibility", 0x3300, 256},
      {"CJK Unified Ideographs Extension A", 0x3400, 6656},
      {"CJK Unified Ideographs", 0x4E00, 20992},
      {"Yi", 0xA000, 1168},
      {"Yi Radicals", 0xA490, 64},
      {"Hangul", 0xAC00, 11184},
      {"High Surrogates", 0xD800, 896},
      {"Private Use High Surrogates", 0xDB80, 128},
      {"Low Surrogates", 0xDC00, 1024},
      {"Private Use Area", 0xE000, 6400},
      {"CJK Compatibility Ideographs", 0xF900, 512},
      {"Alphabetic Presentation Forms", 0xFB00, 80},
      {"Arabic Presentation Forms-A", 0xFB50, 688},
      {"Combining Half Marks", 0xFE20, 16},
      {"CJK Compatibility Forms", 0xFE30, 32},
      {"Small Form Variants", 0xFE50, 32},
      {"Arabic Presentation Forms-B", 0xFE70, 144},
      {"Halfwidth and Fullwidth Forms", 0xFF00, 240},
  };
  return kBlocks;
}

std::vector<UnicodeBlock> blocks_by_name() {
  std::vector<UnicodeBlock> out = unicode_blocks();
  std::stable_sort(out.begin(), out.end(),
                   [](const UnicodeBlock& a, const UnicodeBlock& b) { return std::strcmp(a.name, b.name) < 0; });
  return out;
}

int block_of(const std::vector<UnicodeBlock>& sorted, uint32_t code) {
  for (size_t i = 0; i < sorted.size(); ++i)
    if (code >= sorted[i].first && code < sorted[i].first + sorted[i].count) return static_cast<int>(i);
  return -1;
}

}  // namespace qe::showfont
