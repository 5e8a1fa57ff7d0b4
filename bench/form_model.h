// A form of texts on the memory display, for benches of form drawing: the
// server's tables, a resource with one 600 x 400 window of texts, and the
// bottom window record.
#pragma once
#include <cstdint>

#include "server/core/api_area_server.h"
#include "server/core/core_tables.h"
#include "server/core/window_stack.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/render/server_palette.h"
#include "server/win32/windows.h"

namespace qe::bench {

// Drops the window record and its platform window again.
inline void drop_window(int32_t window) {
  auto& stack = qe::window_stack();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].window == window) {
      qe::free_window_members(&stack[i]);
      stack.erase(stack.begin() + std::ptrdiff_t(i));
      break;
    }
  (void)qe::CloseWindow(qe::platform::WindowId(window));
}

// Puts the window object back at its place and size.
inline void place_form(qe::obj_rec* head) {
  head->x = head->design_rect[0] = 50, head->y = head->design_rect[1] = 50;
  head->width = head->design_rect[2] = 600, head->height = head->design_rect[3] = 400;
}

// Opens the memory display and makes a tree of `objects` - 1 texts in a grid
// under its window object; the tree, or -1.
inline int32_t make_text_form(int32_t objects) {
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return -1;
  qe::init_core_tables();
  for (int i = 0; i < qe::kThemeStyles; ++i) {
    design_style& s = *qe::theme_style(i);
    s = design_style{};
    s.word[1] = 3, s.word[32] = 18;
  }
  const int32_t rsc = qe::rs_creat("bench", 1, 0);
  if (rsc < 0) return -1;
  qe::server_area().entry(1)->current_resource = rsc;
  const int32_t tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int32_t k = 0; k < objects - 1; ++k) qe::obj_insert(tree, qe::QE_TEXT, 0, k, nullptr, -1, -1);
  place_form(qe::find_obj(tree, -1));
  for (int32_t k = 0; k < objects - 1; ++k) {
    qe::obj_rec* o = qe::find_obj(tree, k);
    o->x = 5 + (k % 10) * 55, o->y = -20 - (k / 10) * 18, o->width = 50, o->height = 14;
  }
  qe::window_stack().emplace_back();  // the bottom record
  return tree;
}

}  // namespace qe::bench
