#include "tools/QeWrite/standin_colouring.h"

#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/file_dialogs.h"

namespace qe::write {

bool colouring_for_name(const qe_wchar*) { return false; }
int colour_line(Editor&, int32_t, uint16_t, bool) { return 0; }
int recolour(Editor&, int32_t, int32_t) { return 0; }

// Without colouring the plain lines go over as they are.
int hand_over_lines(Editor& e) {
  if (e.target.tree < 0) return 0;
  std::vector<Text> lines;
  for (int32_t i = 0; i < e.table.count; ++i) lines.emplace_back(line_at(e.table, i));
  set_object_lines(e.target.tree, e.target.object, lines);
  return 0;
}

}  // namespace qe::write
