// An icon list of 1,000 labelled items on the memory display: the layout
// alone, the whole list drawn (frame, bars, the items that show, the free
// background) and one item drawn with draw_icon_list_item, in the same run.
//
//   bench_server_icon_lists [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/form_model.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "library/core/heap.h"
#include "server/forms/form_draw.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"

namespace {

using qe::bench::per_second;
constexpr int32_t kItems = 1000;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  qe::bench::ServerInMemory server;
  const int32_t tree = qe::bench::make_text_form(1);
  if (tree < 0) return 1;
  constexpr int32_t kList = 1;
  if (qe::obj_insert(tree, qe::QE_I_BOX, 0, kList, nullptr, -1, -1) != kList) return 1;
  qe::obj_rec* list = qe::find_obj(tree, kList);
  list->x = 10, list->y = -390, list->width = 400, list->height = 370;
  list->color = 15, list->font_fcolor = 0, list->handle = qe::QE_MULTIPLE;
  qe::ltext_rec* t = qe::ltext_of_object(list);
  t->lines = static_cast<char16_t**>(qe_calloc(kItems, sizeof(char16_t*)));
  t->values = static_cast<int32_t*>(qe_calloc(kItems, sizeof(int32_t)));
  t->marks = static_cast<uint8_t*>(qe_calloc(kItems / 8 + 1, 1));
  t->line_count = kItems;
  for (int32_t i = 0; i < kItems; ++i)
    t->lines[i] = qe::mem_wcsdup((u"item " + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return 1;
  list = qe::find_obj(tree, kList);
  list->v_pos = 2000;

  const double layout = per_second(rounds * 10, [&](int) { (void)qe::layout_icon_list(list); });
  int32_t drawn = 0;
  const double whole = per_second(rounds, [&](int) {
    drawn = qe::draw_icon_list(list, nullptr, nullptr, qe::kIconDrawAll, 0);
  });
  // An item of the first whole row in view.
  const int32_t item = (list->v_pos / t->word[qe::kIconPitchY] + 1) * t->word[qe::kIconColumns];
  const double one = per_second(rounds * 10, [&](int k) {
    qe::draw_icon_list_item(list, item, -1, k & 1 ? qe::kIconItemSelected : qe::kIconItemNormal);
  });
  std::printf("layout_icon_list, %d items:                 %10.0f per second\n", kItems, layout);
  std::printf("draw_icon_list whole, %d items, %d shown: %10.0f per second\n", kItems, drawn, whole);
  std::printf("draw_icon_list_item, one item:               %10.0f per second\n", one);
  qe::bench::drop_window(window);
  return 0;
}
