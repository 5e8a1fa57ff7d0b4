// The drop-down list of a combo box: a temporary window with one text list
// of the entries, worked modally until an entry is taken or the list is left.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/form_draw.h"
#include "server/forms/form_redraw.h"
#include "server/forms/frame_events.h"
#include "server/forms/placement.h"
#include "server/forms/pointer_track.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/objects/lists/lists.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/objects/tree_ops.h"
#include "server/objects/window_areas.h"
#include "server/render/object_draw.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/lists/list_model.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int32_t kMaxRows = 10, kRowsAbove = 8, kMinRowHeight = 16;
constexpr int32_t kTab = 9, kBacktab = 29, kSpace = 0x20, kEnter = 10;
constexpr int32_t kAltUp = 0x81000B, kAltDown = 0x810016;
constexpr uint32_t kHandleReports = 0x8, kHandleSelectable = 0x1;
constexpr int32_t kTopmost = 0x100000;

enum class End { kOpen, kTake, kLeave };

// The combo's entries, read in its own resource.
std::vector<std::u16string> entries_of(const obj_rec* field, int32_t count) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < count; ++i) {
    char16_t** t = get_entry_text(field, i);
    texts.emplace_back(t && *t ? *t : u"");
  }
  return texts;
}

bool fill_lines(obj_rec* list, const std::vector<std::u16string>& texts, int32_t current) {
  std::vector<const char16_t*> lines;
  for (const std::u16string& t : texts) lines.push_back(t.c_str());
  return set_list(list, ListSource{lines.data(), int32_t(lines.size())}, current, ListText{}, 1) == 0;
}

// Half a line on touch displays, else 2; rows at least 16 high.
int32_t row_gap(const obj_rec* list) {
  const int32_t font = std::max(obj_line_height(list) - 2, 1);
  int32_t gap = pointer_mode() == kPointerTouch ? std::max(font / 2, 2) : 2;
  return std::max(gap, kMinRowHeight - font);
}

// What frame and bars leave of the list's height.
int32_t list_client_height(const obj_rec* list) {
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (calc_obj_work_area(list, &a, 0, 0) != 0 || !area_present(a.rect[kAreaClient])) return list->height;
  return a.rect[kAreaClient].h;
}

// Below the field, above it when the list would leave the screen.
void place(const int32_t* box, int32_t h, int32_t* x, int32_t* y) {
  const DisplaySize s = display_size();
  *x = std::clamp(box[0], 0, std::max(s.max_x + 1 - box[2], 0));
  *y = box[1] - h;
  if (*y < 0) *y = std::min(box[1] + box[3], std::max(s.max_y + 1 - h, 0));
}

void size(obj_rec* head, obj_rec* list, const int32_t* box, int32_t h) {
  int32_t x, y;
  place(box, h, &x, &y);
  head->x = head->design_rect[0] = x, head->y = head->design_rect[1] = y;
  head->width = head->design_rect[2] = box[2], head->height = head->design_rect[3] = h;
  list->x = list->design_rect[0] = 0, list->y = list->design_rect[1] = -h;
  list->width = list->design_rect[2] = box[2], list->height = list->design_rect[3] = h;
}

struct Open {
  int32_t resource = -1, tree = -1, window = 0;
  obj_rec* list = nullptr;
  int32_t list_number = 0;
};

bool build(Open& o, obj_rec* field, const int32_t* box, int32_t current, const std::vector<std::u16string>& texts) {
  const int32_t count = int32_t(texts.size());
  o.resource = rs_creat("SelectList", current_task(), 0);
  if (o.resource < 0 || rs_change(o.resource) < 0) return false;
  o.tree = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  const int32_t n = o.tree < 0 ? -1 : obj_insert(o.tree, QE_L_BOX, 0, 0, nullptr, -1, -1);
  // Looked up after the insert, which may move the tree.
  obj_rec* head = n < 0 ? nullptr : find_obj(o.tree, -1);
  obj_rec* list = n < 0 ? nullptr : find_obj(o.tree, n);
  if (!head || !list) return false;
  o.list_number = n;
  set_obj_font_id(list, get_obj_font_id(field));
  list->font_height = field->font_height;
  list->font_type = field->font_type;
  list->handle |= kHandleSelectable;
  if (list_rec* l = text_list_of(list)) l->line_distance[1] = row_gap(list);
  if (!fill_lines(list, texts, current)) return false;
  const int32_t rows = std::min(count, kMaxRows);
  head->attr |= kTopmost;
  size(head, list, box, rows * obj_line_height(list));
  // The current entry in sight, with at most 8 rows above it.
  const int32_t first = count > kMaxRows ? std::clamp(current - kRowsAbove, 0, count - kMaxRows) : 0;
  list->v_pos = first;
  o.window = form_draw(o.tree, current_task(), -1, kFormKeepOthers, -1);
  list = find_obj(o.tree, n), head = find_obj(o.tree, -1);
  // Drawn, the list knows its frame: the window grows to show every row.
  const int32_t missing = list ? rows * obj_line_height(list) - list_client_height(list) : 0;
  if (o.window > 0 && missing > 0) {
    (void)form_redraw(o.window);
    size(head, list, box, list->height + missing);
    list->v_pos = first;
    o.window = form_draw(o.tree, current_task(), -1, kFormKeepOthers, -1);
  }
  o.list = find_obj(o.tree, n);
  return o.window > 0 && o.list;
}

void close(Open& o, platform::Point pointer) {
  platform::Display* d = screen_state().display.get();
  if (d) {
    (void)d->confine_pointer(nullptr);
    (void)d->warp_pointer(pointer);
    if (o.window > 0 && d->capture() == platform::WindowId(o.window)) d->release_capture();
  }
  if (o.window > 0 && rs_change(o.resource) >= 0) (void)form_redraw(o.window);
  if (o.resource >= 0) (void)rs_free(o.resource, current_task());
}

// The highlighted entry moves by one, kept in sight.
void move(obj_rec* list, int32_t by) {
  list_rec* l = text_list_of(list);
  if (!l || l->line_count <= 0) return;
  const int32_t next = std::clamp(l->current + by, 0, l->line_count - 1);
  if (next == l->current) return;
  if (l->current >= 0) bitset_put(l->marks, l->current, 0);
  bitset_put(l->marks, next, 1);
  l->current = next;
  const int32_t rows = std::min(l->line_count, kMaxRows);
  list->v_pos = std::clamp(list->v_pos, next - rows + 1, next);
  (void)obj_draw(list, tree_head(list));
}

End handle_code(Open& o, int32_t code) {
  switch (code) {
    case kKeyReturn: case kEnter: case kSpace: case kTab: case kBacktab: return End::kTake;
    case kKeyEscape: case kAltUp: case kAltDown: return End::kLeave;
    case kKeyUp: case kKeyLeft: move(o.list, -1); return End::kOpen;
    case kKeyDown: case kKeyRight: move(o.list, 1); return End::kOpen;
    default: break;
  }
  if (code == kButtonCodeLeft || code == kButtonCodeTouch) {
    const PointerPosition p = pointer_position();
    const QeRect r = obj_screen_rect(o.list);
    if (p.x < r.x || p.x >= r.x + r.w || p.y < r.y || p.y >= r.y + r.h) return End::kLeave;
    return TextListEventProc(o.list, p.x, p.y, 0) >= 0 ? End::kTake : End::kOpen;
  }
  return End::kOpen;
}

// The modal loop; the entry taken, or -1.
int32_t run(Open& o) {
  for (;;) {
    if (peek_input_code() == -1) {
      if (MainLoopHooks& h = main_loop_hooks(); h.poll_input) h.poll_input();
      wait_for_event(-2);
      (void)rs_change(o.resource);
      o.list = find_obj(o.tree, o.list_number);
      if (!o.list || !find_window_by_handle(o.window)) return -1;
      continue;
    }
    const End e = handle_code(o, read_input_record() & ~kInputMarker);
    if (e == End::kLeave) return -1;
    if (e == End::kTake) {
      const list_rec* l = text_list_of(o.list);
      return l ? l->current : -1;
    }
  }
}

}  // namespace

int32_t SelectList(obj_rec* field, obj_rec* window, int32_t, int32_t, const int32_t* box) {
  RscGlobals& g = rsc();
  if (!field || !box || field->structur < 0 || field->structur >= g.state_desc_count || !g.state_descs) return -1;
  const int32_t count = g.state_descs[field->structur].count, previous = g.state_descs[field->structur].current;
  if (count < 1) return -1;
  const int32_t field_rsc = current_rsc(), field_number = field->name;
  const int32_t field_tree = window ? window->name : -1;
  platform::Display* d = screen_state().display.get();
  const platform::Point pointer = d ? d->pointer_position() : platform::Point{};
  Open o;
  popup_open() = 1;
  // The entries line up with the field's text, which starts at its edge.
  const int32_t indent = list_text_indent();
  list_text_indent() = 0;
  const bool shown = build(o, field, box, std::clamp<int32_t>(previous, 0, count - 1), entries_of(field, count));
  if (shown && d) (void)d->capture_pointer(platform::WindowId(o.window));
  const int32_t chosen = shown ? run(o) : -1;
  close(o, pointer);
  list_text_indent() = indent;
  popup_open() = 0;
  (void)rs_change(field_rsc);
  field = find_obj(field_tree, field_number);
  if (!field) return -1;
  (void)obj_draw(field, tree_head(field));
  if (chosen < 0 || chosen == previous) return -1;
  rsc().state_descs[field->structur].current = int16_t(chosen);
  return field->typ == QE_COMBO_BOX || (field->handle & kHandleReports) ? field->name : -1;
}

}  // namespace qe
