// Whether a click on the tree list hit a row's expand box: list click events
// carry the pointer, not the character under it, so the box is measured.
#include <string>

#include "library/Sarvint9.h"
#include "library/objects/colors.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "tools/QeArchive/window_state.h"

namespace qe {

size_t tree_prefix_length(const std::string& row) {
  size_t n = 0;
  while (n < row.size() && row[n] >= 16 && row[n] <= 31) ++n;
  return n;
}

bool WindowState::on_tree_glyph(int row, int pointer_x) const {
  if (row < 0 || row >= int(rows.size())) return false;
  const std::string& text = rows[size_t(row)];
  const size_t n = tree_prefix_length(text);
  if (n == 0) return false;
  int x = 0, y = 0, width = 0, height = 0, font_height = 0, font = 0;
  if (qe_get_work_area_absolut(kMainTree, kTreeList, &x, &y, &width, &height) < 0) return false;
  qe_get_obj_font(kMainTree, kTreeList, &font_height, &font, nullptr, nullptr, nullptr);
  if (font_height <= 0) return false;
  // The list draws its lines behind a margin of one "x"; the box is the
  // prefix's last cell.
  const int margin = qe_get_text_widthA(font_height, font, "x", 0);
  const int before = n > 1 ? qe_get_text_widthA(font_height, font, text.substr(0, n - 1).c_str(), 0) : 0;
  const int whole = qe_get_text_widthA(font_height, font, text.substr(0, n).c_str(), 0);
  if (margin < 0 || before < 0 || whole <= before) return false;
  const int at = pointer_x - x - margin;
  return at >= before && at < whole;
}

}  // namespace qe
