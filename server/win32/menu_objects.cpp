#include "server/win32/menu_objects.h"

#include "library/core/heap.h"
#include "server/core/focus_rules.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"

namespace qe {

namespace {

using platform::MenuId;
using platform::kNoMenu;
namespace mf = platform::menu_flag;

platform::MenuHost* host() {
  platform::Display* d = screen_state().display.get();
  return d ? &d->menus() : nullptr;
}

bool hidden(const obj_rec* o) { return (o->attr & kMenuHidden) != 0; }
bool is_menu(const obj_rec* o) { return o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU; }

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// What the menu shows of a text: the alternative-style mark and the leading
// inline icons, font and colour changes left out.
const char16_t* shown_text(const char16_t* t) {
  if (!t) return u"";
  if (*t == 3) ++t;
  for (;;) {
    if (*t == 4) {
      for (int i = 0; i < 8 && *t; ++i) ++t;
    } else if (*t == 0xFFFF) {
      for (int i = 0; i < 4 && *t; ++i) ++t;
    } else if (*t == 16) {
      ++t;
    } else {
      return t;
    }
  }
}

void choose_mnemonic(obj_rec* obj, const char16_t* text) {
  const obj_rec* window = tree_head(obj);
  if (obj->hotkey || !window || (window->handle & kMenuNoMnemonics)) return;
  for (const char16_t* c = text; *c; ++c) {
    if (*c >= 256 || *c == u' ' || *c == u'&' || *c < 32) continue;
    if (!is_hotkey_used(obj, *c)) {
      obj->hotkey = uint8_t(*c);
      return;
    }
  }
}

uint32_t state_flags(const obj_rec* o) {
  uint32_t f = mf::kOwnerDraw;
  if (!(o->handle & 1)) f |= mf::kGrayed;
  if (o->typ == QE_SUB_MENU && (o->stat & 2)) f |= mf::kChecked;
  return f;
}

// The window record of a menu object, when it has a tree in the stack.
window_rec* menu_window(const obj_rec* o) {
  if (!o || !_qe_addr_check(reinterpret_cast<intptr_t>(o)) || !is_menu(o)) return nullptr;
  window_rec* w = find_window_of_obj(o);
  return w && w->tree && w->window > 0 ? w : nullptr;
}

// The bar made again from the tree; the old one goes with its popups. The
// platform keeps the client area where it is when the strip comes or goes.
void rebuild(window_rec* w, const obj_rec* skip) {
  platform::MenuHost* h = host();
  if (!h) return;
  ensure_menu_client();
  const platform::WindowId id = platform::WindowId(w->window);
  const MenuId old = h->bar_of(id);
  const MenuId bar = build_menu_bar(w->tree, skip);
  h->attach_bar(id, bar);
  (void)h->set_bar_tracking(id, w->tree->event_mode == 0);
  if (old) h->destroy(old);
  const int32_t index = window_record_index(id);
  if (index > 0) window_records().records[index].menu_bar = bar != kNoMenu;
}

// The bar position of a title: hidden titles before it take none.
int32_t bar_position(const obj_rec* title) {
  const obj_rec* tree = tree_head(const_cast<obj_rec*>(title));
  int32_t hidden_before = 0;
  for (const obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_MAIN_MENU && hidden(o) && o->position < title->position) ++hidden_before;
  return title->position - hidden_before;
}

}  // namespace

std::u16string menu_item_text(obj_rec* obj, const char16_t* text) {
  if (obj && !text) text = get_obj_text_ptr(obj);
  const char16_t* t = shown_text(text);
  if (obj) choose_mnemonic(obj, t);
  const char16_t m = obj ? fold(obj->hotkey) : 0;
  std::u16string out;
  bool marked = m == 0;
  for (const char16_t* c = t; *c; ++c) {
    if (!marked && fold(*c) == m) {
      out += u'&';
      marked = true;
    }
    out += *c;
  }
  return out;
}

MenuId build_popup_menu(obj_rec* tree, int32_t title, const obj_rec* skip) {
  platform::MenuHost* h = host();
  if (!h || !tree) return kNoMenu;
  const MenuId popup = h->create_popup();
  bool any = false;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ != QE_SUB_MENU || hidden(o) || o == skip || o->group != title) continue;
    if (o->attr & kMenuSeparator) {
      any |= h->append(popup, {mf::kSeparator | mf::kOwnerDraw, uint32_t(o->name), kNoMenu});
      continue;
    }
    if (menu_item_text(o, nullptr).empty()) continue;
    any |= h->append(popup, {state_flags(o), uint32_t(o->name), kNoMenu});
  }
  // A title of its own: choosing it sends the title's number.
  if (!any && tree->handle == 0)
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
      if (o->typ == QE_MAIN_MENU && o->position == title && o != skip) {
        h->append(popup, {state_flags(o), uint32_t(o->name), kNoMenu});
        break;
      }
  return popup;
}

MenuId build_menu_bar(obj_rec* any, const obj_rec* skip) {
  platform::MenuHost* h = host();
  obj_rec* tree = any ? tree_head(any) : nullptr;
  if (!h || !tree || (tree->attr & kWindowNoMenuBar)) return kNoMenu;
  MenuId bar = kNoMenu;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ != QE_MAIN_MENU || hidden(o) || o == skip) continue;
    if (!bar) bar = h->create_bar();
    (void)menu_item_text(o, nullptr);
    const MenuId popup = build_popup_menu(tree, o->position, skip);
    o->v_length = int32_t(popup);
    h->append(bar, {state_flags(o) | mf::kPopup, uint32_t(o->name), popup});
  }
  return bar;
}

bool attach_menu_bar(platform::WindowId window) {
  platform::MenuHost* h = host();
  obj_rec* tree = window_records().opening_tree;
  if (!h || !tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) return false;
  ensure_menu_client();
  const MenuId bar = build_menu_bar(tree);
  if (!bar) return false;
  // Windows in an event mode take their titles as objects: presses come to us.
  if (h->attach_bar(window, bar)) return h->set_bar_tracking(window, tree->event_mode == 0), true;
  h->destroy(bar);
  return false;
}

int32_t insert_menu_item(obj_rec* menu) {
  note_object_change("insert_menu_item", menu);
  window_rec* w = menu_window(menu);
  if (!w || !host()) return 0;
  rebuild(w, nullptr);
  return host()->bar_of(platform::WindowId(w->window)) != kNoMenu ? 1 : 0;
}

int32_t change_menu_item(obj_rec* menu) {
  note_object_change("change_menu_item", menu);
  window_rec* w = menu_window(menu);
  if (!w || !host()) return 0;
  rebuild(w, menu);
  return 1;
}

int32_t update_menu_bar(obj_rec* menu) {
  note_object_change("update_menu_bar", menu);
  window_rec* w = menu_window(menu);
  platform::MenuHost* h = host();
  if (!w || !h || hidden(menu)) return 0;
  const MenuId bar = h->bar_of(platform::WindowId(w->window));
  if (!bar) return 0;
  if (menu->typ == QE_MAIN_MENU) {
    const int32_t at = bar_position(menu);
    if (at < 0 || uint32_t(at) >= h->count(bar).value_or(0)) return 0;
  }
  rebuild(w, nullptr);
  return 1;
}

obj_rec* menu_object_at_point(const window_rec* window, int32_t x, int32_t y) {
  platform::MenuHost* h = host();
  if (!h || !window || !window->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(window->tree))) return nullptr;
  const platform::WindowId id = platform::WindowId(window->window);
  const MenuId bar = h->bar_of(id);
  const uint32_t n = bar ? h->count(bar).value_or(0) : 0;
  const platform::Point p{x, screen_state().height_1 - y};
  for (uint32_t i = 0; i < n; ++i) {
    const std::optional<platform::Rect> r = h->bar_item_rect(id, i);
    if (!r || !r->contains(p)) continue;
    for (obj_rec* o = window->tree + 1; o->typ != QE_END_OF_TREE; ++o)
      if (o->typ == QE_MAIN_MENU && !hidden(o) && bar_position(o) == int32_t(i)) return o;
  }
  return nullptr;
}

obj_rec* menu_bar_object_at(const window_rec* window, int32_t x, int32_t y) {
  return menu_object_at_point(window, x, y);
}

void reset_menu_state(obj_rec* menu) {
  if (!menu || menu->typ != QE_MAIN_MENU || menu->v_length == 0) return;
  platform::MenuHost* h = host();
  const window_rec* w = find_window_of_obj(menu);
  const bool on_bar = h && w && w->window > 0 && !hidden(menu) && h->bar_of(platform::WindowId(w->window));
  if (!on_bar) menu->v_length = 0;
}

obj_rec* menu_tree_of(platform::WindowId window) {
  window_rec* w = find_window_by_handle(int32_t(window));
  obj_rec* tree = w ? w->tree : window_records().opening_tree;
  return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)) ? tree : nullptr;
}

obj_rec* menu_object_of(platform::WindowId window, uint32_t id) {
  obj_rec* tree = menu_tree_of(window);
  if (!tree) return nullptr;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (is_menu(o) && uint32_t(uint16_t(o->name)) == (id & 0xFFFF)) return o;
  return nullptr;
}

}  // namespace qe
