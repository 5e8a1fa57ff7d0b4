// A text list of many generated lines, the only object of a form on the
// memory server: the list benches draw and key through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench/form_model.h"
#include "server/objects/lists/lists.h"

namespace qe::bench {

struct LongList {
  static constexpr int32_t kList = 1;
  std::vector<std::u16string> texts;
  std::vector<const char16_t*> lines;
  int32_t tree = -1;
};

// The list object (number 1), null when the form could not be made.
inline obj_rec* make_long_list(LongList& l, int32_t count, int32_t event_mode) {
  l.tree = make_text_form(1);
  if (l.tree < 0) return nullptr;
  if (obj_insert(l.tree, QE_L_BOX, 0, LongList::kList, nullptr, -1, -1) != LongList::kList) return nullptr;
  obj_rec* list = find_obj(l.tree, LongList::kList);
  list->x = 10, list->y = -390, list->width = 400, list->height = 370;
  list->color = 15, list->font_fcolor = 0, list->event_mode = event_mode;
  l.texts.resize(size_t(count));
  l.lines.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    l.texts[size_t(i)] = u"line " + std::u16string(1, char16_t(u'A' + i % 26)) + u" of the list";
    l.lines[size_t(i)] = l.texts[size_t(i)].c_str();
  }
  ListSource src;
  src.array = l.lines.data();
  src.count = count;
  return set_list(list, src, 0, {}, 0) == 0 ? list : nullptr;
}

}  // namespace qe::bench
