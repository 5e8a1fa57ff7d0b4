// Command 8 (one element of an element object), command 171 (the element bits
// of windows and scrollable objects) and the columns of tab-separated texts.
#include <algorithm>
#include <string>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/tasks.h"
#include "server/forms/diff_draw.h"
#include "server/forms/standin_focus.h"
#include "server/render/icons/icon_lists.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object_drawing.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/vector/gbox/set_view.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int32_t kErrElement = 0x1016370b;
constexpr int32_t kErrElementsType = 0x1006ff02, kErrElementsValue = 0x1007041a;
constexpr int kFlagElementRedraw = 109;  // drawing one element of an element object
constexpr int16_t kUpArrow = 0x40, kDownArrow = 0x80, kVSlide = 0x100;
constexpr int16_t kLeftArrow = 0x200, kRightArrow = 0x400, kHSlide = 0x800, kMenuButtons = 0x1000;

ltext_rec* elements_of(obj_rec* o) {
  int32_t n = 0;
  ltext_rec* t = ltext_table(&n);
  return o && o->typ == QE_I_BOX && t && o->structur >= 0 && o->structur < n ? &t[o->structur] : nullptr;
}

int32_t width_of(const char16_t* s) { return s ? text_width(s) : 0; }

// Whether element `i`'s text is at least as wide as every other one's.
bool widest_element(const ltext_rec* t, int32_t i) {
  const int32_t w = width_of(t->lines[i]);
  for (int32_t k = 0; k < t->line_count; ++k)
    if (k != i && width_of(t->lines[k]) > w) return false;
  return true;
}

bool visible_main_menu(obj_rec* o) {
  obj_rec* head = tree_head(o);
  if (!head) return false;
  for (obj_rec* r = head, *end = tree_end(head); r && r <= end; ++r)
    if (r->typ == QE_MAIN_MENU && !(r->attr & kAttrInvisible)) return true;
  return false;
}

}  // namespace

char16_t* replace_tab_field(char16_t* text, int32_t n, const char16_t* field) {
  if (!field || n < 0) return text;
  const std::u16string old = text ? text : u"";
  std::u16string out;
  out.reserve(old.size() + size_t(n) + wlen(field) + 2);
  size_t at = 0;
  int32_t tabs = 0;
  while (tabs < n && at < old.size()) {
    if (old[at] == u'\t') ++tabs;
    out.push_back(old[at++]);
  }
  out.append(size_t(n - tabs), u'\t');
  out += field;
  const size_t end = old.find(u'\t', at);
  if (end != std::u16string::npos) out.append(old, end, std::u16string::npos);
  char16_t* fresh = mem_wcsdup(out.c_str());
  if (!fresh) return note_no_memory(long(out.size() + 1) * 2), text;
  checked_free(text);
  return fresh;
}

void replace_tab_field(obj_rec* list, int32_t line, int32_t column, const char16_t* text) {
  list_rec* l = list_of(list);
  if (!l || !l->lines || line < 0 || line >= l->line_count) return;
  l->lines[line] = replace_tab_field(l->lines[line], column, text);
}

namespace handlers {

// (tree, object, element, value, text): text -1 keeps the text.
int32_t change_i_element(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  ltext_rec* t = elements_of(o);
  if (!t) return fail(kErrWrongType);
  const int32_t i = c.arg[2];
  if (i < 0 || i >= t->line_count || !t->lines) return fail(kErrElement);
  if (!t->values) t->values = static_cast<int32_t*>(qe_calloc(t->line_count, 4));
  if (t->values) t->values[i] = c.arg[3];
  if (c.arg[4] != -1) {
    std::u16string text;
    char16_t* fresh = client_wide(c, c.arg[4], &text) ? mem_wcsdup(text.c_str()) : nullptr;
    checked_free(t->lines[i]);
    t->lines[i] = fresh;
    clear_element_rects(o, i);
  }
  if (obj_hidden(o)) return 0;
  (void)select_obj_font(o, -1, -1);
  if (widest_element(t, i)) {
    (void)redraw_obj(o);
  } else {
    set_state_flag(kFlagElementRedraw);
    (void)draw_icon_list(o, nullptr, nullptr, i, 1);
    clear_state_flag(kFlagElementRedraw);
  }
  return 0;
}

// (tree, object, bits, on)
int32_t set_elements(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  const int16_t t = o->typ;
  if (t != QE_FIRSTOBJECT && t != QE_L_BOX && t != QE_G_BOX && t != QE_I_BOX && t != QE_REGISTER)
    return fail(kErrElementsType);
  const int32_t on = c.arg[3];
  if (on != 0 && on != 1) return fail(kErrElementsValue);
  int32_t bits = c.arg[2] & 0xffff;
  // A shown main menu needs its buttons.
  if (!on && (bits & kMenuButtons) && visible_main_menu(o)) bits &= ~kMenuButtons;
  if (bits & kVSlide) bits |= kUpArrow | kDownArrow;
  if (bits & kHSlide) bits |= kLeftArrow | kRightArrow;
  const int16_t before = o->elements;
  o->elements = int16_t(on ? o->elements | bits : o->elements & ~bits);
  if (o->elements == before) return 0;
  // A box's bars change its work area: zoom, ranges and offsets follow.
  if (t == QE_G_BOX) gbox_apply_stored_view(o);
  if ((o->attr & kAttrNoAutoRefresh) || !find_window_of_obj(o)) return 0;
  if (t == QE_FIRSTOBJECT) (void)diff_draw(o, current_task());
  else if (!obj_hidden(o)) (void)redraw_obj(o);
  return 0;
}

}  // namespace handlers
}  // namespace qe
