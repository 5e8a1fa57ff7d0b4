// Choosing the object under a press, beside the reference of the same run:
// ObjectEventProc dispatching a press in a window of 500 objects that only the
// object tried last takes, per second, beside a bare loop of rectangle tests
// over the same 500 objects.
//
//   bench_server_object_event [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/form_model.h"
#include "bench/server_model.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/object_event.h"
#include "server/render/hit_object.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 500;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  qe::bench::ServerInMemory server;
  const int32_t tree = qe::bench::make_text_form(kObjects + 1);
  if (tree < 0) return 1;
  // The form's grid holds 10 columns; the window grows to hold all rows.
  qe::obj_rec* head = qe::find_obj(tree, -1);
  head->height = head->design_rect[3] = 1000;
  head->y = head->design_rect[1] = -400;
  // The layout of an opened window starts from the designed rectangles.
  for (qe::obj_rec* o = head + 1; o->typ != qe::QE_END_OF_TREE; ++o)
    o->design_rect[0] = o->x, o->design_rect[1] = o->y, o->design_rect[2] = o->width, o->design_rect[3] = o->height;
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  head = qe::find_obj(tree, -1);
  qe::obj_rec* first = qe::find_obj(tree, 0);
  first->handle = 0x1;  // the only object that takes the press, tried last
  first->design = 5;    // and reports its number: the dispatch found it
  qe::draw_env* env = qe::alloc_env();
  (void)qe::select_window_area(head, 1);
  const int32_t wx = first->x + 2, wy = first->y + 2;
  const int32_t x = qe::drawing_state().origin_x + wx, y = qe::drawing_state().origin_y + wy;
  qe::free_env(env);
  qe::pointer_state().mode = qe::kPointerMouse;
  qe::pointer_button_word() = 0;
  qe::pointer_position() = {x, y};

  int32_t result = -1;
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) result = qe::ObjectEventProc(head, x, y, 0);
  const double dispatch_s = std::chrono::duration<double>(Clock::now() - t0).count();

  head = qe::find_obj(tree, -1);  // the dispatch sorts the tree into drawing order
  int64_t hits = 0;
  const auto t1 = Clock::now();
  for (int i = 0; i < rounds * 100; ++i)
    for (qe::obj_rec* o = qe::tree_end(head) - 1; o > head; --o)
      hits += qe::point_in_box(qe::QeRect{o->x, o->y, o->width, o->height}, wx + (i & 1), wy);
  const double loop_s = std::chrono::duration<double>(Clock::now() - t1).count() / 100;
  std::printf("ObjectEventProc, %d objects:        %10.0f dispatches per second (object %d)\n", kObjects,
              rounds / dispatch_s, result);
  std::printf("rectangle tests over %d objects:  %10.0f passes per second (reference, %lld)\n", kObjects,
              rounds / loop_s, static_cast<long long>(hits));
  qe::bench::drop_window(window);
  return 0;
}
