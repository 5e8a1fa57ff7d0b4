// Opening a form on the memory display, beside the reference of the same run:
// form_draw opening a window of 200 objects per second (the window record and
// the platform window are dropped again after each open, outside the timing),
// beside regenerate_window redrawing the same open window whole.
//
//   bench_server_form_open [rounds]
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
  qe::obj_rec* head = qe::find_obj(tree, -1);

  double open_s = 0;
  int32_t window = 0;
  for (int i = 0; i < rounds; ++i) {
    qe::bench::place_form(head);
    const auto t0 = Clock::now();
    window = qe::form_draw(tree, 1, -1, 0, -1);
    open_s += std::chrono::duration<double>(Clock::now() - t0).count();
    if (!window) return 1;
    if (i + 1 < rounds) qe::bench::drop_window(window);
  }
  const int32_t index = int32_t(qe::find_window_by_handle(window) - qe::window_stack().data());
  const auto t1 = Clock::now();
  for (int i = 0; i < rounds; ++i) (void)qe::regenerate_window(index, 0, 0, 0, 0);
  const double regen_s = std::chrono::duration<double>(Clock::now() - t1).count();
  std::printf("form_draw open, %d objects:       %10.0f per second\n", kObjects, rounds / open_s);
  std::printf("regenerate_window, same window:  %10.0f per second (reference)\n", rounds / regen_s);
  qe::bench::drop_window(window);
  return 0;
}
