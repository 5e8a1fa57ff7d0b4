// The editor's side of the design file: old-style conversion, derived fields, the
// version rule and the name of the user's conf.path.
#include "library/resources/design_edit.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "library/resources/design_file_internal.h"

namespace qe::design {
namespace {

constexpr int kWindow = 0, kList = 1;
constexpr int32_t kTimer2 = 300000;
constexpr int32_t kUnset = -1;

uint32_t byte_of(int32_t word) { return uint32_t(word) & 0xFFu; }

// Seven words packed from the editor's window-frame settings.
void pack_old_frame(design_header& h) {
  const int32_t* p = h.window_frame_table.word;
  auto b = [p](int k) { return byte_of(p[k]); };
  h.old_frame_1 = int32_t((b(16) << 16) + (b(8) << 8) + b(1));
  h.old_frame_2 = int32_t(b(0) | 0x80000000u);
  h.old_frame_3 = int32_t((b(4) << 16) + (b(2) << 8) + b(3));
  h.old_frame_4 = int32_t((b(11) << 16) + (b(9) << 8) + b(10));
  h.old_frame_5 = int32_t((b(20) << 24) + (b(19) << 16) + (b(17) << 8) + b(18));
  h.old_frame_6 = int32_t((b(23) << 24) + (b(21) << 16) + (b(15) << 8) + b(13));
  h.old_frame_7 = int32_t((b(22) << 8) + b(14));
}

void copy_style(design_style& to, const design_style& from) {
  to = from;
  int32_t& sizes = to.word[27];
  // A copy without its second size takes the first one for both.
  if (((uint32_t(sizes) >> 8) & 0xFFu) == 0) sizes = int32_t(byte_of(sizes) * 257u);
}

void derive_styles(design_header& h, int options) {
  design_style* s = h.design_styles;
  for (int i : {2, 4, 7}) copy_style(s[i], s[kWindow]);
  copy_style(s[3], s[kList]);
  copy_style(s[8], s[kList]);
  if (!(options & QE_DESIGN_EDITED_STYLE_5)) {
    copy_style(s[5], s[kList]);
    const bool framed = options & QE_DESIGN_PARAMETER_FRAME;
    s[5].word[0] = framed ? 2 : 0;
    s[5].word[1] = framed ? 2 : 1;
    s[5].word[12] = framed ? 0 : 7;
    s[5].word[13] = 0;
  }
  if (!(options & QE_DESIGN_EDITED_STYLE_6)) copy_style(s[6], s[kList]);
  s[4].word[0] = 0;
  s[4].word[1] = 0;
  s[4].word[32] = s[kWindow].word[32];
  s[7].word[2] = h.box_frame_color;
  for (design_style& d : h.design_styles) d.word[24] = d.word[25] = d.word[26] = 8;
  s[kWindow].word[29] = h.menu_text_color;
  s[kWindow].word[31] = h.menu_color;
  h.frame_styles[13] = {9, 0, 0, h.frame_styles[13].color_2};
  h.frame_styles[15] = {7, 6, 0, h.frame_styles[15].color_2};
  h.frame_styles[3].kind = h.frame_styles[0].kind;
  h.frame_styles[3].width = h.frame_styles[0].width;
  for (control_style& c : h.control_styles) c.word[18] = h.control_styles[2].word[18];
}

}  // namespace
}  // namespace qe::design

using namespace qe::design;

extern "C" {

QE_API int qe_design_conf_path(const char* directory, char* path, int size) {
  if (!directory || !path || size <= 0) return -1;
  const int n = std::snprintf(path, size_t(size), "%s/" QE_CONF_PATH_NAME, directory);
  if (n < 0 || n >= size) {
    path[0] = 0;
    return -1;
  }
  return n;
}

QE_API int qe_design_convert_old_styles(design_header* h) {
  if (!h) return 0;
  design_style& w = h->design_styles[kWindow];
  design_style& four = h->design_styles[4];
  if (uint32_t(w.word[28]) & 0x80000000u) return 0;
  const int32_t captions = int32_t(uint32_t(h->active_caption_color) + 65536u * uint32_t(h->inactive_caption_color));
  for (design_style* s : {&w, &four})
    for (int k : {2, 6, 10, 30}) s->word[k] = captions;
  if (w.word[0] == 2 && w.word[1] >= 3 && w.word[5] <= 0) {
    w.word[5] = 0;
    w.word[4] = 2;
    w.word[28] = int32_t(0x8000F300u);
    w.word[32] = int32_t(uint32_t(w.word[32]) | 0x20200000u);
  } else if (!(h->flags_b & 0x20)) {
    w.word[28] = int32_t(0x8003CC08u);
    if (w.word[0] == 7) w.word[1] += 0x20000;
    w.word[32] = int32_t(uint32_t(w.word[32]) | 0x83830000u);
  } else {
    if (w.word[0] == 3) w.word[0] = 7;
    w.word[32] = int32_t(uint32_t(w.word[32]) | 0x200000u);
    w.word[28] = int32_t(0x8008CC00u);
  }
  four.word[28] = w.word[28];
  four.word[32] = w.word[32];
  for (int k = 4; k <= 7; ++k) four.word[k] = w.word[k];
  return 1;
}

QE_API void qe_design_complete_for_writing(design_header* h, int options) {
  if (!h) return;
  h->caption_height_2 = h->caption_height;
  h->timer_2 = kTimer2;
  h->mouse_form_count = QE_DESIGN_MOUSE_FORMS;
  h->font_group_count = QE_DESIGN_FONT_GROUPS;
  h->flags_a |= QE_DESIGN_A_OLD_FRAME | QE_DESIGN_A_WINDOW_FRAME_TABLE | QE_DESIGN_A_WRITER_BITS;
  if (h->menu_select_color != kUnset || h->menu_select_text_color != kUnset || h->menu_select_color2 != kUnset)
    h->flags_a |= QE_DESIGN_A_MENU_SELECT_COLORS;
  else
    h->flags_a &= ~QE_DESIGN_A_MENU_SELECT_COLORS;
  h->flags_b |= QE_DESIGN_B_MENU_COLORS;
  pack_old_frame(*h);
  derive_styles(*h, options);
}

QE_API int qe_design_editor_version(const qe_design_symbol* symbols, int count, int* leading) {
  int version = 12, lead = 0;
  bool gap = false;
  for (int i = 0; symbols && i < count; ++i) {
    const qe_design_symbol& s = symbols[i];
    const bool present = s.data && s.size > 0;
    if (!present) gap = true;
    else if (!gap) ++lead;
    if (present && s.size != QE_DESIGN_ICON_SIZE && s.size != QE_DESIGN_ICON_SIZE + 2) version = 13;
  }
  if (leading) *leading = lead;
  return version;
}

QE_API void qe_design_default_icon_header(void* icon) {
  if (icon) default_icon_header(static_cast<uint8_t*>(icon));
}

}  // extern "C"
