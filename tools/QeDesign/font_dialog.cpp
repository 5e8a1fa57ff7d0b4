// The design editor's font dialog: per script group five bitmap families or
// five of the system's faces, written into the editor's copy of the table.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "tools/QeDesign/design_window.h"
#include "library/objects/choices.h"
#include "tools/QeDesign/font_lists.h"

namespace qe::qedesign {
namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kKinds = 5;
constexpr int kNames[kKinds] = {FN_NAME_0, FN_NAME_1, FN_NAME_2, FN_NAME_3, FN_NAME_4};
constexpr int kSystemPage = 1;

struct FontDialog {
  font_map_table table;
  std::vector<std::string> bitmap;
  std::vector<Face> faces;  // read on the system page's first use
  bool faces_read = false;
  int page = 0, group = 0;
  std::vector<std::string> shown[kKinds];
};

std::string name_in(const char (&slot)[QE_DESIGN_FONT_NAME_SIZE]) {
  return std::string(slot, strnlen(slot, sizeof slot));
}

// The list of one kind: the offered names, with the table's own name first
// when it is not among them (it is kept, not dropped by showing the list).
void fill_kind(FontDialog& d, int kind) {
  if (d.page == kSystemPage && !d.faces_read) {
    d.faces = system_faces(qe::platform::font_families());
    d.faces_read = true;
  }
  std::vector<std::string> names = d.page == kSystemPage ? faces_for(d.faces, d.group, kind) : d.bitmap;
  const std::string current = name_in(d.table.face[d.group][d.page * kKinds + kind]);
  auto at = std::find(names.begin(), names.end(), current);
  if (at == names.end()) {
    names.insert(names.begin(), current);
    at = names.begin();
  }
  std::vector<const char*> texts;
  std::vector<int32_t> values;
  for (const std::string& n : names) {
    texts.push_back(n.c_str());
    values.push_back(int32_t(values.size()));
  }
  qe_set_para_objA(FONT_DIALOG, kNames[kind], texts.data(), values.data(), int(texts.size()), int(at - names.begin()));
  d.shown[kind] = std::move(names);
}

void fill_all(FontDialog& d) {
  for (int k = 0; k < kKinds; ++k) fill_kind(d, k);
  for (int o : kNames) qe_obj_redraw(FONT_DIALOG, o);
}

void take_name(FontDialog& d, int kind) {
  const int position = qe_get_pvalue(FONT_DIALOG, kNames[kind], -1);
  if (position < 0 || position >= int(d.shown[kind].size())) return;
  set_face_name(d.table.face[d.group][d.page * kKinds + kind], d.shown[kind][size_t(position)]);
}

}  // namespace

bool font_dialog(Editor& e) {
  FontDialog d;
  d.table = font_table_of(e.w);
  d.bitmap = bitmap_families(e.install + "/FONTS");
  qe_set_pos(FONT_DIALOG, FN_PAGE, 0);
  qe_set_pos(FONT_DIALOG, FN_GROUP, 0);
  fill_all(d);
  const int window = qe_form_draw(FONT_DIALOG);
  int code;
  while ((code = qe_event()) != kOk && code != kCancel && code != kClose) {
    if (code == FN_PAGE || code == FN_GROUP) {
      d.page = std::clamp(qe_get_pos(FONT_DIALOG, FN_PAGE), 0, 1);
      d.group = std::clamp(qe_get_pos(FONT_DIALOG, FN_GROUP), 0, QE_DESIGN_FONT_GROUPS - 1);
      fill_all(d);
    } else if (code == FN_RESET) {
      d.table = builtin_font_table();
      fill_all(d);
    } else if (const int* k = std::find(std::begin(kNames), std::end(kNames), code); k != std::end(kNames)) {
      take_name(d, int(k - kNames));
    }
  }
  qe_form_redraw(window);
  if (code != kOk) return false;
  keep_font_table(e.w, d.table);
  return true;
}

}  // namespace qe::qedesign
