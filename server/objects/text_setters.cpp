#include "server/objects/text_setters.h"

#include <algorithm>
#include <string>

#include "library/core/heap.h"
#include "library/core/programs.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/diff_draw.h"
#include "server/forms/focus.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/client_args.h"
#include "server/objects/language_tables.h"
#include "server/objects/list_tables.h"
#include "server/objects/lists/lists.h"
#include "server/objects/lookup.h"
#include "server/objects/object_drawing.h"
#include "server/objects/object_fonts.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/text/edit/edit_fields.h"
#include "server/objects/text_queries.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/render/caption_line.h"
#include "server/text/caret.h"
#include "server/text/font_cache.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/tree_views.h"
#include "server/win32/text_metrics.h"
#include "server/win32/window_style.h"
#include "server/text/edit/clipboard.h"
#include "server/text/lists/cell_editor.h"

namespace qe {
namespace {

constexpr int32_t kUnchanged = -1;  // QE_DONT_CHANGE_STRING
constexpr int32_t kErrTreeType = 0x1013bb02;
constexpr int32_t kErrNullText = 0x1013f801;
constexpr int32_t kErrNoText = 0x10156c02;
constexpr int32_t kErrElementIndex = 0x1015640b;
constexpr int32_t kErrSystemText = 0x0716ac02;
constexpr int32_t kErrCaptionType = 0x101c6a02;
constexpr int32_t kErrorNoMemory = 9;
constexpr int32_t kErrorNotPermitted = 22;
constexpr int kFlagServerChange = 68;  // the server changes texts itself: no client mark
constexpr int32_t kModeSetPos = 0x80;
constexpr int32_t kModeStepCursor = 0x40;
constexpr int32_t kLastLine = -9999;
constexpr int32_t kSystemTextChars = 31;
constexpr int32_t kCaptionChars = 999;
constexpr int32_t kClipboardTree = -8;
constexpr int32_t kCommandLine = -2;
constexpr int32_t kRemotePid = 0xFFFFFF;
constexpr int32_t kTouchKey = 0x8000FB;
constexpr int32_t kCellEditorNumber = 0x7FFF;
constexpr uint32_t kAttrCaptionFromPool = 0x100000;
constexpr uint32_t kAttrOwnWidth = 0xC00000;
constexpr uint32_t kAttrNoFrame = 0x800;
constexpr int16_t kElementsCaption = 0x10, kElementsCaptionBits = 0x18;
constexpr int16_t kElementsMenuChanged = 0x1000;
constexpr uint8_t kStatEdited = 0x80;

int32_t set_error(int line, int32_t number) {
  error_word = kSetModule << 24 | line << 8 | number;
  return -1;
}
int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

size_t length(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// "#" digits "#" c, 4 to 19 units: the count and the character.
bool repetition_form(const char16_t* t, uint64_t* count, char16_t* c) {
  const size_t n = length(t);
  if (n < 4 || n > 19 || t[0] != u'#' || t[n - 2] != u'#') return false;
  uint64_t v = 0;
  for (size_t i = 1; i + 2 < n; ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = v * 10 + uint64_t(t[i] - u'0');
  }
  *count = v;
  *c = t[n - 1];
  return true;
}

bool text_table_type(int16_t t) {
  switch (t) {
    case QE_TEXT: case QE_BTEXT: case QE_SWITCH: case QE_BICON: case QE_MAIN_MENU: case QE_SUB_MENU:
    case QE_ICON: case QE_GROUP_BOX: return true;
    default: return false;
  }
}

bool needs_text(int16_t t) {
  switch (t) {
    case QE_ETEXT: case QE_L_BOX: case QE_P_BOX: case QE_SELECTION_BOX: case QE_COMBO_BOX: case QE_REGISTER:
    case QE_I_BOX: case QE_G_BOX: return true;
    default: return false;
  }
}

bool tabs_to_form_feeds(int16_t t) {
  return t == QE_TEXT || t == QE_GROUP_BOX || t == QE_REGISTER || t == QE_ETEXT || t == QE_COMBO_BOX;
}

list_rec* list_of_obj(obj_rec* o) {
  RscGlobals& g = rsc();
  return o->structur >= 0 && o->structur < g.list_count ? &g.lists[o->structur] : nullptr;
}

ltext_rec* elements_of(obj_rec* o) {
  int32_t n = 0;
  ltext_rec* t = ltext_table(&n);
  return t && o->structur >= 0 && o->structur < n ? &t[o->structur] : nullptr;
}

// The text the object shows now: a list's line, else its own text.
const char16_t* present_text(obj_rec* o, int32_t index) {
  if (o->typ == QE_L_BOX) {
    list_rec* l = list_of_obj(o);
    if (!l || !l->lines) return nullptr;
    if (index == kLastLine) index = l->line_count - 1;
    if (index == -1) index = l->current;
    return index >= 0 && index < l->line_count ? l->lines[index] : nullptr;
  }
  if (o->typ == QE_ETEXT || (o->typ == QE_COMBO_BOX && index == -1)) return etext_value(o);
  if (text_table_type(o->typ)) return o->text >= 0 ? get_obj_text_ptr(o) : nullptr;
  return nullptr;
}

// ---- Text-table objects ----

int32_t set_label(obj_rec* o, const char16_t* text) {
  if (o->attr & kAttrTextFromPool) {
    o->text = -1;
    o->attr &= ~kAttrTextFromPool;
  }
  if (!text || !*text) {
    if (o->text >= 0) remove_text(o->text);
    o->text = -1;
  } else {
    set_obj_text(o, text);
  }
  save_rsc_globals();
  const bool menu = o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU;
  if (menu && !(o->attr & kAttrInvisible)) {
    if (obj_rec* head = tree_head(o)) head->elements = int16_t(head->elements | kElementsMenuChanged);
    (void)update_menu_bar(o);
    return 1;
  }
  if (o->typ == QE_TEXT && o->design == decltype(o->design)(-1) && !(o->attr & kAttrOwnWidth)) {
    (void)select_obj_font(o, -1, -1);
    o->width = text ? text_width(reinterpret_cast<const qe_wchar*>(text)) + 4 : 4;
  }
  if (!obj_hidden(o)) (void)redraw_obj(o);
  return 1;
}

// ---- List lines ----

// A tree list's view gives its selection back to the list and goes before a
// line changes; the view's line count, -1 without a view.
int32_t release_tree_view(obj_rec* o, const list_rec& l) {
  const list_rec* view = l.tree_view;
  if (!view) return -1;
  const int32_t shown = view->line_count;
  if (l.line_count > shown || (l.line_count == shown && (view->list_flags & kListViewChanged)))
    list_copy_selection(o);
  free_list_copy(o);
  return shown;
}

// The old line's tree markers stay in front of a plain text.
std::u16string with_tree_markers(const char16_t* old, const char16_t* text) {
  std::u16string line;
  if (text[0] >= 24)
    for (const char16_t* m = old; m && *m >= 16 && *m <= 23; ++m) line += *m;
  return line += text;
}

int32_t set_list_line(obj_rec* o, const char16_t* text, int32_t index) {
  list_rec* l = list_of_obj(o);
  if (!l) return fail(kErrNoText);
  const int32_t view_lines = release_tree_view(o, *l);
  // A refused line leaves a tree list with its view.
  auto refused = [&](int32_t result) {
    if (view_lines >= 0) list_build_tree_view(o);
    return result;
  };
  if (index == kLastLine) index = l->line_count - 1;
  if (index == -1) index = l->current;
  if (index < 0 || index > l->line_count) return refused(-1);
  const bool grew = index == l->line_count;
  if (grew && !append_list_line(*l)) return refused(set_error(__LINE__, kErrorNoMemory));
  char16_t* old = l->lines[index];
  const std::u16string marked = view_lines >= 0 ? with_tree_markers(old, text ? text : u"") : std::u16string();
  char16_t* line = mem_wcsdup(view_lines >= 0 ? marked.c_str() : text ? text : u"");
  if (!line) return refused(set_error(__LINE__, kErrorNoMemory));
  l->lines[index] = line;
  l->max_line_chars = std::max(l->max_line_chars, int32_t(length(line)));
  const bool shown = grew || (index >= o->v_pos && index < o->v_pos + l->line_count - o->v_length + 2);
  bool view_changed = false;
  if (view_lines >= 0) {
    list_build_tree_view(o);
    view_changed = !l->tree_view || l->tree_view->line_count != view_lines;
  }
  // A view that shows more or fewer lines moves every line below.
  if ((shown || view_changed) && !obj_hidden(o)) {
    // Cells that kept their text are not drawn again.
    replaced_line() = {o, index, old};
    (void)redraw_obj(o, index, view_changed ? l->line_count - index : 1);
    replaced_line() = {};
  }
  checked_free(old);
  return 1;
}

// ---- Elements ----

int32_t set_element(obj_rec* o, const char16_t* text, int32_t index) {
  RscGlobals& g = rsc();
  const int32_t count = o->structur >= 0 && o->structur < g.state_desc_count ? g.state_descs[o->structur].count : 0;
  if (index == -1) index = cur_state_index(o);
  if (index < 0 || index >= count) return fail(kErrElementIndex);
  char16_t** slot = get_entry_text(o, index);
  if (!slot) return fail(kErrElementIndex);
  if (!assign_text(slot, text)) return -1;
  if (!obj_hidden(o)) (void)redraw_obj(o);
  return 1;
}

int32_t set_ibox_element(obj_rec* o, const char16_t* text, int32_t index) {
  ltext_rec* t = elements_of(o);
  if (!t) return fail(kErrElementIndex);
  if (index == -1) index = t->word[3];
  if (index < 0 || index >= t->line_count || !t->lines) return fail(kErrElementIndex);
  if (!assign_text(&t->lines[index], text)) return -1;
  clear_element_rects(o, index);
  if (!obj_hidden(o)) (void)redraw_obj(o);
  return 1;
}

// ---- Edit values ----

// Keeps a value with marker sequences in the object and the value without them.
void split_markers(obj_rec* o, char16_t** value) {
  checked_free(o->ext_rec);
  o->ext_rec = nullptr;
  if (!*value || !std::char_traits<char16_t>::find(*value, length(*value), 0xFFFF)) return;
  std::u16string shown;
  for (const char16_t* s = *value; *s; ++s) {
    if (*s == 0xFFFF) {
      for (int k = 0; k < 3 && s[1]; ++k) ++s;
      continue;
    }
    shown += *s;
  }
  char16_t* visible = mem_wcsdup(shown.c_str());
  if (!visible) return;
  o->ext_rec = *value;
  *value = visible;
}

void report_cursor(obj_rec* o) {
  if (!(o->handle & kHandleRadio)) return;
  window_rec* w = find_window_of_obj(o);
  if (w && w->task != current_task())
    (void)post_task_event(w->task, -1, o->name, 0, -1, -1, -1, o->name, -1, o->v_pos, -1);
}

// The edit clone of a table cell writes its value back into the list's line.
void write_cell(obj_rec* o, const char16_t* value) {
  obj_rec* list = cell_editor_list(o);
  list_rec* l = list ? list_of_obj(list) : nullptr;
  if (!l) return;
  std::u16string cell = value ? value : u"";
  std::replace(cell.begin(), cell.end(), u'\f', u'\t');
  replace_tab_field(list, l->current, l->cur_col, cell.c_str());
  if (list->handle & kHandleRadio) (void)post_task_event(current_task(), -1, list->name, kTouchKey, -1, -1, -1, list->name, -1, -1, -1);
}

int32_t set_edit_value(obj_rec* o, const char16_t* text, int32_t mode, int32_t index) {
  const int32_t i = obj_etext_index(o);
  RscGlobals& g = rsc();
  if (i < 0 || !g.etext_values) return fail(kErrNoText);
  if (!assign_text(&g.etext_values[i], text)) return -1;
  split_markers(o, &g.etext_values[i]);
  const int32_t value_length = int32_t(length(g.etext_values[i]));
  if (mode == kModeStepCursor) {
    const int32_t target = index & 0xFFF;
    for (int32_t k = 0, steps = std::abs(target - o->v_pos) + 5; k < steps && o->v_pos != target; ++k)
      if (etext_step_cursor(o, o->v_pos < target ? 1 : 0) == o->v_pos && k > 0) break;
    window_rec* w = find_window_of_obj(o);
    if (!obj_hidden(o)) {
      if (w && w->active_input == o) cursor_blink(o, kCaretStart);
      else _obj_draw(o);
    }
    o->h_step = -1;
    report_cursor(o);
  } else {
    window_rec* w = find_window_of_obj(o);
    const bool focused = w && w->active_input == o;
    if (focused) (void)SetActiveInputObject(o, 0);
    o->stat |= kStatEdited;
    const char16_t* templ = etext_template(o);
    const int32_t room = templ ? int32_t(length(templ)) : value_length;
    if (value_length > room) g.etext_values[i][room] = 0;
    const int32_t now = std::min(value_length, room);
    bool drawn = false;
    if (mode == kModeSetPos) {
      o->work2 = 0;
      (void)set_pos(o, index);
      drawn = o->work2 != 0;
    } else {
      o->v_length = int16_t(now), o->v_pos = int16_t(now);
      o->v_step = -1, o->h_step = -1;
    }
    if (!drawn && !obj_hidden(o)) (void)redraw_obj(o);
    if (focused) (void)SetActiveInputObject(o, 1);
  }
  if (o->name == kCellEditorNumber) write_cell(o, g.etext_values[i]);
  return 1;
}

// ---- Special first arguments ----

int32_t set_pool_text(int32_t kind, int32_t number, const char16_t* text) {
  pool_entry* e = find_pool_item(kind, number & 0xFFFF);
  if (!e) return -1;
  if (kind == QE_FONT_POOL) free_rsc_fonts();
  char16_t* copy = text ? mem_wcsdup(text) : nullptr;
  if (text && !copy) return set_error(__LINE__, kErrorNoMemory);
  checked_free(e->data);
  e->data = copy;
  e->size = copy ? int32_t((length(copy) + 1) * 2) : 0;
  return 0;
}

int32_t set_system_text(int32_t kind, const char16_t* text) {
  if (!text || !*text) return 0;
  const int32_t slot = system_text_slot(kind);
  if (slot < 0) return fail(kErrSystemText);
  char16_t* table = kind == kSystemTextStart ? server_language_table() : current_language_table();
  if (!table) return fail(kErrSystemText);
  const std::u16string_view t(text);
  put_language_text(table, uint16_t(slot), t.substr(0, kSystemTextChars));
  note_system_texts_replaced();
  return 1;
}

// Only a local task of this user may start programs: not one of a redirected
// display, nor of a browser's session.
int32_t run_command_line(int32_t task, const char16_t* text) {
  const task_entry* e = server_area().entry(task);
  if (!e || e->pid > kRemotePid || server_state().web_session) return set_error(__LINE__, kErrorNotPermitted);
  return qe_systemW(reinterpret_cast<const qe_wchar*>(text), 1);
}

// The text argument: false for an address outside the task's module.
bool text_argument(const Call& c, int32_t address, std::u16string* text, const char16_t** p) {
  *p = nullptr;
  if (address == 0 || address == kUnchanged) return true;
  if (!client_wide(c, address, text)) return false;
  *p = text->c_str();
  return true;
}

}  // namespace

bool assign_text(char16_t** slot, const char16_t* text) {
  uint64_t count = 0;
  char16_t c = 0;
  char16_t* fresh = nullptr;
  if (text && repetition_form(text, &count, &c)) {
    if (count > kMaxRepetitions) return set_error(__LINE__, kErrorNoMemory), false;
    fresh = mem_wcsdup(std::u16string(size_t(count), c).c_str());
  } else if (text) {
    fresh = mem_wcsdup(text);
  }
  if (text && !fresh) return set_error(__LINE__, kErrorNoMemory), false;
  checked_free(*slot);
  *slot = fresh;
  return true;
}

void clear_element_rects(obj_rec* obj, int32_t element) {
  ltext_rec* t = obj && obj->typ == QE_I_BOX ? elements_of(obj) : nullptr;
  if (!t || !t->element_rects) return;
  if (element < 0 || element >= t->line_count)
    std::fill(t->element_rects, t->element_rects + size_t(t->line_count) * 4, 0);
  else
    std::fill(t->element_rects + size_t(element) * 4, t->element_rects + size_t(element) * 4 + 4, 0);
}

int32_t set_text(obj_rec* o, const char16_t* text, int32_t index) {
  if (!o) return -1;
  const uint32_t top = uint32_t(index) >> 24;
  const int32_t mode = top == kModeSetPos || top == kModeStepCursor ? int32_t(top) : 0;
  // With a mode byte the line or element is the current one.
  const int32_t element = mode ? -1 : index;
  if (!test_state_flag(kFlagServerChange)) o->flag_b |= kFlagBTextSet;
  if (o->typ == QE_GROUP_BOX && text && !*text) text = nullptr;
  if (!text && needs_text(o->typ)) return fail(kErrNullText);
  std::u16string tabs;
  if (text && tabs_to_form_feeds(o->typ) && std::char_traits<char16_t>::find(text, length(text), u'\t')) {
    tabs = text;
    std::replace(tabs.begin(), tabs.end(), u'\t', u'\f');
    text = tabs.c_str();
  }
  if ((o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX) && mode != kModeStepCursor) o->h_pos = 0;
  const bool edit_markers = (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX) && o->ext_rec;
  if (o->typ != QE_SUB_MENU && !edit_markers && mode != kModeStepCursor && !(o->attr & kAttrTextFromPool)) {
    const char16_t* now = present_text(o, element);
    if (now && text && std::u16string_view(now) == text && !std::char_traits<char16_t>::find(now, length(now), 4))
      return mode == kModeSetPos ? set_pos(o, index) : 1;
    if (!now && !text) return 0;
  }
  switch (o->typ) {
    case QE_TEXT: case QE_BTEXT: case QE_SWITCH: case QE_BICON: case QE_MAIN_MENU: case QE_SUB_MENU:
    case QE_ICON: case QE_GROUP_BOX:
      return set_label(o, text);
    case QE_ETEXT:
      return set_edit_value(o, text, mode, index);
    case QE_COMBO_BOX:
      return element == -1 ? set_edit_value(o, text, mode, index) : set_element(o, text, element);
    case QE_L_BOX:
      return set_list_line(o, text, element);
    case QE_P_BOX: case QE_SELECTION_BOX: case QE_REGISTER:
      return set_element(o, text, element);
    case QE_I_BOX:
      return set_ibox_element(o, text, element);
    default:
      return fail(kErrNoText);
  }
}

void refresh_window_caption(obj_rec* window, int32_t old_elements, const char16_t* caption) {
  window_rec* w = find_window_of_obj(window);
  if (!w) return;
  if (!(window->attr & kAttrNoFrame) || !w->window) {
    (void)set_window_caption(platform::WindowId(w->window), caption ? caption : u"");
    return;
  }
  if (window->elements == old_elements)
    (void)SetActiveWindow(w, 1);
  else
    (void)diff_draw(window, w->task);
}

namespace {
// 1 for a type with a caption, 0 for a graphic box whose caption is its
// pool's, -1 with the error word for others.
int32_t caption_allowed(const obj_rec* o) {
  const bool typed = o->typ == QE_L_BOX || o->typ == QE_FIRSTOBJECT || o->typ == QE_I_BOX || o->typ == QE_G_BOX;
  if (!typed) return fail(kErrCaptionType);
  return o->typ == QE_G_BOX && (o->attr & kAttrCaptionFromPool) ? 0 : 1;
}
}  // namespace

int32_t set_caption(obj_rec* o, const char16_t* caption) {
  if (const int32_t allowed = caption_allowed(o); allowed <= 0) return allowed;
  std::u16string cut;
  if (caption && length(caption) > size_t(kCaptionChars)) {
    cut.assign(caption, kCaptionChars);
    caption = cut.c_str();
  }
  const int16_t old_elements = o->elements;
  if (caption) {
    const char16_t* now = o->text >= 0 ? get_obj_text_ptr(o) : nullptr;
    if (now && std::u16string_view(now) == caption && (o->elements & kElementsCaption)) return 0;
    char16_t* expanded = nullptr;
    if (!assign_text(&expanded, caption)) return -1;
    o->elements = int16_t(o->elements | kElementsCaption);
    set_obj_text(o, expanded ? expanded : u"");
    checked_free(expanded);
  } else {
    o->elements = int16_t(o->elements & ~kElementsCaptionBits);
    if (o->text >= 0) remove_text(o->text);
    o->text = -1;
    if (o->elements == old_elements) return save_rsc_globals(), 0;
  }
  save_rsc_globals();
  if (!test_state_flag(kFlagServerChange)) o->flag_b |= kFlagBTextSet;
  if (o->typ == QE_FIRSTOBJECT) {
    refresh_window_caption(o, old_elements, caption);
  } else if (!obj_hidden(o) && find_window_of_obj(o)) {
    // The parts stayed: only the caption band changed.
    if (o->elements == old_elements)
      (void)draw_caption_line(o);
    else
      _obj_draw(o);
  }
  return 0;
}

namespace handlers {

// (tree, object, text, index)
int32_t set_text(Call& c) {
  const int32_t tree = c.arg[0], number = c.arg[1];
  std::u16string buffer;
  const char16_t* text = nullptr;
  if (!text_argument(c, c.arg[2], &buffer, &text)) return fail_request(kWrongAddress, __LINE__);
  if (number == -1 && text && tree == kClipboardTree) return clipboard_copy(nullptr, text);
  if (tree == kCommandLine && number == kCommandLine) return run_command_line(c.task, text);
  if (c.arg[2] == kUnchanged) return 0;
  if (tree == QE_ICON_POOL || tree == QE_BITMAP_POOL) return fail(kErrTreeType);
  if (tree == QE_TEXT_POOL || tree == QE_FONT_POOL) return set_pool_text(tree, number, text);
  if (tree == -1) return set_system_text(number, text);
  obj_rec* o = find_obj(tree, number);
  if (!o) return -1;
  return qe::set_text(o, text, c.arg[3]);
}

// (tree, object, caption)
int32_t set_caption(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (c.arg[2] == kUnchanged) return std::min(caption_allowed(o), 0);
  std::u16string buffer;
  const char16_t* text = nullptr;
  if (!text_argument(c, c.arg[2], &buffer, &text)) return fail_request(kWrongAddress, __LINE__);
  return qe::set_caption(o, text);
}

}  // namespace handlers
}  // namespace qe
