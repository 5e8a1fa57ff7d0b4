// The in-place editor of an editable table. Its field keeps its text in an
// edit-text slot of the resource, so that object 0x7FFF reads and writes like
// any edit field; the slot goes with the editor.
#include "server/text/lists/cell_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/lists/lists.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/objects/values/value_setters.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int32_t kKeyLeft = 0x800008, kKeyRight = 0x80000c, kKeyUp = 0x80000b, kKeyDown = 0x800016;
constexpr int32_t kKeyPageDown = 0x8000b3;
constexpr int32_t kReplayedKey = 0x200000;
constexpr uint32_t kHandleField = 0x401, kHandleListBit = 0x100000, kHandleReportsChanges = 0x800;
constexpr int32_t kCellFramed = 0xc00000;
constexpr uint8_t kFramePlain = 145, kFrameNone = 0;
constexpr int kFlagInsertMode = 31;
constexpr uint8_t kStatSetByClient = 0x80;

std::u16string slot_text(char16_t** table, const obj_rec* f) {
  const int32_t i = obj_etext_index(f);
  return i >= 0 && table && table[i] ? std::u16string(table[i]) : std::u16string();
}

// The row template or class field of the current cell; null buffer: no memory.
char16_t* row_field(const list_rec& l, int kind, char16_t fill) {
  const int32_t count = row_text_count(l, kind);
  char16_t** rows = row_texts(l, kind);
  const int32_t row = l.current < count ? l.current : 0;
  const std::u16string field = tab_field_copy(rows && count > 0 ? rows[row] : nullptr, l.cur_col, fill);
  char16_t* buffer = mem_alloc_wchars(kCellTextUnits);
  if (buffer) std::copy_n(field.c_str(), std::min<size_t>(field.size() + 1, kCellTextUnits - 1), buffer);
  return buffer;
}

obj_rec* create_editor(list_rec& l) {
  auto* tree = static_cast<obj_rec*>(mem_alloc(long(3 * sizeof(obj_rec))));
  if (!tree) return nullptr;
  const int32_t slot = add_etext(u"", nullptr, nullptr);
  if (slot < 0) {
    checked_free(tree);
    return nullptr;
  }
  // The resource's record keeps the grown tables: a switch of resources reloads from it.
  save_rsc_globals();
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_ETEXT;
  tree[1].name = kCellEditorField;
  tree[1].structur = int16_t(slot);
  tree[2].typ = QE_END_OF_TREE;
  l.edit_tree = tree;
  return tree;
}

// The window record follows the list's own, under the editor's number.
void follow_window(obj_rec* head, obj_rec* list) {
  const obj_rec* own = tree_head(list);
  if (!own) return;
  const obj_rec keep = *head;
  std::memcpy(static_cast<void*>(head), own, sizeof *head);
  head->name = kCellEditorWindow;
  head->text = -1;
  head->refer_to_nr = own->name;
  head->ext_rec = keep.ext_rec;
}

void place_field(obj_rec* f, obj_rec* list, int32_t attr_bits, const QeRect& r, uint8_t frame) {
  const bool moved = f->x != r.x || f->y != r.y || f->width != r.w || f->height != r.h;
  if (moved) {
    f->h_pos = 0;
    f->handle = kHandleField | (list->handle & kHandleListBit);
  }
  f->x = f->design_rect[0] = r.x, f->y = f->design_rect[1] = r.y;
  f->width = f->design_rect[2] = r.w, f->height = f->design_rect[3] = r.h;
  f->font_type = list->font_type, f->font_height = list->font_height;
  f->ext_data[1] = list->ext_data[1];
  f->zoom = list->zoom;
  f->font_fcolor = list->font_fcolor, f->color = list->color;
  f->attr = (f->attr & ~7u) | (uint32_t(attr_bits) & 7u);
  f->design = frame;
  f->refer_to_obj = list->name;
  const obj_rec* head = tree_head(list);
  f->refer_to_nr = head ? head->name : -1;
}

// The cell's text, template and classes; a template that could not be had
// leaves the field with the one it has.
void fill_field(obj_rec* f, const list_rec& l, const obj_rec* list, bool created) {
  const char16_t* line = list_get_line(list, l.current);
  const std::u16string value = line ? tab_field_copy(line, l.cur_col, 0) : std::u16string();
  char16_t* templ = row_field(l, 0, u'_');
  char16_t* classes = templ ? row_field(l, 1, u'x') : nullptr;
  const RscGlobals& g = rsc();
  const std::u16string old_templ = slot_text(g.etext_templates, f), old_classes = slot_text(g.etext_classes, f);
  const char16_t* t = templ && classes ? templ : old_templ.c_str();
  const char16_t* c = templ && classes ? classes : old_classes.c_str();
  const std::u16string shown = slot_text(g.etext_values, f);
  std::u16string stored = value;
  std::replace(stored.begin(), stored.end(), u'\t', u'\f');
  if (created || stored != shown || old_templ != t || old_classes != c) {
    (void)set_etext(f, value.c_str(), t, c);
    // Typing goes on from the cell's text: it is not replaced like a value a client set.
    f->stat &= uint8_t(~kStatSetByClient);
    f->v_pos = int32_t(slot_text(g.etext_values, f).size());
  }
  checked_free(templ);
  checked_free(classes);
}

}  // namespace

bool& cell_editor_suppressed() {
  static bool suppressed = false;
  return suppressed;
}

KeyboardAvoidance& keyboard_avoidance() {
  static KeyboardAvoidance avoid;
  return avoid;
}

obj_rec* cell_editor_field(const obj_rec* list) {
  const list_rec* l = text_list_of(list);
  obj_rec* tree = l ? l->edit_tree : nullptr;
  if (!tree || tree[1].name != kCellEditorField || obj_etext_index(&tree[1]) < 0) return nullptr;
  return &tree[1];
}

obj_rec* cell_editor_list(const obj_rec* f) {
  if (!f || f->typ != QE_ETEXT || f->name != kCellEditorField) return nullptr;
  obj_rec* list = find_obj(f->refer_to_nr, f->refer_to_obj);
  return list && cell_editor_field(list) == f ? list : nullptr;
}

void cell_editor_open(obj_rec* list, int32_t attr_bits, int32_t x, int32_t y, int32_t width, int32_t height) {
  list_rec* l = text_list_of(list);
  if (cell_editor_suppressed() || !l || l->tab_count < 2) return;
  QeRect r{x, y, width, height};
  uint8_t frame = kFramePlain;
  if (cell_frame_style(list, l->cur_col, l->current) & kCellFramed) {
    r = {x + 1, y + 1, width - 2, height - 2};
    frame = kFrameNone;
  }
  const bool created = !l->edit_tree;
  if (created && !create_editor(*l)) return;
  follow_window(&l->edit_tree[0], list);
  obj_rec* f = &l->edit_tree[1];
  place_field(f, list, attr_bits, r, frame);
  fill_field(f, *l, list, created);
  // A keyboard that types into its own window stays where it is.
  if (const window_rec* w = find_window_of_obj(list); w && !is_started_soft_keyboard(w->task)) {
    const CellOrigin at = cell_screen_origin(list);
    keyboard_avoidance() = {at.x + r.x, at.y + r.y, r.h, true};
  }
  cell_editor_take_ime();
}

int32_t cell_edit_commit(obj_rec* list, int32_t key) {
  obj_rec* f = cell_editor_field(list);
  list_rec* l = text_list_of(list);
  if (!f || !l) return key;
  const int32_t k = key & ~kReplayedKey;
  const RscGlobals& g = rsc();
  std::u16string value = slot_text(g.etext_values, f);
  // These leave the cell; the caller moves to the next one or swallows them.
  if ((k == kKeyLeft && f->v_pos == 0) || k == kKeyUp || k == kKeyDown || k == kKeyPageDown ||
      (k == kKeyRight && f->v_pos >= int32_t(value.size())))
    return k;
  const std::u16string before = value, classes = slot_text(g.etext_classes, f);
  const std::u16string templ = slot_text(g.etext_templates, f);
  const int32_t cursor = f->v_pos;
  etext_key_rec rec;
  rec.classes = classes.c_str();
  rec.key = k;
  rec.insert = test_state_flag(kFlagInsertMode);
  rec.field = f;
  const int32_t result = etext_apply_key(templ.c_str(), value, rec);
  value = slot_text(g.etext_values, f);
  std::u16string cell = value;
  std::replace(cell.begin(), cell.end(), u'\f', u'\t');
  replace_tab_field(list, l->current, l->cur_col, cell.c_str());
  EventPosition& p = event_position();
  p.x1 = l->cur_col, p.y1 = list_map_index(l, l->current);
  p.x2 = f->v_pos, p.y2 = -1;
  if (value != before) {
    (void)draw_list_obj(list, nullptr, kListDrawRange, l->current, 1);
    (void)httpd_msg(reinterpret_cast<intptr_t>(f), 12, 0);
  }
  const bool changed = value != before || f->v_pos != cursor;
  const obj_rec* head = tree_head(list);
  if (changed && (list->handle & kHandleReportsChanges) && head)
    (void)post_task_event(current_task(), head->name, list->name, k, -1, -1, -1, list->name, -1, -1, -1);
  return result;
}

void free_cell_editor(list_rec* l) {
  if (!l || !l->edit_tree) return;
  obj_rec* tree = l->edit_tree;
  l->edit_tree = nullptr;
  const int32_t slot = tree[1].name == kCellEditorField ? obj_etext_index(&tree[1]) : -1;
  checked_free(tree);
  if (slot >= 0) {
    remove_etext(slot);
    save_rsc_globals();
  }
}

void end_cell_edit(obj_rec* list) {
  list_rec* l = text_list_of(list);
  if (!l || !l->edit_tree) return;
  if (keyboard_avoidance().pending) keyboard_avoidance().pending = false;
  free_cell_editor(l);
}

}  // namespace qe
