// A 300-pixel slider on the memory display, beside the reference of the same
// run: draw_scroll_bar of its track, one knob-drag step (SliderCursorEventProc
// with the pointer held and moved to the other end), and a plain fill_area of
// the track's rectangle.
//
//   bench_server_scroll_bars [rounds]
#include <cstdio>
#include <cstdlib>

#include "bench/form_model.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/render/draw2d.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/slider_events.h"
#include "server/render/sliders/sliders.h"

namespace {

using qe::bench::per_second;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  qe::bench::ServerInMemory server;
  const int32_t tree = qe::bench::make_text_form(1);
  if (tree < 0) return 1;
  constexpr int32_t kSlider = 1;
  if (qe::obj_insert(tree, qe::QE_SLIDER_BOX, 0, kSlider, nullptr, -1, -1) != kSlider) return 1;
  qe::obj_rec* s = qe::find_obj(tree, kSlider);
  s->x = 20, s->y = -60, s->width = 340, s->height = 20;  // 20-pixel arrows at both ends
  s->design = qe::kScrollbarDesign, s->handle = 0x1, s->v_length = 1000, s->v_pos = 0;
  qe::obj_rec* head = qe::find_obj(tree, -1);
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  s = qe::find_obj(tree, kSlider);
  const qe::QeRect track{s->x + s->height, s->y, s->width - 2 * s->height, s->height};
  qe::scroll_design& sd = qe::scroll_design_of(s);

  qe::draw_env* env = qe::alloc_env();
  (void)qe::select_window_area(head, 0);
  const double bar = per_second(rounds, [&](int i) {
    (void)qe::draw_scroll_bar(s, track, s->v_length, (i * 7) % 1000, &sd, qe::kBarHorizontal);
  });
  // The pointer held, swinging between the track's ends: every step moves the value.
  qe::pointer_button_word() = 1;
  qe::pointer_state().button_code = qe::kButtonCodeLeft;
  qe::slider_interaction().dragged = s;
  const qe::DrawingState& ds = qe::drawing_state();
  int32_t value = 0;
  const double drag = per_second(rounds, [&](int i) {
    qe::pointer_position().x = ds.origin_x + (i & 1 ? track.x + track.w : track.x);
    qe::pointer_position().y = ds.origin_y + track.y + track.h / 2;
    (void)qe::SliderCursorEventProc(s, track, s->v_length, &value, &sd, qe::kBarHorizontal);
  });
  qe::pointer_button_word() = 0;
  qe::slider_interaction() = qe::SliderInteraction{};
  const double fill = per_second(rounds, [&](int i) { qe::fill_area_rec(track, i & 0xff); });
  qe::free_env(env);
  std::printf("draw_scroll_bar, %d-pixel track:   %10.0f per second\n", track.w, bar);
  std::printf("one knob-drag step, same slider: %10.0f per second\n", drag);
  std::printf("fill_area of the same rectangle: %10.0f per second (reference)\n", fill);
  qe::bench::drop_window(window);
  return 0;
}
