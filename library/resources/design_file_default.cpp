// The built-in design: the server's "CONFIG/qe.conf" is written from it at build time.
// Colours and fonts are the design editor's defaults; symbols and mouse forms are small
// valid images until drawn ones replace them.
#include <cstring>
#include <initializer_list>

#include "library/resources/design_file.h"
#include "library/resources/design_file_internal.h"
#include "library/core/heap.h"

namespace qe::design {
namespace {

constexpr int kSymbolElements = 2;
constexpr int kSymbolSize = 52 + 48 + kSymbolElements * 12;

// A 32 x 32 vector object like the editor's new symbols: one list, a position and a
// rectangle inset by a few units depending on the symbol number.
void make_symbol(uint8_t* p, int index) {
  std::memset(p, 0, kSymbolSize);
  const int32_t header[11] = {2, 52, 0, -31, 32, 32, 2, 0x70a, kSymbolSize, 0, 1};
  for (int i = 0; i < 11; ++i) store_le32(p + i * 4, uint32_t(header[i]));
  store_le32(p + 52 + 40, kSymbolElements);
  uint8_t* e = p + 52 + 48;
  int inset = 2 + index % 8;
  e[0] = 0;  // position
  store_le32(e + 4, uint32_t(inset));
  store_le32(e + 8, uint32_t(-31 + inset));
  e[12] = 2;  // rectangle
  store_le32(e + 16, uint32_t(32 - 2 * inset));
  store_le32(e + 20, uint32_t(32 - 2 * inset));
}

// An arrow pointer in file layout: rows bottom-up, transparent pixels colour 0 with
// their mask bit (first pixel in the high bit) set.
void make_mouse_form(mouse_form* m) {
  default_icon_header(m->icon);
  uint8_t* colours = m->icon + QE_DESIGN_ICON_HEADER_SIZE;
  uint8_t* mask = colours + 512;
  for (int y = 0; y < 32; ++y) {
    int row = 31 - y;
    for (int x = 0; x < 32; ++x) {
      bool opaque = y < 16 && x <= y;
      int i = row * 32 + x;
      if (!opaque) {
        mask[i / 8] |= uint8_t(0x80 >> (i % 8));
        continue;
      }
      uint8_t colour = (x == 0 || x == y || y == 15) ? 0 : 15;
      colours[i / 2] |= uint8_t(i % 2 ? colour : colour << 4);
    }
  }
}

uint32_t byte_of(int32_t v) { return uint32_t(v) & 0xFF; }

// The seven packed words that readers without the full table use.
void pack_old_frame(design_header& h) {
  auto P = [&](int k) { return byte_of(h.window_frame_table.word[k]); };
  h.old_frame_1 = int32_t((P(16) << 16) + (P(8) << 8) + P(1));
  h.old_frame_2 = int32_t(uint32_t(h.window_frame_table.word[0]) | 0x80000000u);
  h.old_frame_3 = int32_t((P(4) << 16) + (P(2) << 8) + P(3));
  h.old_frame_4 = int32_t((P(11) << 16) + (P(9) << 8) + P(10));
  h.old_frame_5 = int32_t((P(20) << 24) + (P(19) << 16) + (P(17) << 8) + P(18));
  h.old_frame_6 = int32_t((P(23) << 24) + (P(21) << 16) + (P(15) << 8) + P(13));
  h.old_frame_7 = int32_t((P(22) << 8) + P(14));
}

void default_header(design_header& h) {
  std::memset(&h, 0, sizeof h);
  h.version = QE_DESIGN_VERSION;
  h.legacy_1 = 1;
  h.legacy_2 = 4;
  h.legacy_3 = 2;
  h.legacy_4 = 1024;
  h.legacy_5 = 768;
  h.menu_select_color = h.menu_select_text_color = h.menu_select_color2 = -1;
  h.flags_a = QE_DESIGN_A_EDIT_FRAME_COLOR | QE_DESIGN_A_OLD_FRAME | QE_DESIGN_A_WINDOW_FRAME_TABLE |
              QE_DESIGN_A_WRITER_BITS;
  h.flags_b = QE_DESIGN_B_SELECT_COLORS | QE_DESIGN_B_MENU_COLORS;
  h.edit_frame_color = 7;
  h.group_font = 56 | 12 << 8;
  h.extra_colors = 0xFFFF;  // both indices not set
  h.box_frame_color = -1;
  h.active_caption_color = 14;
  h.inactive_caption_color = 8;
  h.image_select_color = 14;
  h.desktop_color = -1;
  h.colour_29 = 7;
  h.menu_color = 7;
  h.menu_select_back_color = 7;
  h.face_color = 8;
  h.scroll_colors = -1;
  h.window_color = 8;
  h.select_color = 4;
  h.select_text_color = 15;
  h.edit_back_color = h.value_back_color = -1;
  h.button_color = 15;
  h.caption_text_color = h.inactive_caption_text_color = h.highlight_text_color = -1;
  h.dialog_color_1 = 14;
  h.dialog_color_2 = -1;
  h.symbol_color = -1;
  h.menu_text_color_2 = -1;
  h.font_height = 12;
  h.font_type = 2;
  h.input_font_height = h.list_font_height = 16;
  h.input_font_type = h.list_font_type = 56;
  h.menu_font_height = h.caption_font_height = 12;
  h.menu_font_type = h.caption_font_type = 58;
  h.spare_font_height = 12;
  h.spare_font_type = 56;
  h.dialog_font_height = 16;
  h.dialog_font_type = 58;
  h.caption_height = h.caption_height_2 = 24;
  h.menu_height = 24;
  const uint8_t bytes[8] = {100, 28, 4, 1, 0, 0, 1, 0};
  std::memcpy(h.byte_settings, bytes, sizeof bytes);
  h.legacy_83 = 500000;
  h.timer_1 = h.timer_2 = 300000;
  h.focus_style = 1;
  h.icon_label = int32_t(100u | 60u << 8 | 56u << 16 | (12u | 0x80u) << 24);

  for (frame_style& f : h.frame_styles) f = {0, 1, 0, -1};
  h.frame_styles[3].kind = h.frame_styles[0].kind;
  h.frame_styles[3].width = h.frame_styles[0].width;
  h.frame_styles[13] = {9, 0, 0, -1};
  h.frame_styles[15] = {7, 6, 0, -1};
  for (design_style& s : h.design_styles) {
    s.word[1] = 1;
    s.word[3] = h.flags_a;
    s.word[24] = s.word[25] = s.word[26] = 8;
    s.word[28] = int32_t(0x80000100u);  // a flat style with style flags
    s.word[32] = 24 + 15;               // caption height
  }
  h.design_styles[0].word[29] = h.menu_text_color;
  h.design_styles[0].word[31] = h.menu_color;
  for (control_style& s : h.control_styles) {
    s.word[1] = 1;
    s.word[8] = 7;
    s.word[9] = 8;
  }
  // The editor's preset of the window-frame table.
  std::memset(&h.window_frame_table, 0xFF, sizeof h.window_frame_table);
  int32_t* w = h.window_frame_table.word;
  w[0] = 0;
  w[1] = 28;
  for (int k : {2, 3, 8, 9, 10, 16, 17, 18}) w[k] = 2;
  w[38] = w[58] = 0;
  pack_old_frame(h);
  h.keyboard_style = {{0, 0}, 0, -1, -1, -1, -1, -1, -1, -1, -1};
  h.mouse_form_count = QE_DESIGN_MOUSE_FORMS;
  h.font_group_count = QE_DESIGN_FONT_GROUPS;
  h.symbol_count = QE_DESIGN_SYMBOLS;
}

}  // namespace
}  // namespace qe::design

extern "C" QE_API qe_design* qe_design_create_default(void) {
  using namespace qe::design;
  auto* design = static_cast<qe_design*>(qe_alloc(long(sizeof(qe_design))));
  if (!design) return nullptr;
  default_header(design->header);
  for (int i = 0; i < QE_DESIGN_SYMBOLS; ++i) {
    auto* data = static_cast<uint8_t*>(qe_alloc(kSymbolSize));
    if (!data) {
      qe_design_destroy(design);
      return nullptr;
    }
    make_symbol(data, i);
    design->symbols[i] = {kSymbolSize, 0, data};
    design->symbol_count = i + 1;
  }
  for (mouse_form& m : design->mouse_forms) make_mouse_form(&m);
  design->has_mouse_forms = 1;
  design->has_font_table = 1;  // all zero: the server keeps its own table
  return design;
}
