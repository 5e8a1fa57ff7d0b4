#include "editors/treeed/treeed_place.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {
namespace {

enum Type {
  kBox = 0, kText = 1, kBtext = 2, kEtext = 3, kSwitch = 5, kLBox = 6, kBicon = 10, kMainMenu = 15,
  kIcon = 20, kGBox = 21, kSwitchBox = 22, kHLine = 23, kGroupBox = 24, kVLine = 25, kSlider = 26,
  kIBox = 32, kBitmap = 33, kCombo = 34, kRegister = 35, kSpin = 36
};
constexpr int kDefaultFont = 248;
constexpr int kIconRecord = 766;

bool in(int t, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), t) != types.end(); }

// The design code of a group box: kind 11, variant 0.
void set_group_box_design(Object& o) {
  constexpr int kind = 11, variant = 0;
  int code = (((kind & 7) | 8) << 4 | (variant & 0xF)) + ((kind & ~7) << 5);
  o.design = static_cast<uint8_t>(code & 0xFF);
  o.ext_data[7] = (code & 0x70) == 0x70 ? 0 : static_cast<uint8_t>((code >> 8) & 0x31);
}

void set_up_record(Object& o, const Qe_event& ev, int request, const Container& c) {
  int type = o.typ, options = request & 0x3F00;
  o.x = ev.cursor_x1, o.y = ev.cursor_y1, o.width = ev.cursor_x2, o.height = ev.cursor_y2;
  o.stat |= 0x50;
  o.font_fcolor = 0xFF, o.font_height = 0xFF;
  o.font_type = kDefaultFont, o.ext_data[1] = 0;
  set_container(o, c);
  if (type == kBicon) {
    o.attr = (o.attr & ~0x3u) | 0x1;
    if (o.height <= 24) o.attr |= 0x400;
  } else if (type == kSwitch || type == kSwitchBox) {
    o.design = 0xFF, o.handle |= 0x1;
    if (options & 0x100) o.handle |= 0x1800;
  } else if (type == kText) {
    o.design = 13;
  } else if (type == kCombo) {
    o.attr &= ~0x3u;
  } else if (type == kSlider && (options & 0x600)) {
    o.design = 6;
  }
  if ((request & 0xFF) == 0) set_group_box_design(o);
  snap_object(o);
}

void two_columns(int tree, int object, int32_t width) {
  int32_t area_w = 0, area_h = 0;
  if (qe_get_work_area(tree, object, &area_w, &area_h) < 0 || area_w <= 0) area_w = width;
  const int32_t tabs[2] = {area_w / 2, -1};
  qe_set_tabs(tree, object, 0, 2, tabs);
}

void list_contents(int tree, int object, int options, Object& o) {
  if (options & 0x100) two_columns(tree, object, o.width);
  if (options & 0x200) {
    o.event_mode = 3;
    qe_set_obj_desc(tree, object, &o);
    qe_set_obj_font(tree, object, 12, 0);
  }
  if (options & 0x400) {
    // An editable two-column table.
    o.handle |= 0x100001, o.event_mode = 3;
    qe_set_obj_desc(tree, object, &o);
    two_columns(tree, object, o.width);
    const int32_t handles[2] = {0x1000001, 0x1000001};
    qe_set_tab_ext(tree, object, QE_TAB_HANDLE, handles, 1, 2);
    std::string templ(65, '_'), valid(65, 'x');
    templ[32] = valid[32] = '\t';
    qe_set_tab_ext(tree, object, QE_TAB_TEMPLATE, templ.c_str(), 1, 1);
    qe_set_tab_ext(tree, object, QE_TAB_VALIDITY, valid.c_str(), 1, 1);
  }
  qe_set_captionW(tree, object, nullptr);
}

void one_entry(int tree, int object, int count) {
  const char* lines[1] = {"Text"};
  const int32_t values[1] = {0};
  qe_set_para_objA(tree, object, lines, values, count, 0);
}

void empty_etext(int tree, int object) {
  qe_set_etextA(tree, object, "", std::string(32, '_').c_str(), std::string(32, 'x').c_str());
}

void window_icon(Editor& ed, int tree, int object, const char* text) {
  unsigned char icon[kIconRecord] = {};
  qe__rs_change(ed.designer_forms);
  int got = qe_get_icon(-3, 25, icon);
  qe__rs_change(ed.work);
  if (got < 0) return;
  if (text) qe_set_iconA(tree, object, icon, text);
  else qe_set_iconW(tree, object, icon, nullptr);
}

int main_menus(int tree) {
  auto all = objects_of(tree);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Object& o) { return o.typ == kMainMenu; }));
}

void initial_contents(Editor& ed, int tree, int object, int options) {
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) < 0) return;
  switch (o.typ) {
    case kText: case kBtext: case kSwitch: case kGroupBox: qe_set_textA(tree, object, "Text", 0); break;
    case kEtext: empty_etext(tree, object); break;
    case kLBox: list_contents(tree, object, options, o); break;
    case 7: case 8: case kRegister:
      one_entry(tree, object, 1);
      if (options == 0x100) qe_set_attr(tree, object, 0x800, 1);
      break;
    case kBicon: window_icon(ed, tree, object, "Text"); break;
    case kIcon: window_icon(ed, tree, object, nullptr); break;
    case kMainMenu:
      qe_set_textA(tree, object, "Menu", 0);
      // The menu line appears only when the form is opened again.
      if (main_menus(tree) <= 1 && ed.form > 0) {
        qe_form_redraw(ed.form);
        ed.form = qe_form_draw(tree);
      } else {
        qe_diff_draw(tree);
      }
      break;
    case kGBox:
      if (options & 0x100) {
        o.attr |= 0x888, o.color = 254, o.elements = 0;
        qe_set_obj_desc(tree, object, &o);
      }
      qe_set_captionW(tree, object, nullptr);
      break;
    case kHLine: case kVLine:
      if (options & 0x100) qe_set_handling(tree, object, 0x1, 1);
      break;
    case kIBox: qe_set_captionW(tree, object, nullptr); break;
    case kBitmap:
      qe_set_attr(tree, object, 0x2, 1);
      qe_set_bitmap(tree, object, 0, nullptr, 0);
      break;
    case kCombo:
      one_entry(tree, object, 0);
      empty_etext(tree, object);
      break;
    case kSpin: qe_set_spin_controlA(tree, object, 2, 0, "%.0f;0.0;1.0"); break;
    default: break;
  }
}

}  // namespace

Box default_size(int type, int options, int32_t x, int32_t y, int32_t ww, int32_t wh, int32_t grid, bool on_object) {
  auto g = [grid](int32_t v) { return snap(v, grid); };
  const int32_t m = std::max(grid, 4);
  x = g(x), y = g(y);
  int32_t sw = g(200), sh = g(100);
  if (x + sw > ww - m) sw = ww - m - x;
  if (sh > std::abs(y + wh) - m) sh = std::abs(y + wh) - m;
  if (type > 36) type = 4;
  int32_t w = sw, h = sh;
  if (in(type, {1, 2, 3, 5, 7, 8, 15, 16, 17, 18, 19, 34})) w = g(120), h = g(24);
  else if (in(type, {9, 14})) w = g(100), h = g(24);
  else if (type == kBicon) w = g(120), h = 40;
  else if (type == kIcon) w = 32, h = 32;
  else if (in(type, {22, 27, 28, 29, 30, 4, 11, 12, 13, 31})) w = g(24), h = g(24);
  else if (type == kHLine) h = 1;
  else if (type == kVLine) w = 1;
  else if (type == kSlider) {
    bool upright = options & 0x500;
    w = upright ? g(24) : g(120), h = upright ? g(120) : g(24);
  } else if (type == kSpin) w = 2 * g(24), h = g(24);
  else if (type == kRegister && !on_object) {
    // Fills the window inside a margin.
    int32_t ry = g(24) + 2 * m - g(wh);
    return {m, ry, g(ww - 2 * m), std::abs(ry) - m};
  }
  return {g(x), g(y) - h, w, h};
}

void apply_minimum_size(int type, Box& b, int32_t grid) {
  int32_t mw = snap(8, grid), mh = snap(8, grid);
  if (type == kLBox) mw = snap(50, grid), mh = snap(32, grid);
  else if (type == kIcon) mw = 32, mh = 32;
  else if (type == kHLine) mh = 0;
  else if (type == kVLine) mw = 0;
  else if (type == kIBox || type == kRegister) mw = snap(32, grid), mh = snap(24, grid);
  if (b.width < mw) b.width = mw;
  if (b.height < mh) b.y -= mh - b.height, b.height = mh;
}

bool place_new_object(Qe_event& ev) {
  Editor& ed = editor();
  const int request = ed.placing;
  const int type = (request & 0xFF) == 0 ? kGroupBox : request & 0xFF;
  const int options = request & 0x3F00;
  int before = qe__rs_change(ed.work);
  Box b{ev.cursor_x1, ev.cursor_y1, ev.cursor_x2, ev.cursor_y2};
  if (b.width < 4 && b.height < 4) {
    Object w{};
    qe_get_obj_desc(ed.tree, -1, &w);
    b = default_size(type, options, b.x, b.y, w.width, w.height, ed.grid, ev.dest_name != -1);
  }
  apply_minimum_size(type, b, ed.grid);
  ev.cursor_x1 = b.x, ev.cursor_y1 = b.y, ev.cursor_x2 = b.width, ev.cursor_y2 = b.height;
  take_undo_snapshot(ed.tree, kUndoWindow, false);
  qe_set_event_mode(ed.tree, 1);
  ed.edit_mode = 1;
  Container c = ev.dest_name != -1 ? container_at(ed.tree, ev.dest_name) : Container{};
  // A standard button is numbered by its exit code, as a copy of the window expects.
  const int code = standard_button_of(type);
  int object = -1;
  {
    // A second standard button of a kind is refused: nothing to report.
    QuietErrors quiet;
    object = qe_obj_insert(ed.tree, code ? code : type, 0, -1, 0, -1, -1);
  }
  const bool inserted = code ? object == code : object >= 0;
  if (!inserted) {
    // Nothing changed: the snapshot would undo nothing.
    drop_last_snapshot();
  } else {
    if (request != kMainMenu) {
      unmark_objects(ed.tree);
      Object o{};
      if (qe_get_obj_desc(ed.tree, object, &o) >= 0) {
        set_up_record(o, ev, request, c);
        qe_set_obj_desc(ed.tree, object, &o);
      }
    }
    initial_contents(ed, ed.tree, object, options);
  }
  ed.placing = -1;
  qe__rs_change(before);
  treeed_sync_resed();
  if (!inserted) return false;
  treeed_report_change();
  ed.changed = true;
  return true;
}

}  // namespace qe::treeed
