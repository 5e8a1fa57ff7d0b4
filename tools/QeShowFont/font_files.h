// Font file names and lists, and the character sets a font is reduced to.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/QeShowFont/font_table.h"

namespace qe::showfont {

// The file a font name stands for: "\" becomes "/"; a name without ".qef"
// gets "B", "I" from the style and the height as "%02ld.qef"; a name without
// "/" lies in <install>/FONTS/.
std::string font_path(const std::string& install, std::string name, int32_t height, int32_t style);
// The file a save goes to: as font_path, but ".qef" is added only when the
// name does not end in a four-character extension.
std::string save_path(const std::string& install, std::string name);
// The nominal height of a file: the digits its base name ends with, else 0.
int32_t path_height(const std::string& path);

// One entry of the open and merge dialogs' font list.
struct FontFamily {
  std::string face;
  int32_t style = 0;              // bold, italic bits
  std::vector<int> heights;      // ascending, 0..255
  std::string label() const;     // face with " Bold", " Italic"
};
// The families the file names make, sorted by face, then style. Names
// shorter than 7 characters or without a height are left out.
std::vector<FontFamily> font_families(const std::vector<std::string>& file_names);
// The file names matching "*.qef" in a directory.
std::vector<std::string> qef_files(const std::string& dir);
// The height to preselect: the largest not above `shown`, else the smallest.
int preselect_height(const FontFamily& family, int shown);

// The codes a selector position keeps, or null when it keeps every code.
// Positions naming a code table load it from `codetable_dir`; when it cannot
// be loaded nothing is deleted.
std::function<bool(uint16_t)> charset_filter(int position, const std::string& codetable_dir);
// Deletes the glyphs outside the position's set; the number deleted.
int reduce_to_charset(FontTable* font, int position, const std::string& codetable_dir);

}  // namespace qe::showfont
