// Redrawing one text of a window of 200 texts on the memory display
// (redraw_obj, the redraw a change asks for) per second, beside the reference
// of the same run: regenerate_window redrawing the whole window.
//
//   bench_server_object_redraw [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/form_model.h"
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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  qe::bench::ServerInMemory server;
  const int32_t tree = qe::bench::make_text_form(kObjects);
  if (tree < 0) return 1;

  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  const int32_t index = int32_t(qe::find_window_by_handle(window) - qe::window_stack().data());
  qe::obj_rec* text = qe::find_obj(tree, 55);
  const int redraws = rounds * 20;
  const auto t0 = Clock::now();
  for (int i = 0; i < redraws; ++i) (void)qe::redraw_obj(text, -1, -1);
  const double redraw_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const auto t1 = Clock::now();
  for (int i = 0; i < rounds; ++i) (void)qe::regenerate_window(index, 0, 0, 0, 0);
  const double regen_s = std::chrono::duration<double>(Clock::now() - t1).count();
  std::printf("redraw_obj of one text, %d objects: %10.0f per second\n", kObjects, redraws / redraw_s);
  std::printf("regenerate_window, same window:  %10.0f per second (reference)\n", rounds / regen_s);
  qe::bench::drop_window(window);
  return 0;
}
