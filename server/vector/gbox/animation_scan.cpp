// The rescan after element changes, the animation records, and the texts
// and paths of named elements.
#include <algorithm>
#include <cstring>

#include "library/text/text.h"
#include "server/core/memory.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/standin_raster.h"

namespace qe {
namespace {

constexpr int32_t kTextRoom = 998, kReferRoom = 30;

// Refreshes an entry from its ANIMATION_REFERENCE / NAME / ANIMATE_MODE triple.
void refresh_from_reference(gbox_rec* box, const vector_element* el, int32_t count, int32_t ref) {
  if (ref + 1 >= count || kind_of(el[ref + 1]) != kVName) return;
  const char* name = payload_text8(el[ref + 1].value1);
  const int32_t at = name ? gbox_find_name(box, name) : -1;
  if (at < 0) return;
  gbox_name_entry& e = box->entries[at];
  gbox_entry_state& s = e.s;
  const vector_element& r = el[ref];
  if (s.pos_min != high_half(r.value1) || s.pos_max != low_half(r.value1)) {
    s.pos_min = high_half(r.value1);
    s.pos_max = low_half(r.value1);
    s.pos_count = range_count(s.pos_min, s.pos_max);
  }
  s.travel_ms = high_half(r.value2);
  if (ref + 2 >= count || !has_animate_mode(&r)) return;
  const vector_element& m = el[ref + 2];
  box->stored[kGboxFlagsWord] |= kGboxAnimations;
  e.flags = (e.flags & ~kEntryModeParam) | m.p2;
  if (m.p1 == 1) e.flags |= kEntryModePress;
  if (m.p1 == 3) e.flags |= kEntryModeSliderX;
  if (m.p1 == 4) e.flags |= kEntryModeSliderY;
  s.knob_radius = m.p3 ? m.p3 : 16;
  if (s.first != high_half(m.value1) || s.last != low_half(m.value1)) {
    s.first = high_half(m.value1);
    s.last = low_half(m.value1);
    s.value_count = range_count(s.first, s.last);
  }
}

bool equals_ascii(const char16_t* t, const char* a) {
  for (; *a; ++a, ++t)
    if (*t != static_cast<unsigned char>(*a)) return false;
  return true;
}

const char16_t* find16(const char16_t* t, const char* a) {
  for (; *t; ++t)
    if (equals_ascii(t, a)) return t;
  return nullptr;
}

// The text of the text-pool entry a "ReferTo=" names; null when none or empty.
const char16_t* referred_text(const char16_t* refer) {
  const char16_t* eq = refer;
  while (*eq && *eq != u'=') ++eq;
  if (*eq != u'=' || eq[1] != u'"') return nullptr;
  char name[kReferRoom + 1] = {};
  int n = 0;
  for (const char16_t* c = eq + 2; *c && *c != u'"' && n < kReferRoom; ++c) name[n++] = static_cast<char>(*c);
  RscGlobals& g = rsc();
  for (int32_t i = 0; g.text_pool && i < g.text_pool_count; ++i) {
    const pool_entry& p = g.text_pool[i];
    const auto* text = static_cast<const char16_t*>(p.data);
    if (std::strncmp(p.name, name, sizeof p.name) == 0 && text && *text) return text;
  }
  return nullptr;
}

int32_t copy_out(const char16_t* from, int32_t units, char16_t* out, int32_t room) {
  if (!out || room <= 0) return units;
  const int32_t n = std::min(units, room - 1);
  std::memcpy(out, from, static_cast<size_t>(n) * 2);
  out[n] = 0;
  return n;
}

int32_t length16(const char16_t* t) {
  int32_t n = 0;
  while (t[n]) ++n;
  return n;
}

}  // namespace

void gbox_scan_animations(gbox_rec* box, uint32_t state_word, int32_t entry_index, figure_style* vs) {
  if (!box) return;
  if (vs) {
    mem_free(vs->clip_rects);
    vs->clip_rects = nullptr;
    vs->clip_count = 0;
  }
  mem_free(box->anim_records);
  box->anim_records = nullptr;
  box->anim_count = 0;
  int32_t count = 0;
  vector_element* el = gbox_element_array(box, &count);
  if (el && !box->entries) gbox_index_elements(nullptr, box);
  if (!box->entries) return;

  int32_t first[256], last[256];
  std::fill(std::begin(first), std::end(first), kEmptyLow);
  std::fill(std::begin(last), std::end(last), 0);
  for (int32_t i = 0; el && i < count; ++i) {
    if (el[i].code == kVAnimationReference) refresh_from_reference(box, el, count, i);
    if (el[i].code != kVAnimate) continue;
    int32_t start = figure_start_before(el, i, true);
    if (start < 0) start = 0;
    int32_t end = start;
    if (kind_of(el[start]) == kVGroupStart) {
      const int32_t e = g_group_end(el + start, count - start);
      if (e >= 0) end = start + e;
    }
    const uint8_t n = el[i].p3;
    first[n] = std::min(first[n], start);
    last[n] = std::max(last[n], end);
  }

  for (int32_t i = 0; i < box->entry_count; ++i) {
    gbox_name_entry& e = box->entries[i];
    e.flags &= ~kEntryDrawn;
    if ((e.flags & kEntryOverrides) && el && e.element_index >= 0 && e.element_index < count)
      el[e.element_index].p2 |= kElemAnimatedStart;
    if (e.name && std::strcmp(e.name, "DISABLED") == 0) e.s.pos = (state_word & 1) ? e.s.pos_min : e.s.pos_max;
    if (entry_index == -1) {
      if (e.sub_rects) {
        e.first_figure = e.last_figure = 0;
        mem_free(e.sub_rects);
        e.sub_rects = nullptr;
      }
      e.sub_count = 0;
      e.bounds[0] = e.bounds[2] = kEmptyLow;
      e.bounds[1] = e.bounds[3] = kEmptyHigh;
    }
    if (!(e.flags & kEntryAnimated)) continue;
    const int32_t n = e.s.anim_number;
    if (n < 0 || n > 255 || last[n] < first[n] || !el) {
      e.first_figure = e.last_figure = 0;
      continue;
    }
    e.first_figure = first[n];
    // The last element of the last key-framed figure, as the first build stores it.
    e.last_figure = last[n] + g_element_span(el + last[n], count - last[n]) - 1;
  }
  build_animation_records(box);
  if (vs) {
    mem_free(vs->touched);
    vs->touched_count = 0;
    vs->touched_room = box->entry_count;
    vs->touched = static_cast<gbox_name_entry**>(
        mem_alloc(static_cast<long>(std::max(box->entry_count, 1)) * static_cast<long>(sizeof(void*))));
    if (!vs->touched) vs->touched_room = 0;
  }
}

void build_animation_records(gbox_rec* box) {
  mem_free(box->anim_records);
  box->anim_records = nullptr;
  box->anim_count = 0;
  int32_t animated = 0;
  for (int32_t i = 0; i < box->entry_count; ++i) animated += (box->entries[i].flags & kEntryAnimated) != 0;
  if (animated == 0) return;
  box->anim_records = static_cast<gbox_anim_record*>(
      mem_alloc(static_cast<long>(animated) * static_cast<long>(sizeof(gbox_anim_record))));
  if (!box->anim_records) return;
  for (int32_t i = 0; i < box->entry_count; ++i) {
    const gbox_name_entry& e = box->entries[i];
    if (!(e.flags & kEntryAnimated)) continue;
    gbox_anim_record& r = box->anim_records[box->anim_count++];
    r.s = e.s;
    r.entry = i;
    r.s.pos = std::clamp(r.s.pos, std::min(e.s.pos_min, e.s.pos_max), std::max(e.s.pos_min, e.s.pos_max));
  }
}

gbox_name_entry* find_path_entry(figure_style* vs, gbox_rec* box, int32_t anim_number) {
  int32_t count = 0;
  const vector_element* el = gbox_element_array(box, &count);
  for (int32_t i = 0; box && i < box->entry_count; ++i) {
    gbox_name_entry& e = box->entries[i];
    if (e.s.anim_number != anim_number) continue;
    const int32_t p = e.s.point_index;
    const bool path_point = el && p > 0 && p < count && el[p].code == kVPosPolyline && el[p].p1 == 254;
    if ((e.flags & kEntryValueRange) || path_point) {
      if (vs) vs->path_entry = &e;
      return &e;
    }
  }
  return nullptr;
}

int32_t entry_text(gbox_rec* box, int32_t element, char16_t* out, int32_t room) {
  const int32_t at = entry_of_element(box, element);
  if (at < 0) return -1;
  const char16_t* text = box->entries[at].text;
  if (!text) return -1;
  if (const char16_t* refer = find16(text, "ReferTo=")) {
    if (const char16_t* t = referred_text(refer)) return copy_out(t, std::min(length16(t), kTextRoom), out, room);
  } else if (const char16_t* given = find16(text, "Text=")) {
    const char16_t* q = given;
    while (*q && *q != u'"') ++q;
    if (*q == u'"') {
      int32_t n = std::min(length16(q + 1), kTextRoom);
      if (n > 0 && q[n] == u'"') --n;
      if (n > 0) return copy_out(q + 1, n, out, room);
    }
  }
  return copy_out(text, length16(text), out, room);
}

vector_object* get_vector_object(const void* data, long size) {
  vector_object* vo = data && size > 0 ? qe_vector_object_structur_get(data, size) : nullptr;
  for (int32_t l = 0; vo && vo->lists && l < vo->list_count; ++l) {
    element_list& list = vo->lists[l];
    for (int32_t i = 0; list.elements && i < list.count; ++i) {
      if (list.elements[i].code != kVTextW) continue;
      auto* text = const_cast<char16_t*>(payload_text16(list.elements[i].value1));
      if (text) wcs_to_unicode(text, text);
    }
  }
  return vo;
}

void free_vector_group(vector_object* object) { qe_vector_object_free(object); }

void free_vector_state_lists(figure_style* vs) {
  if (!vs) return;
  mem_free(vs->clip_rects);
  mem_free(vs->touched);
  vs->clip_rects = nullptr;
  vs->touched = nullptr;
  vs->clip_count = vs->touched_count = vs->touched_room = 0;
}

void free_gbox_items(gbox_rec* box) {
  if (!box) return;
  free_name_entries(box->entries, box->entry_count);
  box->entries = nullptr;
  box->entry_count = box->search_size = 0;
  mem_free(box->anim_records);
  box->anim_records = nullptr;
  box->anim_count = 0;
  mem_free(box->changed_elements);
  box->changed_elements = nullptr;
  box->changed_elements_room = 0;
  gbox_free_cache(box);
  mem_free(box->refresh_rects);
  box->refresh_rects = nullptr;
  box->refresh_count = 0;
  mem_free(box->shared_name);
  box->shared_name = nullptr;
  mem_free(box->raster_cache);
  mem_free(box->zoomed_raster);
  box->raster_cache = box->zoomed_raster = nullptr;
}

}  // namespace qe
