// Pointer moves through the server's input road on the memory display,
// beside the reference of the same run: moves injected into the display and
// delivered to the window procedure (a 12-byte pointer record each), then
// read by pump_pointer_events, or handled by a whole window_stack_op pass
// (input poll, hover, pump, window lookup); per second, beside bare writes
// and reads of the same records through the pointer fifo.
//
//   bench_server_pointer_input [moves]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "library/core/fifo.h"
#include "platform/input.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"

namespace {

using qe::bench::per_second;

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 20000;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_windows_display(3, const_cast<char**>(args)) != 0) return 1;
  qe::init_core_tables();
  qe::ScreenState& s = qe::screen_state();
  // One form window of 400 x 300 with one text in it.
  const qe::platform::WindowId id =
      s.display->create_window(qe::platform::Rect::from_xywh(100, 100, 400, 300), qe::platform::WindowKind::Normal);
  s.display->show(id, qe::platform::ShowCommand::ShowNoActivate);
  std::vector<qe::obj_rec> tree(3);
  tree[0].typ = qe::QE_FIRSTOBJECT;
  tree[0].x = 100, tree[0].y = 600 - 400, tree[0].width = 400, tree[0].height = 300;
  tree[1].typ = qe::QE_TEXT;
  tree[1].x = 10, tree[1].y = -40, tree[1].width = 100, tree[1].height = 20;
  tree[2].typ = qe::QE_END_OF_TREE;
  qe::window_rec w;
  w.window = int32_t(id);
  w.tree = tree.data();
  w.x = tree[0].x, w.y = tree[0].y, w.w = 400, w.h = 300;
  qe::window_stack().push_back(w);

  void* fifo = s.pointer_fifo;
  qe::platform::Injector in(*s.display);
  // A move inside the window, a different point each time.
  auto inject = [&](int i) {
    in.move({150 + i % 200, 150 + (i / 200) % 200});
    s.display->deliver_events(qe::window_proc());
  };

  const double bare = per_second(moves, [&](int i) {
    qe::write_pointer_record(fifo, {0, i % 800, i % 600});
    qe::pointer_record r;
    qe_fifo_read(fifo, &r, sizeof r);
  });
  long records = 0;
  const double injected = per_second(moves, [&](int i) {
    inject(i);
    qe::pointer_record r;
    if (qe_fifo_read(fifo, &r, sizeof r) == long(sizeof r)) ++records;
  });

  int32_t x = 0, y = 0;
  long seen = 0;
  const double pumped = per_second(moves, [&](int i) {
    inject(i);
    const int32_t before = x;
    qe::pump_pointer_events(&x, &y, qe::kPointerMouse);
    seen += x != before;
  });
  const double stacked = per_second(moves, [&](int i) {
    inject(i);
    qe::window_stack_op(0, 0);
  });
  std::printf("pointer moves per second (%d moves; records a move: %.2f delivered, %.2f pumped)\n", moves,
              double(records) / moves, double(seen) / moves);
  std::printf("  reference: bare fifo write + read of a record  %12.0f\n", bare);
  std::printf("  injected and delivered only                    %12.0f\n", injected);
  std::printf("  injected, delivered, pump_pointer_events       %12.0f\n", pumped);
  std::printf("  injected, delivered, window_stack_op(0, 0)     %12.0f\n", stacked);
  std::printf("  window_stack_op pass / bare record: %.1fx slower\n", bare / stacked);
  qe::window_stack().clear();
  qe::close_display();
  return 0;
}
