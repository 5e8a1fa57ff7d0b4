// Redrawing one text of a window of 200 texts on the memory display
// (_obj_draw, the redraw a change asks for) per second, beside the reference
// of the same run: regenerate_window redrawing the whole window.
//
//   bench_server_object_redraw [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/server_model.h"
#include "server/core/core_tables.h"
#include "server/core/window_stack.h"
#include "server/forms/form_draw.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/render/object_redraw.h"
#include "server/render/server_palette.h"
#include "server/win32/windows.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200;

// Drops the window record and its platform window again.
void drop_window(int32_t window) {
  auto& stack = qe::window_stack();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].window == window) {
      qe::free_window_members(&stack[i]);
      stack.erase(stack.begin() + std::ptrdiff_t(i));
      break;
    }
  (void)qe::CloseWindow(qe::platform::WindowId(window));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  qe::bench::ServerInMemory server;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  qe::init_core_tables();
  for (int i = 0; i < qe::kThemeStyles; ++i) {
    design_style& s = *qe::theme_style(i);
    s = design_style{};
    s.word[1] = 3, s.word[32] = 18;
  }
  const int32_t rsc = qe::rs_creat("bench", 1, 0);
  if (rsc < 0) return 1;
  qe::server_area().entry(1)->current_resource = rsc;
  const int32_t tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int32_t k = 0; k < kObjects - 1; ++k) qe::obj_insert(tree, qe::QE_TEXT, 0, k, nullptr, -1, -1);
  qe::obj_rec* head = qe::find_obj(tree, -1);
  head->x = head->design_rect[0] = 50, head->y = head->design_rect[1] = 50;
  head->width = head->design_rect[2] = 600, head->height = head->design_rect[3] = 400;
  for (int32_t k = 0; k < kObjects - 1; ++k) {
    qe::obj_rec* o = qe::find_obj(tree, k);
    o->x = 5 + (k % 10) * 55, o->y = -20 - (k / 10) * 18, o->width = 50, o->height = 14;
  }
  qe::window_stack().emplace_back();  // the bottom record

  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  const int32_t index = int32_t(qe::find_window_by_handle(window) - qe::window_stack().data());
  qe::obj_rec* text = qe::find_obj(tree, 55);
  const int redraws = rounds * 20;
  const auto t0 = Clock::now();
  for (int i = 0; i < redraws; ++i) qe::_obj_draw(text);
  const double redraw_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const auto t1 = Clock::now();
  for (int i = 0; i < rounds; ++i) (void)qe::regenerate_window(index, 0, 0, 0, 0);
  const double regen_s = std::chrono::duration<double>(Clock::now() - t1).count();
  std::printf("redraw of one text, %d objects:  %10.0f per second\n", kObjects, redraws / redraw_s);
  std::printf("regenerate_window, same window:  %10.0f per second (reference)\n", rounds / regen_s);
  drop_window(window);
  return 0;
}
