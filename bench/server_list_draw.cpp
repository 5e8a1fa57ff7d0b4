// A text list of 100,000 lines on the memory display, beside the reference of
// the same run: draw_list_obj drawing the visible page whole (frame, bars
// settled, rows), list_update_scroll alone, and draw_text of the same visible
// lines into the same rows.
//
//   bench_server_list_draw [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/form_model.h"
#include "bench/long_list.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object_fonts.h"
#include "server/render/draw2d.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"

namespace {

using qe::bench::per_second;
constexpr int32_t kLines = 100000;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  qe::bench::ServerInMemory server;
  qe::bench::LongList made;
  qe::obj_rec* list = qe::bench::make_long_list(made, kLines, 2);
  if (!list) return 1;
  const int32_t tree = made.tree;
  constexpr int32_t kList = qe::bench::LongList::kList;
  const std::vector<const char16_t*>& lines = made.lines;
  qe::obj_rec* head = qe::find_obj(tree, -1);
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  list = qe::find_obj(tree, kList);
  list->v_pos = kLines / 2;

  const double whole = per_second(rounds, [&](int) { (void)qe::draw_list_obj(list, head, 0, -1, -1); });
  qe::QeRect area = qe::list_work_area(list);
  const double scroll = per_second(rounds * 100, [&](int) { qe::list_update_scroll(list, &area, nullptr, 0); });
  const int32_t lh = qe::obj_line_height(list), rows = area.h / lh;
  const double text = per_second(rounds, [&](int) {
    qe::draw_env* env = qe::alloc_env();
    (void)qe::select_window_area(head, 0);
    (void)qe::select_obj_font(list, -1, -1);
    for (int32_t row = 0; row < rows; ++row)
      (void)qe::draw_text(area.x + 6, area.y + area.h - row * lh - 1, lines[size_t(list->v_pos + row)], 0);
    qe::free_env(env);
  });
  std::printf("draw_list_obj, %d-line list, %d rows: %10.0f per second\n", kLines, rows, whole);
  std::printf("list_update_scroll, same list:        %10.0f per second\n", scroll);
  std::printf("draw_text of the same %d lines:       %10.0f per second (reference)\n", rows, text);
  qe::bench::drop_window(window);
  return 0;
}
