// What QeShowFont's windows share: the font, the page shown, the names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeShowFont/font_table.h"
#include "tools/QeShowFont/options.h"
#include "tools/QeShowFont/table_image.h"
#include "tools/QeShowFont/unicode_blocks.h"
#include "tools/QeShowFont/unicode_names.h"

namespace qe::showfont {

struct Editor {
  Options options;
  int rsc = -1;
  std::string install;
  FontTable font;
  std::string path;       // the file the font came from
  bool changed = false;
  uint32_t first = 0;     // first code of the page
  int rows = 16;
  TableLayout layout;
  int32_t shown_height = 12;
  long shown_code = -1;   // the code objects 32, 33, 34 and 98 show
  UnicodeNames names;
  bool names_read = false;
  std::vector<UnicodeBlock> blocks;  // sorted by name
};

// Opens a font by name or path; dialog 6 (unless quiet) and an empty table when it cannot.
bool open_font(Editor& e, const std::string& name, int32_t height, int32_t style, bool quiet = false);
// When the font is changed, dialog 2 offers to save it; false when saving failed.
bool offer_saving(Editor& e);
void fill_save_fields(Editor& e);
bool save_dialog(Editor& e);
bool open_dialog(Editor& e);
bool merge_dialog(Editor& e);
bool properties_dialog(Editor& e);
void fill_block_choice(Editor& e);
void set_block_choice(Editor& e, int index);
// The first monitor's work area.
bool work_area_size(int* width, int* height);
// The glyph editor for one code; true when the font changed.
bool edit_glyph(Editor& e, uint16_t code);

}  // namespace qe::showfont
