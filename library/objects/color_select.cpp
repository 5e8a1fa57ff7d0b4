// The palette dialog: tree 35 of the installation's "QeColorSelect", a grid
// of 11 x 13 palette cells and optional rows (none, default, more colours,
// cancel), placed beside the object that asks and run with qe_event.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/bmp_frame.h"
#include "library/objects/color_select.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace qe::objects {
namespace {

constexpr int kTree = 35;
constexpr int kGrid = 701, kNone = 0, kDefault = 686, kCancel = 1, kMore = 8;
constexpr int kColumns = 11, kRows = 13;
constexpr int kRowHeight = 24;
constexpr int kTableEntries = 150;
constexpr uint32_t kHidden = 0x100;
constexpr int kFocusFlags = 0x404;
constexpr int kList = 6;
constexpr int kClose = -8, kWindowGone = -80;
constexpr int kDefaultTextEntry = 26, kNoneTextEntry = 0;
constexpr int kBlanks = 100;

namespace key {
constexpr int kTab = 9, kBacktab = 0x1d, kReturn = 13, kEscape = 27, kSpace = 32;
constexpr int kHome = 0x800001, kEnd = 0x800002, kLeft = 0x800008, kUp = 0x80000b, kRight = 0x80000c,
              kDown = 0x800016, kPageUp = 0x800089, kPageDown = 0x8000b3;
}  // namespace key

// The palette number of each cell, row 0 first as the grid's bitmap stores it.
constexpr std::array<uint8_t, kColumns * kRows> kCells = {
    15,  32,  65,  64,  63,  7,   62,  33,  61,  137, 0,   88,  76,  75,  74,  73,  72,  71,  70,  69,  128,
    141, 39,  46,  25,  52,  84,  12,  4,   58,  19,  127, 140, 124, 123, 122, 121, 120, 119, 118, 117, 116,
    136, 149, 40,  47,  26,  53,  13,  85,  5,   59,  20,  130, 143, 115, 114, 113, 112, 111, 110, 109, 108,
    107, 135, 148, 36,  43,  22,  49,  9,   81,  1,   55,  16,  125, 138, 42,  68,  29,  67,  87,  28,  30,
    66,  31,  131, 144, 38,  45,  24,  11,  83,  51,  3,   57,  18,  132, 145, 106, 105, 104, 103, 102, 101,
    100, 99,  98,  134, 147, 37,  44,  23,  50,  10,  82,  2,   56,  17,  126, 139, 97,  96,  95,  94,  93,
    92,  91,  90,  89,  133, 146, 41,  48,  27,  54,  14,  86,  6,   60,  21,  129, 142,
};

// Light colours take the dark marker (icon 1), every other cell the light one (icon 0).
bool light(int colour) {
  static constexpr std::pair<int, int> kLight[] = {{0, 6},    {16, 21},  {30, 31},   {33, 33},   {55, 62},
                                                   {66, 66},  {69, 71},  {89, 91},   {98, 100},  {107, 109},
                                                   {116, 118}, {125, 149}, {160, 191}};
  return std::any_of(std::begin(kLight), std::end(kLight),
                     [&](const auto& r) { return colour >= r.first && colour <= r.second; });
}

// Texts of the optional rows, by object; empty while the resource's own stands.
std::array<std::u16string, 4>& configured() {
  static std::array<std::u16string, 4> texts;
  return texts;
}
constexpr std::array<int, 4> kConfigKinds = {1, 2, 16, 64};
constexpr std::array<int, 4> kConfigObjects = {kDefault, kMore, kNone, kCancel};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb palette_rgb(int number) {
  Rgb c;
  qe_get_color_nr(number, &c.r, &c.g, &c.b);
  return c;
}

Rgb rgb_of(int colour) {
  if (colour & int(0x80000000u)) return {(colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff};
  return palette_rgb(colour);
}

int cell_of_number(int number) {
  const auto* at = std::find(kCells.begin(), kCells.end(), number);
  return at == kCells.end() ? -1 : int(at - kCells.begin());
}

// The start cell: the colour's own, else that of the first table entry within
// 3 in every component; -1 for none.
int start_cell(int colour) {
  if (colour == -1) return -1;
  if (colour >= 0 && colour <= 255)
    if (const int cell = cell_of_number(colour); cell >= 0) return cell;
  const Rgb want = rgb_of(colour);
  for (int entry = 0; entry < kTableEntries; ++entry) {
    const Rgb c = palette_rgb(entry);
    if (std::abs(c.r - want.r) < 4 && std::abs(c.g - want.g) < 4 && std::abs(c.b - want.b) < 4)
      if (const int cell = cell_of_number(entry); cell >= 0) return cell;
  }
  return -1;
}

// The grid's picture: an 8-bit pixel a cell holding its palette number, rows
// as the table stores them, and the palette's own colours as colour table.
void send_grid() {
  constexpr int kStride = (kColumns + 3) / 4 * 4;
  constexpr uint32_t kHeader = 54 + 256 * 4, kPixels = kStride * kRows;
  std::vector<uint8_t> bmp = bmp_frame(kColumns, kRows, 8, 256, kPixels);
  for (int n = 0; n < 256; ++n) {
    const Rgb c = palette_rgb(n);
    uint8_t* e = bmp.data() + 54 + 4 * n;
    e[0] = uint8_t(c.b), e[1] = uint8_t(c.g), e[2] = uint8_t(c.r);
  }
  for (size_t cell = 0; cell < kCells.size(); ++cell)
    bmp[kHeader + cell / kColumns * kStride + cell % kColumns] = kCells[cell];
  qe_set_bitmap(kTree, kGrid, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
}

// The marker: one pixel record at the cell whose colour is the marker icon's
// entry in the resource's icon pool.
void mark(int cell) {
  if (cell < 0) return;
  qe_pixel p{};
  p.x = int16_t(cell % kColumns);
  p.y = int16_t(cell / kColumns);
  p.color = light(kCells[size_t(cell)]) ? 1 : 0;
  p.flags[0] = 1;
  qe_set_pixels(kTree, kGrid, &p, 1);
}

struct Caller {
  int rsc = -1, tree = -1, obj = -1, window = -1;
  int x = 0, y = 0, width = 0, height = 0;  // the calling tree's work area
  Object desc{};
  int dx = 0, dy = 0;  // offsets of the register cards the object lies on
  int colour = 255;    // the calling window's colour
};

bool read_caller(Caller& c) {
  c.window = qe_get_window_id(qe_getpid(), -1, c.tree);
  if (qe_get_work_area_absolut(c.tree, -1, &c.x, &c.y, &c.width, &c.height) < 0) return false;
  Object window{};
  if (!failed(qe_get_obj_desc(c.tree, -1, &window))) c.colour = window.color;
  if (c.obj == -1) return true;
  if (failed(qe_get_obj_desc(c.tree, c.obj, &c.desc))) return false;
  // A chain through the objects' own words: bounded, since nothing stops a loop.
  for (int card = c.desc.refer_to_obj, n = 0; card != -1 && n < 64; ++n) {
    Object d{};
    if (failed(qe_get_obj_desc(c.tree, card, &d))) break;
    c.dx += d.h_pos;
    c.dy += d.v_pos;
    card = d.refer_to_obj;
  }
  return true;
}

// Where the dialog's lower left corner goes.
void position_point(const Caller& c, int* px, int* py) {
  if (c.obj == -1) {
    Qe_event e;
    qe_get_event_info(&e);
    *px = e.mouse_x, *py = e.mouse_y;
    return;
  }
  if (c.desc.typ == kList) {
    int column = 0, row = 0, lx = 0, ly = 0, lw = 0, lh = 0;
    int32_t spacing = 0, line_spacing = 0;
    qe_get_obj_cursor(c.tree, c.obj, &column, &row, nullptr, nullptr, nullptr);
    qe_get_work_area_absolut(c.tree, c.obj, &lx, &ly, &lw, &lh);
    // The answer is the line distance; the outs are the list's two spacings.
    const int distance = std::max(0, qe_get_line_distance(c.tree, c.obj, &spacing, &line_spacing));
    *px = lx;
    int32_t first = 0, *tabs = nullptr;
    const int n = lx > 0 ? qe_get_tabs(c.tree, c.obj, &first, &tabs) : 0;
    for (int i = 0; tabs && i < std::min(n, column); ++i) *px += tabs[i];
    qe_free(tabs);
    *py = ly + lh - distance * (row - c.desc.v_pos + 1);
  } else {
    *px = c.x + c.desc.x;
    *py = c.y + c.height + c.desc.y;
  }
  *px += c.dx, *py += c.dy;
}

void move_down(std::initializer_list<int> objects) {
  for (int o : objects) {
    Object d{};
    if (failed(qe_get_obj_desc(kTree, o, &d))) continue;
    d.y += kRowHeight;
    qe_set_obj_desc(kTree, o, &d);
  }
}

int hide_rows(int flags) {
  int hidden = 0;
  auto hide = [&](int o) {
    qe_set_attr(kTree, o, kHidden, 1);
    ++hidden;
  };
  if (!(flags & QE_COLOR_SHOW_NONE)) hide(kNone), move_down({kMore, kDefault, kCancel});
  if (!(flags & QE_COLOR_SHOW_MORE)) hide(kMore), move_down({kDefault, kCancel});
  if (!(flags & QE_COLOR_SHOW_DEFAULT)) hide(kDefault), move_down({kCancel});
  if (!(flags & (QE_COLOR_SHOW_CANCEL | QE_COLOR_SHOW_CANCEL_FLAT))) {
    hide(kCancel);
  } else {
    Object d{};
    if (!failed(qe_get_obj_desc(kTree, kCancel, &d))) {
      d.design = (flags & QE_COLOR_SHOW_CANCEL) ? 2 : 1;
      qe_set_obj_desc(kTree, kCancel, &d);
    }
  }
  return hidden;
}

void place_window(int px, int py, int hidden) {
  Object w{};
  if (failed(qe_get_obj_desc(kTree, -1, &w))) return;
  int screen_w = 0, screen_h = 0;
  w.height -= kRowHeight * hidden;
  w.y = py - w.height;
  w.x = px;
  if (qe_get_screen_size(&screen_w, &screen_h) >= 0 && w.x + w.width > screen_w) w.x = screen_w - w.width;
  w.x = std::max(w.x, 0);
  w.y = std::max(w.y, 0);
  w.attr = (w.attr | 0x1000000u) & ~0x2u;
  qe_set_obj_desc(kTree, -1, &w);
}

// The dialog's state while it runs.
struct Dialog {
  int flags = 0;
  int cell = -1;
  int colour = -1;  // where the true-colour dialog starts
  int focus = -1;
  std::array<int, 5> order{};
  int order_size = 0;
};

void build_focus_order(Dialog& d) {
  d.order[size_t(d.order_size++)] = kGrid;
  if (d.flags & QE_COLOR_SHOW_NONE) d.order[size_t(d.order_size++)] = kNone;
  if (d.flags & (QE_COLOR_SHOW_CANCEL | QE_COLOR_SHOW_CANCEL_FLAT)) d.order[size_t(d.order_size++)] = kCancel;
  if (d.flags & QE_COLOR_SHOW_DEFAULT) d.order[size_t(d.order_size++)] = kDefault;
  if (d.flags & QE_COLOR_SHOW_MORE) d.order[size_t(d.order_size++)] = kMore;
}

void set_focus(Dialog& d, int object) {
  d.focus = object;
  qe_set_handling(kTree, object, kFocusFlags, 1);
}

void start_focus(Dialog& d, int colour) {
  if ((d.flags & QE_COLOR_SHOW_NONE) && colour == QE_COLOR_NONE) {
    qe_set_switch(kTree, kNone, 1);
    set_focus(d, kNone);
  } else if ((d.flags & QE_COLOR_SHOW_DEFAULT) && (colour == -1 || colour == QE_COLOR_DEFAULT)) {
    qe_set_switch(kTree, kDefault, 1);
    set_focus(d, kDefault);
  } else if (d.cell >= 0) {
    set_focus(d, kGrid);
  }
}

void step_focus(Dialog& d, int by) {
  int at = 0;
  while (at < d.order_size && d.order[size_t(at)] != d.focus) ++at;
  if (at == d.order_size) at = 0;
  set_focus(d, d.order[size_t((at + by + d.order_size) % d.order_size)]);
}

// A grid key: the selection moves and is marked. False for another key.
bool grid_key(Dialog& d, int k) {
  int column = d.cell < 0 ? 0 : d.cell % kColumns, row = d.cell < 0 ? 0 : d.cell / kColumns;
  switch (k) {
    case key::kLeft: --column; break;
    case key::kRight: ++column; break;
    case key::kUp: ++row; break;
    case key::kDown: --row; break;
    case key::kHome: column = 0; break;
    case key::kEnd: column = kColumns - 1; break;
    case key::kPageUp: row = kRows - 1; break;
    case key::kPageDown: row = 0; break;
    default: return false;
  }
  d.cell = std::clamp(row, 0, kRows - 1) * kColumns + std::clamp(column, 0, kColumns - 1);
  mark(d.cell);
  d.colour = kCells[size_t(d.cell)];
  return true;
}

constexpr int kGoOn = 0x7fffffff;

// The true-colour dialog from the current colour; its choice as 0x80RRGGBB.
int more_colours(const Dialog& d) {
  const int r = qe_select_true_color(kTree, -1, d.flags, d.colour);
  return r == -1 ? -1 : int(0x80000000u | uint32_t(r));
}

// A key event's result, or kGoOn.
int on_key(Dialog& d, int k) {
  const bool grid = d.focus == kGrid || d.focus == -1 || d.order_size == 1;
  if (k == key::kEscape) return -1;
  if (grid && grid_key(d, k)) return kGoOn;
  if ((d.focus == kMore && (k == key::kReturn || k == key::kSpace)) ||
      (grid && k == key::kSpace && (d.flags & QE_COLOR_SHOW_MORE)))
    return more_colours(d);
  if (k == key::kReturn) {
    if (d.focus == kDefault) return QE_COLOR_DEFAULT;
    if (grid && d.cell >= 0) return kCells[size_t(d.cell)];
    return kGoOn;
  }
  if (d.order_size > 1) {
    if (k == key::kTab || k == key::kDown) step_focus(d, 1);
    else if (k == key::kBacktab || k == key::kUp) step_focus(d, -1);
  }
  return kGoOn;
}

// Events until a result; `gone` when the server removed the window itself.
int run(Dialog& d, bool* gone) {
  for (;;) {
    const int code = qe_event();
    Qe_event e;
    qe_get_event_info(&e);
    if (code == kGrid) {
      const int row = std::clamp(e.cursor_y1, 0, kRows - 1), column = std::clamp(e.cursor_x1, 0, kColumns - 1);
      return kCells[size_t(row * kColumns + column)];
    }
    if (code == kNone) return QE_COLOR_NONE;
    if (code == kDefault) return QE_COLOR_DEFAULT;
    if (code == kCancel) return -2;
    if (code == kMore) return more_colours(d);
    if (code == kClose) return -1;
    if (code == kWindowGone) {
      *gone = true;
      return -1;
    }
    if (code == QE_KEY)
      if (const int r = on_key(d, e.button); r != kGoOn) return r;
  }
}

std::string colour_text(int colour) {
  char ctrl[64] = {};
  const int n = colour < 0 ? 0 : qe_make_text_ctrlA(ctrl, 0, -1, colour, colour);
  return std::string(ctrl, size_t(std::max(n, 0))) + std::string(colour < 0 ? 0 : kBlanks, ' ');
}

void update_cell(const Caller& c, int cell, int result) {
  int n = cell;
  if (n < 151) {
    char text[2048] = {};
    qe_get_textA(c.tree, c.obj, text, -1);
    n = text[0] == QE_TXT_CTRLA ? text[2] - '0' : qe_get_color(c.tree, c.obj);
  }
  if (n < 0) return;
  if (n >= kTableEntries) {
    const Rgb rgb = rgb_of(result);
    qe_set_color_nr(n, rgb.r, rgb.g, rgb.b);
    qe_obj_redraw(c.tree, c.obj);
  }
  qe_set_text_unformatedA(c.tree, c.obj, colour_text(n).c_str(), -1);
}

void hand_back(const Caller& c, int flags, int result, int cell, int colour_rsc) {
  if (c.obj == -1 || result == -1 || result == -2) return;
  if (flags & QE_COLOR_SET_TEXT) {
    if (result == QE_COLOR_DEFAULT || result == QE_COLOR_NONE)
      qe_set_text_from(c.tree, c.obj, colour_rsc, -2, result == QE_COLOR_DEFAULT ? kDefaultTextEntry : kNoneTextEntry);
    else qe_set_text_unformatedA(c.tree, c.obj, colour_text(result).c_str(), -1);
  } else if ((flags & QE_COLOR_SET_CELL) && result != QE_COLOR_DEFAULT) {
    update_cell(c, cell, result);
  }
}

int load_resource() {
  char dir[2000] = {};
  if (qe_get_rscpath(dir) < 0) return -1;
  const std::string path = std::string(dir) + "/RSC/QeColorSelect";
  // A missing resource means no dialog, not the server's error box.
  if (access((path + ".rsc").c_str(), R_OK) != 0) return -1;
  const int expert = qe_set_expert_mode(0);
  const int rsc = qe_rs_loadA(path.c_str());
  qe_set_expert_mode(expert);
  return rsc;
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_select_color(int tree, int obj, int flags, int colour, int cell) {
  Caller c;
  c.rsc = qe_rs_name();
  c.tree = tree;
  c.obj = obj;
  if (!read_caller(c)) return -1;
  // The calling list is asked while its own resource is the current one.
  int px = 0, py = 0;
  position_point(c, &px, &py);
  const int rsc = load_resource();
  if (rsc < 0) {
    if (c.rsc != -1) qe__rs_change(c.rsc);
    return -1;
  }
  for (size_t i = 0; i < kConfigKinds.size(); ++i)
    if (!configured()[i].empty()) qe_set_text_unformatedW(kTree, kConfigObjects[i], configured()[i].c_str(), -1);
  place_window(px, py, hide_rows(flags));
  Dialog d;
  d.flags = flags;
  build_focus_order(d);
  d.cell = start_cell(colour);
  d.colour = colour;
  mark(d.cell);
  send_grid();
  start_focus(d, colour);
  if (c.colour != 255) qe_set_color(kTree, -1, c.colour);
  const int window = qe_form_draw_ext(kTree, c.window, 0xcc);
  bool gone = false;
  const int result = window > 0 ? run(d, &gone) : -1;
  if (window > 0 && !gone) qe_form_redraw(window);
  if (c.rsc != -1) qe__rs_change(c.rsc);
  hand_back(c, flags, result, cell, rsc);
  qe_rs_free(rsc);
  if (c.rsc != -1) qe__rs_change(c.rsc);
  return result;
}

QE_API int qe_select_color_config(int kind, const qe_wchar* text) {
  for (size_t i = 0; i < kConfigKinds.size(); ++i)
    if (kConfigKinds[i] == kind) configured()[i] = text ? text : u"";
  return 0;
}

}  // extern "C"
