// The setters of one aspect of an object: its position (48), handling bits
// (157), attribute bits (156), state bits (51) and switch state (177), with
// the radio-group switching.
#include <algorithm>
#include <utility>
#include <cstring>

#include "server/core/pointer_hover.h"
#include "server/core/handlers.h"
#include "server/core/pending_press.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/resize_layout.h"
#include "server/forms/placement.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/object_drawing.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/trees.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_lists.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/win32/display_open.h"
#include "server/web/web_display.h"
#include "server/web/web_state.h"

namespace qe {
namespace {

constexpr uint32_t kAttrCentre = 0x2;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrMirrored = 0x200;
constexpr uint32_t kAttrZoomX = 0x4000, kAttrZoomY = 0x8000;
constexpr uint32_t kWindowCentred = 0x1000000, kWindowMirrored = 0x2000000;
constexpr int32_t kModeRefresh = -99;
constexpr int kFlagEventHidden = 162;

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

bool shown(const obj_rec* o) { return !obj_hidden(o); }

// The element table of a choice object; edit fields have none.
state_desc* state_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  if (!is_state_type(o->typ) || o->structur < 0 || o->structur >= g.state_desc_count || !g.state_descs) return nullptr;
  return &g.state_descs[o->structur];
}

list_rec* list_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[o->structur];
}

ltext_rec* ltext_of(const obj_rec* o) {
  int32_t n = 0;
  ltext_rec* t = ltext_table(&n);
  return t && o->structur >= 0 && o->structur < n ? &t[o->structur] : nullptr;
}

constexpr int kLtextCurrent = 3, kLtextCursor = 4;

void note_event_hidden(const obj_rec* o) {
  if (o == handled_object() && (o->attr & kAttrInvisible) && any_modal_window()) set_state_flag(kFlagEventHidden);
}

// Edit fields and combo boxes: selection anchor and cursor in one word.
int32_t edit_position(obj_rec* o, int32_t pos) {
  o->h_pos = int16_t(pos & 0xfff);
  o->v_pos = (pos >> 16) & 0xfff;
  o->h_step = -1;
  const window_rec* focus = find_task_focus_window();
  if ((o->handle & kHandleFocus) && focus && focus == find_window_of_obj(o)) {
    o->handle &= ~kHandleFocus;
    (void)SetActiveInputObject(o, 1);
    o->handle |= kHandleFocus;
  } else {
    _obj_draw(o);
  }
  o->work2 = 1;  // drawn: a value set along with the cursor is not drawn again
  return 0;
}

int32_t element_position(obj_rec* o, int32_t pos) {
  state_desc* d = state_of(o);
  if (!d || pos < 0 || pos >= d->count) return refuse(kErrElementPos);
  if (pos == d->current) return 0;
  // The browsers drop the objects of the page that goes.
  if (o->typ == QE_REGISTER) (void)httpd_msg(reinterpret_cast<intptr_t>(o), 18, d->current);
  d->current = int16_t(pos);
  if (shown(o)) redraw_obj(o);
  return 0;
}

void set_mark(list_rec* l, int32_t line, bool on) {
  if (!l->marks || line < 0 || line >= l->line_count) return;
  const uint8_t bit = uint8_t(1u << (line & 7));
  if (on) l->marks[line >> 3] |= bit;
  else l->marks[line >> 3] &= uint8_t(~bit);
}

int32_t list_position(obj_rec* o, int32_t pos);

// The other list a list passes its line to, with the link cut meanwhile.
void pass_to_linked(obj_rec* o, list_rec* l, int32_t line) {
  if (l->sync[0] >= 0) return;
  const int32_t partner_number = l->sync[0] & 0x7fffffff;
  obj_rec* partner = nullptr;
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == partner_number && r != o) partner = r;
  if (!partner || partner->typ != o->typ || partner->event_mode != o->event_mode) return;
  const int32_t link = l->sync[0];
  l->sync[0] = -1;
  (void)list_position(partner, line);
  l->sync[0] = link;
}

int32_t list_position(obj_rec* o, int32_t pos) {
  list_rec* l = list_of(o);
  if (!l) return 0;
  if ((pos & 0xffffff) == l->current) return 0;
  int32_t line = 0, column = 0;
  if (pos == -1) line = 0;
  else if (pos < 0) line = pos & 0x7fffffff;
  else if (l->line_count <= 0xffff) line = pos & 0xffff, column = (pos >> 16) & 0xffff;
  else line = pos;
  (void)list_expand_to_line(o, line);
  line = std::clamp(line, 0, std::max(0, l->line_count - 1));
  const int32_t before = l->current;
  if (line == before && column == l->second) return 0;
  l->current = line, l->second = column;
  if (o->event_mode == 1) set_mark(l, before, false), set_mark(l, line, true);
  if (shown(o)) redraw_obj(o);
  // v_length is the scroll range; the rows on screen come from the work area,
  // else from the list's last drawing.
  int32_t visible = list_visible_rows(o, list_work_area(o), false);
  if (visible <= 0) visible = l->visible_rows;
  // The browsers tell this scroll from others by its fragments.
  const bool was_following = std::exchange(web_state().list_to_current, true);
  if (line < o->v_pos) (void)ScrollWindow(0, nullptr, o, line, o->h_pos);
  else if (visible > 0 && line > o->v_pos + visible - 1) (void)ScrollWindow(0, nullptr, o, line - visible + 1, o->h_pos);
  web_state().list_to_current = was_following;
  pass_to_linked(o, l, line);
  return 0;
}

int32_t slider_position(obj_rec* o, int32_t pos) {
  if (pos == o->v_pos || o == handled_object()) return 0;
  const bool negatives = (o->h_pos & 0x3) == 0x3;
  if (pos > o->v_length || (pos < 0 && !(negatives && pos > -o->v_length))) return refuse(kErrSliderPos);
  o->v_pos = pos;
  if (shown(o)) redraw_obj(o);
  return 0;
}

int32_t ibox_position(obj_rec* o, int32_t pos) {
  ltext_rec* t = ltext_of(o);
  const int32_t count = t ? t->line_count : 0;
  if (pos < 0 || pos >= count) return refuse(kErrIboxPos);
  t->word[kLtextCurrent] = pos;
  t->word[kLtextCursor] = t->word[kLtextCursor + 1] = -1;
  if (shown(o)) redraw_obj(o);
  return 0;
}

int32_t spin_position(obj_rec* o, int32_t pos) {
  auto* s = static_cast<spin_rec*>(o->ext_rec);
  if (!s) return 0;
  const int32_t count = s->value[0];
  if (pos == s->value[1] && pos > 0 && pos < count - 1) return 0;
  s->value[1] = std::clamp(pos, 0, std::max(0, count - 1));
  if (s->text) s->text[0] = 0;
  if (shown(o)) redraw_obj(o);
  return 0;
}

// Mode -99: the object's area drawn again from its window's tree.
void refresh_area(obj_rec* o) {
  window_rec* w = find_window_of_obj(o);
  if (!w || o->typ == QE_SUB_MENU) return;
  if (w->active_input == o) w->active_input = nullptr, o->handle &= ~kHandleFocus;
  const auto index = int32_t(w - window_stack().data());
  (void)regenerate_window(index, o->x, o->y, o->width, o->height);
}

// The height kept free at the bottom of the screen (for the icon line)
// stays out of the centring.
void centre_window(obj_rec* o) {
  const ScreenState& s = screen_state();
  const int32_t reserve = placement_metrics().icon_line;
  int32_t min_x = 0;
  for (const platform::Rect& m : s.monitors) min_x = std::min(min_x, m.left);
  o->x = o->design_rect[0] = int32_t((int64_t(o->width) + s.width_1 + min_x) / 2);
  o->y = o->design_rect[1] = int32_t((int64_t(o->height) - reserve + s.height_1) / 2 + reserve);
}

// Resets design x and width (or y and height) of the window and all later objects.
void reset_design(obj_rec* head, bool horizontal) {
  for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) {
    if (horizontal) r->design_rect[0] = r->x, r->design_rect[2] = r->width;
    else r->design_rect[1] = r->y, r->design_rect[3] = r->height;
  }
}

void attr_consequences(obj_rec* o, uint32_t before, uint32_t bits, int32_t mode) {
  const uint32_t changed = before ^ o->attr;
  if (o->typ == QE_FIRSTOBJECT) {
    if ((changed & kAttrMaximised) && find_window_of_obj(o)) {
      if (o->attr & kAttrMaximised) (void)maximize_window(find_window_of_obj(o), nullptr);
      else (void)restore_window(find_window_of_obj(o));
      (void)update_window_geometry(o);
    }
    return;
  }
  if (!(changed & 0x1c01d1b)) return;
  if (o->typ == QE_G_BOX) gbox_refit_view(o);
  if (o->attr & kAttrNoAutoRefresh) {
    if (mode == 1 && (bits & kAttrInvisible)) refresh_area(o);
    return;
  }
  const bool menu = o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU;
  if (menu && update_menu_bar(o) == 1 && !(bits & kAttrInvisible)) return;
  if (((bits & kAttrInvisible) && mode == 1) || o->typ == QE_MAIN_MENU) refresh_area(o);
  else _obj_draw(o);
}

}  // namespace

int32_t set_pos(obj_rec* o, int32_t pos) {
  switch (o->typ) {
    case QE_ETEXT:
    case QE_COMBO_BOX:
      if ((uint32_t(pos) >> 24) == 0x80) return edit_position(o, pos);
      return element_position(o, pos);
    case QE_P_BOX:
    case QE_SELECTION_BOX:
    case QE_REGISTER:
      return element_position(o, pos);
    case QE_L_BOX:
      return list_position(o, pos);
    case QE_SLIDER_BOX:
      return slider_position(o, pos);
    case QE_I_BOX:
      return ibox_position(o, pos);
    case QE_SPIN_CONTROL:
      return spin_position(o, pos);
    default:
      return refuse(kErrPosType);
  }
}

int32_t set_handling(obj_rec* o, uint32_t bits, int32_t on) {
  if (on != 0 && on != 1) return refuse(kErrHandlingMode);
  Object copy = *o;
  copy.handle = on ? (copy.handle | bits) : (copy.handle & ~bits);
  return set_obj_desc(o, &copy);
}

int32_t set_attr(obj_rec* o, uint32_t bits, int32_t mode, bool by_number) {
  if (mode != 0 && mode != 1 && mode != kModeRefresh) return refuse(kErrAttrMode);
  if (mode == kModeRefresh) {
    refresh_area(o);
    note_event_hidden(o);
    return 0;
  }
  const uint32_t before = o->attr;
  if ((o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU) && (bits & kAttrInvisible) && bits != 0) {
    const bool hidden = before & kAttrInvisible;
    if (mode == 1 && !hidden) change_menu_item(o);
    if (mode == 0 && hidden) insert_menu_item(o);
  }
  if (bits == 0) {
    o->attr = 0;
  } else if (mode == 0) {
    o->attr &= ~bits;
  } else {
    if ((bits & kAttrMaximised) && !(o->attr & kAttrMaximised)) {
      Object copy = *o;
      copy.attr |= kAttrMaximised;
      (void)set_obj_desc(o, &copy);
    }
    o->attr |= bits;
    if (bits & kAttrBitmap) o->elements = int16_t(o->elements & ~0xFC0);
  }
  if (o->typ == QE_MAIN_MENU && (before & kAttrInvisible) && !(o->attr & kAttrInvisible)) {
    obj_rec* head = tree_head(o);
    head->elements = int16_t(head->elements | 0x1000);
  }
  bool skip_design = false;
  if (o->typ == QE_FIRSTOBJECT) {
    if (mode == 1 && (bits & kAttrCentre)) centre_window(o);
    if (window_rec* w = find_window_of_obj(o)) {
      w->flags = (w->flags & ~(kWindowCentred | kWindowMirrored)) | ((o->attr & kAttrCentre) ? kWindowCentred : 0) |
                 ((o->attr & kAttrMirrored) ? kWindowMirrored : 0);
      skip_design = mode == 1 && (bits & kAttrMirrored);
    }
    const bool had = (before & (kAttrZoomX | kAttrZoomY)) != 0;
    if (!skip_design && had && !(o->attr & kAttrZoomX) && (before & kAttrZoomX)) reset_design(o, true);
    if (!skip_design && had && !(o->attr & kAttrZoomY) && (before & kAttrZoomY)) reset_design(o, false);
  }
  attr_consequences(o, before, bits, mode);
  note_event_hidden(o);
  return 0;
}

int32_t set_state(obj_rec* o, uint32_t bits, int32_t on, bool by_number) {
  if (on != 0 && on != 1) return refuse(kErrStateMode);
  if (by_number && o == handled_object()) return 0;
  if (o->typ == QE_G_BOX && (bits & kStatChecked)) return set_switch(o, on);
  if (bits == 0) o->stat = 0;
  else o->stat = uint8_t(on ? (o->stat | bits) : (o->stat & ~bits));
  if (o == mouse_over_object() && !(o->stat & kStatChecked)) o->stat &= uint8_t(~0x1);
  if (o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU) {
    if (!(o->attr & kAttrInvisible)) (void)update_menu_bar(o);
  } else if (shown(o)) {
    redraw_obj(o);
  }
  return 0;
}

namespace {

// While a group switches, members are drawn in their plain look: the
// mouse-over drawing state is neutral and put back afterwards.
class NeutralHover {
 public:
  NeutralHover() : was_(test_state_flag(kFlagMouseOverLook)) { clear_state_flag(kFlagMouseOverLook); }
  ~NeutralHover() {
    if (was_) set_state_flag(kFlagMouseOverLook);
  }
  NeutralHover(const NeutralHover&) = delete;
  NeutralHover& operator=(const NeutralHover&) = delete;

 private:
  static constexpr int kFlagMouseOverLook = 89;
  int32_t was_;
};

}  // namespace

void select_radio(obj_rec* o) {
  if (!(o->handle & kHandleRadio)) return;
  NeutralHover neutral;
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == o || !(r->handle & kHandleRadio) || r->group != o->group || r->refer_to_obj != o->refer_to_obj ||
        r->refer_to_nr != o->refer_to_nr || r->stat == 0)
      continue;
    if (r == mouse_over_object()) {  // the hover look shows it off
      r->stat = 0;
      process_hover();
      continue;
    }
    if (r->typ == QE_G_BOX) {
      (void)set_switch(r, 0);
      continue;
    }
    r->stat = 0;
    if (r->typ == QE_MAIN_MENU || r->typ == QE_SUB_MENU) {
      if (!(r->attr & kAttrInvisible)) (void)update_menu_bar(r);
    } else if (shown(r)) {
      redraw_obj(r);
    }
  }
}

int32_t set_switch(obj_rec* o, int32_t on) {
  if (on != 0 && on != 1) return refuse(kErrSwitchValue);
  if (o->typ == QE_G_BOX) {
    const int32_t r = gbox_set_switch(o, on);
    if (r == 1 && shown(o)) redraw_obj(o);
    return r;
  }
  const bool switchable = obj_is_button(o) || o->typ == QE_SWITCH;
  if (!switchable) return refuse(kErrSwitchType);
  const bool is_on = (o->stat & kStatChecked) != 0;
  if (is_on == bool(on)) return 0;
  if (o->typ != QE_SWITCH && o->typ != QE_SWITCH_BOX && !(o->handle & (kHandleRadio | kHandleDoubleState))) return 0;
  const bool pressing = pressed_object() != nullptr;
  if (on) {
    select_radio(o);
    o->stat |= kStatChecked;
  } else {
    o->stat = 0;
  }
  if (shown(o)) redraw_obj(o);
  if (!pressing) clear_pressed_obj();
  return 0;
}

namespace handlers {

int32_t set_pos(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  return o ? qe::set_pos(o, c.arg[2]) : -1;
}

int32_t set_handling(Call& c) {
  if (c.arg[3] != 0 && c.arg[3] != 1) return refuse(kErrHandlingMode);
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  Object copy = *o;
  copy.handle = c.arg[3] ? (copy.handle | uint32_t(c.arg[2])) : (copy.handle & ~uint32_t(c.arg[2]));
  return qe::set_obj_desc(c.arg[0], c.arg[1], &copy);
}

int32_t set_attr(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_attr(o, uint32_t(c.arg[2]), c.arg[3], true) : -1;
}

int32_t set_state(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  return qe::set_state(o, uint32_t(c.arg[2]), c.arg[3], true);
}

int32_t set_switch(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_switch(o, c.arg[2]) : -1;
}

}  // namespace handlers
}  // namespace qe
