#include "server/vector/gbox/animation_pass.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "server/core/server_proto.h"
#include "server/objects/lookup.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/draw_setup.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

inline constexpr int kFlagDrawProtocol = 214, kFlagAnimating = 258;

void trace_entry(const gbox_name_entry& entry) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  char line[96];
  std::snprintf(line, sizeof line, "Animate: %.80s", entry.name ? entry.name : "");
  write_protocol_line(line);
}

int32_t walk(gbox_rec* box, const vector_element* e, int32_t n, display_rec* d, int32_t first, int32_t end,
             bool foreign, const std::vector<uint8_t>* selection) {
  figure_style vs{};
  gbox_zoom_pairs(box, &vs.zoom_x_num, &vs.zoom_x_den, &vs.zoom_y_num, &vs.zoom_y_den);
  set_zoom_factors(&vs);
  walk_pass p;
  p.start = p.first_drawn = first, p.end = end;
  p.pass = 0;
  p.foreign = foreign;
  p.surface = d;
  p.selection = selection ? selection->data() : nullptr;
  const bool was = test_state_flag(kFlagAnimating);
  set_state_flag(kFlagAnimating);
  const int32_t drawn = gbox_walk_elements(box, e, n, &vs, p);
  if (!was) clear_state_flag(kFlagAnimating);
  free_vector_state_lists(&vs);
  return drawn;
}

}  // namespace

bool entry_walk_range(const gbox_rec* box, const vector_element* e, int32_t n, int32_t entry, int32_t* first,
                      int32_t* end) {
  if (!box || !e || entry < 0 || entry >= box->entry_count || !box->entries) return false;
  const gbox_name_entry& x = box->entries[entry];
  if (!(x.flags & kEntryAnimated)) {
    *first = std::clamp(x.element_index, 0, n);
    *end = *first + g_element_span(e + *first, n - *first);
    return true;
  }
  const int32_t frame0 = std::clamp(x.first_figure, 0, n), frame1 = std::clamp(x.last_figure, 0, n);
  *first = x.group_start >= 1 && x.group_start < frame0 ? x.group_start : frame0;
  *end = *first < frame1 ? frame1 + g_element_span(e + frame1, n - frame1) : n;
  return true;
}

int32_t gbox_animation_pass(gbox_rec* box, const vector_element* e, int32_t n, display_rec* d, const int32_t* names,
                            int32_t name_count, bool foreign) {
  if (!box || !e || n < 1 || !names || name_count < 1) return 0;
  int32_t drawn = 0;
  if (name_count == 1) {
    int32_t first = 0, end = 0;
    if (!entry_walk_range(box, e, n, names[0], &first, &end)) return 0;
    gbox_name_entry& entry = box->entries[names[0]];
    trace_entry(entry);
    entry.flags |= kEntryDrawn;
    drawn = walk(box, e, n, d, first, end, foreign, nullptr);
    gbox_add_entry_rects(box, names[0]);
    return drawn;
  }
  // Several at once: one walk over their union, drawing only their own figures.
  std::vector<uint8_t> selection(size_t(n + 7) / 8);
  int32_t low = n, high = 0;
  for (int32_t k = 0; k < name_count; ++k) {
    int32_t first = 0, end = 0;
    if (!entry_walk_range(box, e, n, names[k], &first, &end)) continue;
    trace_entry(box->entries[names[k]]);
    box->entries[names[k]].flags |= kEntryDrawn;
    for (int32_t i = first; i < end; ++i) selection[size_t(i) >> 3] |= uint8_t(1u << (i & 7));
    low = std::min(low, first), high = std::max(high, end);
  }
  if (low >= high) return 0;
  drawn = walk(box, e, n, d, low, high, foreign, &selection);
  for (int32_t k = 0; k < name_count; ++k)
    if (names[k] >= 0 && names[k] < box->entry_count && !(box->entries[names[k]].flags & kEntryAnimated))
      gbox_add_entry_rects(box, names[k]);
  return drawn;
}

}  // namespace qe
