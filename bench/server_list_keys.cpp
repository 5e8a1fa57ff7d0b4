// DOWN pressed on a text list of 100,000 lines on the memory display through
// list_key_input (the current line moves and its old and new rows are drawn
// again; past the page the list also scrolls a line), within the page and
// past it, beside the reference of the same run: draw_list_line drawing
// those two rows alone.
//
//   bench_server_list_keys [presses]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/form_model.h"
#include "bench/long_list.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "library/core/heap.h"
#include "server/forms/form_draw.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"

namespace {

using qe::bench::per_second;
constexpr int32_t kLines = 100000;
constexpr int32_t kDown = 0x800016;

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 20000;
  qe::bench::ServerInMemory server;
  qe::bench::LongList made;
  qe::obj_rec* list = qe::bench::make_long_list(made, kLines, 1);
  if (!list) return 1;
  const int32_t tree = made.tree;
  constexpr int32_t kList = qe::bench::LongList::kList;
  const std::vector<const char16_t*>& lines = made.lines;
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  list = qe::find_obj(tree, kList);
  qe::list_rec* l = qe::text_list_of(list);
  if (!l) return 1;
  l->current = list->v_pos = 1000;

  const qe::QeRect area = qe::list_work_area(list);
  const int32_t rows = qe::list_visible_rows(list, area, false);
  // Within the page: the current line goes back to the top row now and then.
  const double paged = per_second(presses, [&](int i) {
    if (i % (rows - 1) == 0) l->current = list->v_pos;
    (void)qe::list_key_input(list, kDown);
  });
  // Past the page: every press scrolls the list a line.
  l->current = list->v_pos + rows - 1;
  const int32_t start = l->current;
  const double keys = per_second(presses, [&](int) { (void)qe::list_key_input(list, kDown); });
  const int32_t moved = l->current - start;
  qe::list_column* layout = qe::list_column_layout(list, area);
  const double drawn = per_second(presses, [&](int i) {
    const qe::ListDrawing drawing(list, true);
    const int32_t row = i % (rows - 1);
    (void)qe::draw_list_line(list, area, layout, row, lines[size_t(list->v_pos + row)], 0);
    (void)qe::draw_list_line(list, area, layout, row + 1, lines[size_t(list->v_pos + row + 1)], qe::kRowSelected);
  });
  qe::checked_free(layout);
  std::printf("list_key_input DOWN, %d-line list, within the page:      %10.0f per second\n", kLines, paged);
  std::printf("list_key_input DOWN, same list, scrolling (%d lines moved): %10.0f per second\n", moved, keys);
  std::printf("draw_list_line of the two rows alone:                        %10.0f per second (reference)\n", drawn);
  qe::bench::drop_window(window);
  return 0;
}
