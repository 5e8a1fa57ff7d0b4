#include "editors/treeed/treeed_grid.h"

#include <string>
#include <vector>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {

namespace {
constexpr int kGridDialog = 4, kGridSize = 39;
constexpr int kWindowType = 13, kMarkedOnly = -22;
constexpr uint8_t kMarked = 0x10;
}  // namespace

int32_t grid_from_text(const char16_t* text) {
  int64_t v = 0;
  bool digits = false;
  while (text && *text == u' ') ++text;
  for (const char16_t* p = text; p && *p >= u'0' && *p <= u'9'; ++p) {
    digits = true;
    if (v < 1000) v = v * 10 + (*p - u'0');
  }
  if (!digits || v < 1) return 1;
  return v > 100 ? 100 : static_cast<int32_t>(v);
}

void apply_grid(int tree, int32_t grid, int event) {
  Editor& ed = editor();
  ed.grid = grid;
  ed.changed = true;
  const std::vector<Object> objects = objects_of(tree);
  Object w{};
  if (qe_get_obj_desc(tree, -1, &w) >= 0) {
    w.ext_data[0] = static_cast<uint8_t>(grid);
    if (event != kMarkedOnly) {
      // The window's bottom edge stays where it is.
      const int32_t bottom = w.y + w.height;
      w.width = snap(w.width, grid), w.height = snap(w.height, grid);
      w.y = bottom - w.height;
      w.attr |= 0x20;
    }
    qe_set_obj_desc(tree, -1, &w);
  }
  for (Object o : objects) {
    if (o.typ == kWindowType || (event == kMarkedOnly && !(o.stat & kMarked))) continue;
    if (snap_object(o)) qe_set_obj_desc(tree, o.name, &o);
  }
}

void grid_dialog(int tree, int event) {
  Editor& ed = editor();
  static const char16_t* const kSizes[] = {u"1", u"2",  u"3",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",
                                           u"10", u"12", u"14", u"16", u"20", u"24", u"28", u"32", u"40"};
  int code = 0;
  std::vector<char16_t> text(4096, 0);
  {
    CurrentResource forms(ed.editor_forms);
    std::u16string now;
    for (char c : std::to_string(ed.grid)) now += static_cast<char16_t>(c);
    qe_set_combo_boxW(kGridDialog, kGridSize, kSizes, 18, now.c_str(), u"___", u"xxx");
    const int form = qe_form_draw(kGridDialog);
    do code = treeed_wait_event();
    while (code != -3 && code != -2 && code != -8);
    qe_get_textW(kGridDialog, kGridSize, text.data(), -1);
    text.back() = 0;
    if (form > 0) qe_form_redraw(form);
  }
  if (code == -3) apply_grid(tree, grid_from_text(text.data()), event);
}

}  // namespace qe::treeed
