// One row per command: how many int32 slots an all-slots record holds, and
// the library call with the fields read through the shared layout table.
#include "link/station/links_family.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "link/frames/command_layouts.h"
#include "link/station/links_bulk.h"
#include "link/station/links_connect.h"
#include "link/station/links_fields.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

using F = LinksFields;
using O = LinksOut;
using Call = int (*)(F&, O&);

constexpr long kTextFloor = 32768;  // units of a text read back, at least
constexpr long kNameFloor = 1024;
constexpr long kObjectBytes = 80;
constexpr long kIconBytes = 766;
constexpr long kWindowStackRoom = 65536;
constexpr int kSizeOfWide = 7302;  // 88's kind as int32 from this link version on

// The library copies what the server left in the argument area: a buffer
// as large as that area can take any of it.
long area_bytes() { return std::max<long>(qe_sizeof_data(), 0) + 64; }
size_t text_room() { return size_t(std::max(kTextFloor, area_bytes() / 2)); }
size_t name_room() { return size_t(std::max(kNameFloor, area_bytes())); }

struct Row {
  int16_t command;
  int8_t slots;  // all-slots records: their int32 count
  Call call;
};

std::u16string text_of(const std::vector<char16_t>& b) {
  return std::u16string(b.data(), std::char_traits<char16_t>::length(b.data()));
}

// A text the library writes back, and the answer text from it.
int text_back(O& o, int k, int (*get)(int, int, qe_wchar*), const F& f) {
  std::vector<char16_t> b(text_room(), 0);
  const int r = get(f.s[0], f.s[1], b.data());
  b.back() = 0;
  o.t[k] = text_of(b);
  return r;
}

int object_desc(O& o, int (*get)(int, int, void*), const F& f) {
  o.b[2].assign(kObjectBytes, 0);
  return get(f.s[0], f.s[1], o.b[2].data());
}

int window_stack(F& f, O&) {
  std::vector<uint8_t> b(size_t(std::max(kWindowStackRoom, area_bytes())));
  return qe_get_window_stack(b.data(), f.s[1], f.s[2]);
}

// The station's record carries its 32-bit value at 96 as 16 bits in 94-95.
int rsc_info(F& f, O& o) {
  std::vector<uint8_t> info(256, 0);
  const int r = qe_get_rsc_info(f.s[0], info.data());
  if (r != -1) {
    std::memcpy(info.data() + 94, info.data() + 96, 2);
    o.extra.assign(info.begin(), info.begin() + 96);
  }
  return r;
}

// A second object number rides in s1's high half; only the last record of
// a frame can carry it unseen, so it is taken when just its bytes remain.
int get_tabs(F& f, O& o) {
  if (links().in.left() == 2) links_get_u16();
  int32_t first = 0;
  int32_t* tabs = nullptr;
  const int r = qe_get_tabs(f.s[0], f.s[1], &first, &tabs);
  o.v[2] = first;
  if (r > 0 && tabs) o.extra.assign(reinterpret_cast<uint8_t*>(tabs), reinterpret_cast<uint8_t*>(tabs) + 4L * r);
  if (tabs) qe_free(tabs);
  return r;
}

int mouse_info(F& f, O& o) {
  const int r = qe_mouse_info(f.s[0], f.s[1], &o.v[2], &o.v[3], &o.v[4], &o.v[5], &o.v[6]);
  for (int k = 4; k <= 6; ++k) {
    const int32_t v = o.v[k];
    o.extra.insert(o.extra.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
  }
  return r;
}

int size_of(F& f, O& o) {
  const int32_t kind = links_connect().link_version >= kSizeOfWide ? int32_t(links_get_u32()) : links_get_u16();
  (void)f;
  return qe_get_size_of(kind, &o.v[1], &o.v[2], &o.v[3], &o.v[4]);
}

int alloc_colors(F& f, O& o) {
  std::vector<int32_t> colours = f.words(2);
  const int n = int(std::min<size_t>(size_t(std::max(f.s[1], 0)), colours.size()));
  const int r = qe_alloc_colors(f.s[0], n, colours.data());
  if (r > 0)
    o.extra.assign(reinterpret_cast<uint8_t*>(colours.data()),
                   reinterpret_cast<uint8_t*>(colours.data()) + 4L * std::min<long>(r, n));
  return r;
}

int set_obj_desc(F& f, O&) {
  std::vector<uint8_t>& d = f.b[2];
  d.resize(kObjectBytes, 0);
  if (links().swap) links_swap_objects(d.data(), 1);
  return qe_set_obj_desc(f.s[0], f.s[1], d.data());
}

// The library takes a number that looks like an address for a name: a
// number from the link goes to the server as it is.
int rs_change(F& f, O&) {
  if (!_qe_addr_check(f.s[0])) return qe__rs_change(intptr_t(f.s[0]));
  return _qe_set_fkt(40, 2, intptr_t(f.s[0]), intptr_t(qe_get_task_table_id()));
}

int set_tabs(F& f, O&) {
  const std::vector<int32_t> tabs = f.words(4);
  const int n = int(std::min<size_t>(size_t(std::max(f.s[3], 0)), tabs.size()));
  return qe_set_tabs(f.s[0], f.s[1], f.s[2], n, tabs.empty() ? nullptr : tabs.data());
}

int unget_keys(F& f, O&) {
  const std::vector<int32_t> keys = f.words(2);
  const int n = int(std::min<size_t>(size_t(std::max(f.s[3], 0)), keys.size()));
  return qe_unget_keys(f.s[0], f.s[1], keys.empty() ? nullptr : keys.data(), n);
}

int set_icon(F& f, O&) {
  f.b[2].resize(kIconBytes, 0);
  return qe_set_iconW(f.s[0], f.s[1], f.b[2].data(), f.W(3));
}

int calculate_window(F& f, O& o) {
  o.b[6].assign(256, 0);
  const int style = f.s[5] == int32_t(0x80000000u) ? 0 : f.s[5];
  const int g = (f.s[7] ? 32 : 0) | (f.s[8] ? 2 : 0);
  return qe_calculate_window(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], style, g, o.b[6].data());
}

const Row kRows[] = {
    {1, 2, [](F& f, O&) { return qe_set_event_mode(f.s[0], f.s[1]); }},
    {2, 0, [](F& f, O&) { return qe_get_text_widthW(f.s[0], f.s[1], f.W(2), f.s[3]); }},
    {8, 0, [](F& f, O&) {
       LinksUnformatted raw;
       return qe_change_i_elementW(f.s[0], f.s[1], f.s[2], f.s[3], f.W(4));
     }},
    {10, 2, [](F& f, O&) { return qe_clr_g_obj(f.s[0], f.s[1]); }},
    {12, 4, [](F& f, O&) { return qe_change_g_element(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {13, 0, [](F& f, O&) { return qe_form_draw_ext(f.s[0], f.s[2], f.s[3]); }},
    {15, 3, [](F& f, O&) { return qe_unget_etext_event(f.s[0], f.s[1], f.s[2]); }},
    {16, 0, [](F&, O& o) { return qe_get_cursor(&o.v[0], &o.v[1], &o.v[2]); }},
    {19, 4, [](F& f, O&) { return qe_set_mark(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {23, 0, [](F& f, O&) { return qe_get_pos(f.s[0], f.s[1]); }},
    {24, 0, [](F& f, O&) { return qe_set_text_from(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4]); }},
    {25, 3, [](F& f, O&) { return qe_get_pvalue(f.s[0], f.s[1], f.s[2]); }},
    {26, 0, [](F& f, O&) { return qe_get_state(f.s[0], f.s[1]); }},
    {28, 4, [](F& f, O&) { return qe_obj_refresh(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {29, 0, [](F& f, O& o) {
       std::vector<char16_t> b(256, 0);
       const int r = qe_get_etext_validW(f.s[0], b.data());
       o.b[1].assign(reinterpret_cast<uint8_t*>(b.data()), reinterpret_cast<uint8_t*>(b.data()) + 512);
       return r;
     }},
    {30, 0, [](F& f, O&) { return qe_load_fontW(f.W(0), f.s[1], f.s[2]); }},
    {32, 11, [](F& f, O&) {
       return qe_set_g_view(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], f.s[6], f.s[7], f.s[8], f.s[9], f.s[10]);
     }},
    {33, 0, [](F& f, O& o) {
       std::vector<char> b(name_room(), 0);
       const int r = qe_get_bitmap_nameA(f.s[0], f.s[1], b.data());
       b.back() = 0;
       o.t8[2] = b.data();
       return r;
     }},
    {34, 2, [](F& f, O&) { return qe_obj_draw(f.s[0], f.s[1]); }},
    {35, 3, [](F& f, O&) { return qe_obj_state(f.s[0], f.s[1], f.s[2]); }},
    {36, 0, [](F& f, O&) { return qe_set_bitmap_nameA(f.s[0], f.s[1], f.A(2)); }},
    {37, 1, [](F& f, O&) { return qe_free_font(f.s[0]); }},
    {38, 3, [](F& f, O&) { return qe_change_typ(f.s[0], f.s[1], f.s[2]); }},
    {39, 1, [](F& f, O&) { return qe_get_language(f.s[0]); }},
    {40, 0, rs_change},
    {42, 0, set_tabs},
    {44, 4, [](F& f, O&) { return qe_set_obj_font(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {45, 0, [](F& f, O& o) {
       int32_t a = 0, b = 0;
       return qe_get_obj_font(f.s[0], f.s[1], &o.v[2], &o.v[3], &a, &b, nullptr);
     }},
    {46, 0, [](F& f, O&) {
       return qe_set_tab_elementW(f.s[0], f.s[1], f.s[2], f.s[3], f.W(4), f.s[5], f.s[6], f.s[7], f.s[8], f.W(9),
                                  f.W(10));
     }},
    {48, 0, [](F& f, O&) { return qe_set_pos(f.s[0], f.s[1], f.s[2]); }},
    {49, 0, [](F& f, O& o) { return qe_get_obj_size(f.s[0], f.s[1], &o.v[2], &o.v[3], &o.v[4], &o.v[5]); }},
    {50, 4, [](F& f, O&) { return qe_set_pvalue(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {51, 0, [](F& f, O&) { return qe_set_state(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {52, 0, [](F& f, O&) { return qe_set_text_unformatedW(f.s[0], f.s[1], f.W(2), f.s[3]); }},
    {60, 0, get_tabs},
    {61, 0, [](F& f, O&) { return qe_set_etextW(f.s[0], f.s[1], f.W(2), f.W(3), f.W(4)); }},
    {62, 0, [](F&, O& o) { return qe_get_screen_size(&o.v[0], &o.v[1]); }},
    {64, 4, [](F& f, O&) { return qe_obj_synchronize(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {66, 0, [](F& f, O&) { return qe_get_handling(f.s[0], f.s[1]); }},
    {67, 3, [](F& f, O&) { return qe_set_language(f.s[0], f.s[1], f.s[2]); }},
    {69, 0, [](F& f, O& o) { return text_back(o, 2, qe_get_captionW, f); }},
    {71, 9, [](F& f, O&) {
       return qe_set_obj_grid(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], f.s[6], f.s[7], f.s[8]);
     }},
    {72, 0, [](F& f, O& o) {
       return qe_get_obj_cursor(f.s[0], f.s[1], &o.v[2], &o.v[3], &o.v[4], &o.v[5], &o.v[6]);
     }},
    {75, 0, [](F& f, O& o) { return object_desc(o, qe_get_obj_desc, f); }},
    {76, 0, set_obj_desc},
    {81, 0, mouse_info},
    {83, 4, [](F& f, O&) { return qe_set_line_distance(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {87, 0, [](F& f, O& o) { return object_desc(o, qe_get_next_obj, f); }},
    {88, 0, size_of},
    {89, 0, [](F& f, O& o) {
       return qe_size_box(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], &o.v[7], &o.v[8], &o.v[9], &o.v[10]);
     }},
    {90, 0, rsc_info},
    {91, 0, [](F& f, O& o) {
       std::vector<char16_t> b(text_room(), 0);
       const int r = qe_get_textW(f.s[0], f.s[1], b.data(), f.s[3]);
       b.back() = 0;
       o.t[2] = text_of(b);
       return r;
     }},
    {92, 0, [](F& f, O&) { return qe_set_icon_fromW(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.W(5)); }},
    {93, 0, window_stack},
    {94, 0, [](F& f, O&) { return qe_set_task_iconnameW(f.W(0)); }},
    {95, 0, [](F& f, O&) { return qe_get_window_id(f.s[0], f.s[1], f.s[2]); }},
    {96, 2, [](F& f, O&) { return qe_get_length(f.s[0], f.s[1]); }},
    {100, 0, [](F& f, O& o) {
       return qe_get_ltext_info(f.s[0], f.s[1], &o.v[2], &o.v[3], &o.v[4], &o.v[5], &o.v[6], &o.v[7], &o.v[8],
                                &o.v[9], &o.v[10], &o.v[11], &o.v[12]);
     }},
    {103, 0, [](F& f, O& o) {
       std::vector<char16_t> a(text_room(), 0), b(text_room(), 0), c(text_room(), 0);
       const int r = qe_get_etextW(f.s[0], f.s[1], a.data(), b.data(), c.data());
       a.back() = b.back() = c.back() = 0;
       o.t[2] = text_of(a);
       o.t[3] = text_of(b);
       o.t[4] = text_of(c);
       return r;
     }},
    {104, 0, [](F& f, O&) { return qe_set_linfo(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4]); }},
    {106, 1, [](F& f, O&) { return qe_set_cursor_mode(f.s[0]); }},
    {109, 3, [](F& f, O&) { return qe_alloc_color(f.s[0], f.s[1], f.s[2]); }},
    {111, 0, calculate_window},
    {113, 0, [](F& f, O&) { return qe_free_color(f.s[0]); }},
    {123, 0, [](F& f, O&) {
       return qe_set_g_infoW(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], f.s[6], f.W(7), f.W(8));
     }},
    {124, 0, [](F& f, O&) { return qe_pool_copy(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {127, 0, [](F& f, O& o) { return qe_get_line_distance(f.s[0], f.s[1], &o.v[2], &o.v[3]); }},
    {130, 7, [](F& f, O&) { return qe_change_obj_size(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], f.s[6]); }},
    {131, 0, [](F& f, O&) { return qe_get_active_switch(f.s[0], f.s[1]); }},
    {133, 2, [](F& f, O&) {
       std::vector<char> b(name_room(), 0);
       return qe_get_rsc_string(f.s[0], b.data());
     }},
    {135, 5, [](F& f, O&) { return qe_obj_scroll(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4]); }},
    {136, 0, alloc_colors},
    {139, 0, unget_keys},
    {140, 2, [](F& f, O&) { return qe_move_cursor(f.s[0], f.s[1]); }},
    {141, 0, [](F& f, O&) {
       LinksUnformatted raw;
       return qe_set_obj_helpW(f.s[0], f.s[1], f.W(2));
     }},
    {143, 0, [](F& f, O& o) { return text_back(o, 2, qe_get_obj_helpW, f); }},
    {144, 0, [](F& f, O&) { return qe_set_spin_controlW(f.s[0], f.s[1], f.s[2], f.s[3], f.W(4)); }},
    {147, 0, [](F& f, O& o) {
       std::vector<char16_t> b(text_room(), 0);
       const int r = qe_get_spin_controlW(f.s[0], f.s[1], &o.v[2], &o.v[3], b.data());
       b.back() = 0;
       o.area_text = text_of(b);
       return r;
     }},
    {151, 9, [](F& f, O&) {
       return qe_set_obj_tool(f.s[0], f.s[1], f.s[2], f.s[3], f.s[4], f.s[5], f.s[6], f.s[7], f.s[8]);
     }},
    {155, 0, [](F& f, O&) {
       LinksUnformatted raw;
       return qe_change_textW(f.s[0], f.s[1], f.W(2));
     }},
    {156, 4, [](F& f, O&) { return qe_set_attr(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {157, 4, [](F& f, O&) { return qe_set_handling(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {167, 0, [](F& f, O&) { return qe_obj_delete(f.s[0], f.s[1]); }},
    {171, 4, [](F& f, O&) { return qe_set_elements(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {172, 3, [](F& f, O&) { return qe_set_color(f.s[0], f.s[1], f.s[2]); }},
    {175, 0, [](F& f, O& o) {
       std::vector<char> b(name_room(), 0);
       const int r = qe_get_name(f.s[0], f.s[1], b.data());
       b.back() = 0;
       o.t8[2] = b.data();
       return r;
     }},
    {176, 0, [](F& f, O&) { return qe_get_switch(f.s[0], f.s[1]); }},
    {177, 0, [](F& f, O&) { return qe_set_switch(f.s[0], f.s[1], f.s[2]); }},
    {178, 0, [](F& f, O&) { return qe_set_name(f.s[0], f.s[1], f.A(2)); }},
    {186, 0, set_icon},
    {187, 0, [](F& f, O& o) {
       o.b[2].assign(kIconBytes, 0);
       return qe_get_icon(f.s[0], f.s[1], o.b[2].data());
     }},
    {191, 0, [](F& f, O&) {
       LinksUnformatted raw;
       return qe_set_captionW(f.s[0], f.s[1], f.W(2));
     }},
    {192, 0, [](F& f, O& o) { return qe_get_slider(f.s[0], f.s[1], &o.v[2], &o.v[3]); }},
    {193, 0, [](F& f, O&) { return qe_set_slider(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {194, 4, [](F& f, O&) { return qe_set_color_nr(f.s[0], f.s[1], f.s[2], f.s[3]); }},
    {195, 0, [](F& f, O& o) { return qe_get_color_nr(f.s[0], &o.v[1], &o.v[2], &o.v[3]); }},
    {196, 2, [](F& f, O&) { return qe_get_color(f.s[0], f.s[1]); }},
};

std::array<const Row*, 256> build_index() {
  std::array<const Row*, 256> index{};
  for (const Row& r : kRows) index[size_t(r.command)] = &r;
  return index;
}

const Row* row_of(int32_t command) {
  static const std::array<const Row*, 256> index = build_index();
  return command > 0 && command < 256 ? index[size_t(command)] : nullptr;
}

int run_family() {
  const int32_t command = links_dispatch().command;
  const Row* row = row_of(command);
  if (!row) return 0;
  const CommandLayout* layout = command_layout(command);
  LinksFields f;
  LinksOut o;
  links_read_fields(layout, row->slots, f);
  links().result = row->call(f, o);
  links_put_answer(layout, o);
  return 0;
}

}  // namespace

LinksExecutor links_family_executor(int32_t command) { return row_of(command) ? run_family : nullptr; }

int links_family_commands(int32_t* out, int most) {
  int n = 0;
  for (const Row& r : kRows)
    if (n < most) out[n++] = r.command;
  return n;
}

}  // namespace qe::link
