#include "server/vector/gbox/name_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/element_lists.h"

namespace qe {
namespace {

constexpr int32_t kTableStep = 1000;

bool names_a_figure(int k) {
  return is_figure_start_kind(k) || k == kVGroupStart || k == kVAnimationReference;
}

void init_entry(gbox_name_entry& e) {
  std::memset(&e, 0, sizeof e);
  e.s.point_index = -1;
  e.s.range_length = 1000;
  e.group_start = -1;
  e.bounds[0] = e.bounds[2] = kEmptyLow;
  e.bounds[1] = e.bounds[3] = kEmptyHigh;
}

void free_entry(gbox_name_entry& e) {
  mem_free(e.name);
  mem_free(e.text);
  mem_free(e.path);
  mem_free(e.sub_rects);
  e.name = nullptr, e.text = nullptr, e.path = nullptr, e.sub_rects = nullptr;
}

char* copy_name(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* c = static_cast<char*>(mem_alloc(static_cast<long>(n)));
  if (c) std::memcpy(c, s, n);
  return c;
}

// The value range an ANIMATION_REFERENCE, its NAME and an ANIMATE_MODE give.
void fill_from_reference(gbox_name_entry& e, vector_element* el, int32_t count, int32_t ref,
                         const vector_element& name) {
  const vector_element& r = el[ref];
  gbox_entry_state& s = e.s;
  e.flags = (r.p2 & kEntryRefBit4) | kEntryAnimated;
  s.pos_min = high_half(r.value1);
  s.pos_max = low_half(r.value1);
  s.travel_ms = high_half(r.value2);
  s.pos = low_half(r.value2);
  s.anim_number = static_cast<int8_t>(r.p3);
  s.pos_count = range_count(s.pos_min, s.pos_max);
  if (ref + 2 < count && has_animate_mode(&r)) {
    const vector_element& m = el[ref + 2];
    const int32_t target = name.value2;
    const bool path_target = target >= 0 && target < count &&
                             (kind_of(el[target]) == kVPosPolyline || kind_of(el[target]) == kVPosPolygon);
    if ((r.p2 & 1) && path_target) el[target].p2 |= kElemPath;
    if (m.p1 == 1 || m.p1 == 5) {
      s.point_index = target;
    } else {
      s.pos2[0] = high_half(target);
      s.pos2[1] = low_half(target);
    }
    s.first = high_half(m.value1);
    s.last = low_half(m.value1);
    s.value = low_half(m.value2);
    s.value_count = range_count(s.first, s.last);
    s.mode_param = m.p2;
    e.flags |= kEntryValueRange | m.p2;
    s.knob_radius = 0;
    if (m.p1 == 1) s.knob_radius = m.p3 ? m.p3 : 16, e.flags |= kEntryModePress;
    if (m.p1 == 3) e.flags |= kEntryModeSliderX;
    if (m.p1 == 4) e.flags |= kEntryModeSliderY;
    if (m.p1 == 3 || m.p1 == 4) s.range_length = range_count(s.pos2[0], s.pos2[1]) - 1;
  } else {
    s.first = s.pos_min;
    s.last = s.pos_max;
    s.value = s.pos;
    s.value_count = s.pos_count;
  }
}

// Appends one entry, growing the table in blocks; false without memory.
bool append_entry(gbox_rec* box, int32_t& room, const gbox_name_entry& e) {
  if (box->entry_count == room) {
    const long old_bytes = static_cast<long>(room) * static_cast<long>(sizeof(gbox_name_entry));
    const long new_bytes = old_bytes + kTableStep * static_cast<long>(sizeof(gbox_name_entry));
    void* grown = mem_realloc(box->entries, old_bytes, new_bytes);
    if (!grown) return false;
    box->entries = static_cast<gbox_name_entry*>(grown);
    room += kTableStep;
  }
  box->entries[box->entry_count++] = e;
  return true;
}

int compare_names(const void* a, const void* b) {
  return std::strcmp(static_cast<const gbox_name_entry*>(a)->name, static_cast<const gbox_name_entry*>(b)->name);
}

// Animated entries first, by animation number; the rest after them.
int compare_animated_first(const void* a, const void* b) {
  const auto& x = *static_cast<const gbox_name_entry*>(a);
  const auto& y = *static_cast<const gbox_name_entry*>(b);
  const bool ax = x.flags & kEntryAnimated, ay = y.flags & kEntryAnimated;
  if (ax != ay) return ax ? -1 : 1;
  if (!ax) return 0;
  return x.s.anim_number < y.s.anim_number ? -1 : x.s.anim_number > y.s.anim_number;
}

// The figures each key frame animates, as first and last figure of its entry.
void record_key_frames(gbox_rec* box, const vector_element* el, int32_t count) {
  const int32_t n = box->entry_count;
  std::vector<bool> seen(static_cast<size_t>(n));
  int32_t tracked = 0, depth = 0, outer = -1;
  for (int32_t i = 0; i < count; ++i) {
    const int k = kind_of(el[i]);
    if (is_figure_start_kind(k) || k == kVGroupStart) tracked = i;
    if (k == kVGroupStart && depth++ == 0) outer = i;
    if (k == kVGroupEnd && depth > 0 && --depth == 0) outer = -1;
    if (el[i].code == kVAnimationReference) {
      while (i + 1 < count && (el[i + 1].code & 0x03)) ++i;
      continue;
    }
    if (el[i].code != kVAnimate || (el[i].p3 & 0x80) || el[i].p3 >= n) continue;
    gbox_name_entry& e = box->entries[el[i].p3];
    if (!(e.flags & kEntryAnimated)) continue;
    if (!seen[el[i].p3]) {
      seen[el[i].p3] = true;
      e.first_figure = e.last_figure = tracked;
      e.group_start = outer;
    }
    e.first_figure = std::min(e.first_figure, tracked);
    e.last_figure = std::max(e.last_figure, tracked);
  }
  for (int32_t j = 0; j < n; ++j)
    if (seen[static_cast<size_t>(j)]) {
      gbox_name_entry& e = box->entries[j];
      e.last_figure += g_element_span(el + e.last_figure, count - e.last_figure) - 1;
    }
}

// The table a box brought from its resource file, as previous entries.
gbox_name_entry* entries_from_file(gbox_rec* box, int32_t* count) {
  *count = 0;
  auto* file = static_cast<const gbox_name*>(box->names);
  if (!file || box->name_count <= 0) return nullptr;
  auto* out = static_cast<gbox_name_entry*>(
      mem_alloc(static_cast<long>(box->name_count) * static_cast<long>(sizeof(gbox_name_entry))));
  if (!out) return nullptr;
  for (int32_t i = 0; i < box->name_count; ++i) {
    const gbox_name& f = file[i];
    gbox_name_entry& e = out[*count];
    init_entry(e);
    e.name = copy_name(f.name ? f.name : "");
    if (!e.name) break;
    e.element_index = f.value[1];
    e.flags = static_cast<uint32_t>(f.value[2]);
    gbox_entry_state& s = e.s;
    s.anim_number = f.value[3];
    s.mode_param = f.value[4];
    s.pos_min = f.value[5], s.pos_max = f.value[6], s.pos = f.value[7], s.pos_count = f.value[8];
    s.first = f.value[9], s.last = f.value[10], s.value = f.value[11], s.value_count = f.value[12];
    s.point_index = f.value[13];
    s.range_length = f.value[14];
    s.knob_distance = f.value[15];
    s.knob_radius = f.value[16];
    std::memcpy(&s.value_f, &f.value[17], sizeof s.value_f);
    s.attr_value = f.value[18];
    if (f.text) {
      size_t n = 0;
      while (f.text[n]) ++n;
      e.text = mem_alloc_wchars(static_cast<long>(n + 1));
      if (e.text) std::memcpy(e.text, f.text, n * 2);
    }
    ++*count;
  }
  return out;
}

bool in_range(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Carries run-time state from the previous table into the new one; marks the
// new entries that received some.
void carry_state(gbox_rec* box, gbox_name_entry* old, int32_t old_count, std::vector<bool>& received) {
  for (int32_t i = 0; i < old_count; ++i) {
    gbox_name_entry& o = old[i];
    int32_t at = o.name ? gbox_find_name(box, o.name) : -1;
    if (at >= 0) {
      gbox_name_entry& n = box->entries[at];
      if (in_range(o.s.pos, n.s.pos_min, n.s.pos_max) && in_range(o.s.value, n.s.first, n.s.last))
        n.s.pos = o.s.pos, n.s.value = o.s.value;
    } else {
      for (int32_t j = 0; j < box->entry_count && at < 0; ++j) {
        const gbox_name_entry& n = box->entries[j];
        if (!received[static_cast<size_t>(j)] && n.element_index == o.element_index &&
            n.s.anim_number == o.s.anim_number && n.s.last == o.s.last && n.s.pos_max == o.s.pos_max)
          at = j;
      }
      if (at < 0) continue;  // dropped with the old table
      gbox_name_entry& n = box->entries[at];
      const gbox_entry_state defined = n.s;
      std::swap(n.s, o.s);
      n.attrs = o.attrs;
      if (!(n.flags & kEntryAnimated))
        n.s.first = defined.first, n.s.last = defined.last, n.s.value_count = defined.value_count;
      if (n.flags & (kEntryModeSliderX | kEntryModeSliderY)) {
        n.s.pos2[0] = defined.pos2[0], n.s.pos2[1] = defined.pos2[1];
        n.s.range_length = range_count(n.s.pos2[0], n.s.pos2[1]) - 1;
      }
    }
    gbox_name_entry& n = box->entries[at];
    received[static_cast<size_t>(at)] = true;
    if (o.text) {
      mem_free(n.text);
      n.text = o.text;
      o.text = nullptr;
    } else {
      n.s.attr_value = o.s.attr_value;
    }
  }
}

}  // namespace

vector_element* gbox_element_array(gbox_rec* box, int32_t* count) {
  *count = 0;
  if (!box) return nullptr;
  if (box->elements && box->element_count > 0) {
    *count = box->element_count;
    return static_cast<vector_element*>(box->elements);
  }
  auto* vo = static_cast<vector_object*>(box->vector_object);
  if (vo && vo->list_count > 0 && vo->lists && vo->lists[0].elements && vo->lists[0].count > 0) {
    *count = vo->lists[0].count;
    return vo->lists[0].elements;
  }
  return nullptr;
}

const char* payload_text8(int32_t handle) {
  const auto* p = static_cast<const char*>(qe_vector_handle_ptr(handle));
  const long room = p ? _qe_block_room(p) : 0;
  return room > 0 && std::memchr(p, 0, static_cast<size_t>(room)) ? p : nullptr;
}

const char16_t* payload_text16(int32_t handle) {
  const auto* p = static_cast<const char16_t*>(qe_vector_handle_ptr(handle));
  const long units = p ? _qe_block_room(p) / 2 : 0;
  for (long i = 0; i < units; ++i)
    if (p[i] == 0) return p;
  return nullptr;
}

int32_t gbox_find_name(const gbox_rec* box, const char* name) {
  if (!box || !box->entries || box->entry_count <= 0 || !name) return -1;
  const int32_t count = box->entry_count;
  int32_t step = box->search_size > 1 ? box->search_size / 2 : 1;
  int32_t at = step - 1;
  for (;;) {
    step /= 2;
    int c = -1;  // a probe beyond the last entry moves down
    if (at < count) {
      const char* probe = box->entries[at].name;
      c = static_cast<unsigned char>(*name) - static_cast<unsigned char>(*probe);
      if (c == 0) c = std::strcmp(name, probe);
      if (c == 0) return at;
    }
    if (step == 0) return -1;
    at += c < 0 ? -step : step;
  }
}

void gbox_index_elements(obj_rec* object, gbox_rec* box) {
  if (!box) return;
  int32_t count = 0;
  vector_element* el = gbox_element_array(box, &count);
  vector_object* pooled = nullptr;
  if (!el && object && (object->attr & kAttrVectorFromPool)) {
    RscGlobals& g = rsc();
    for (int32_t i = 0; g.vector_pool && i < g.vector_pool_count && !pooled; ++i) {
      const pool_entry& p = g.vector_pool[i];
      if (p.id == object->font_fcolor && p.data && p.size > 0) pooled = get_vector_object(p.data, p.size);
    }
    if (pooled && pooled->list_count > 0 && pooled->lists) el = pooled->lists[0].elements, count = pooled->lists[0].count;
  }

  int32_t old_count = 0;
  gbox_name_entry* old = take_name_table(box, &old_count);
  if (!old) old = entries_from_file(box, &old_count);

  int32_t room = 0, remembered = 0, animates = 0;
  for (int32_t i = 0; el && i < count; ++i) {
    const int k = kind_of(el[i]);
    if (names_a_figure(k)) remembered = i;
    if (k == kVAnimate) ++animates;
    if (k != kVName) continue;
    const char* name = payload_text8(el[i].value1);
    if (!name || !*name) continue;
    gbox_name_entry e;
    init_entry(e);
    e.element_index = remembered;
    if (el[remembered].code == kVAnimationReference) fill_from_reference(e, el, count, remembered, el[i]);
    else e.flags = static_cast<uint32_t>(el[i].value2) & kEntryNameOverrides;
    e.name = copy_name(name);
    if (!e.name || !append_entry(box, room, e)) {
      mem_free(e.name);
      break;  // keep what was built
    }
  }
  if (animates > 0 && box->entry_count > 0) {
    qe_sort(box->entries, box->entry_count, sizeof(gbox_name_entry), compare_animated_first);
    record_key_frames(box, el, count);
  }
  if (box->entry_count > 0)
    qe_sort(box->entries, box->entry_count, sizeof(gbox_name_entry), compare_names);
  for (int32_t i = 0; i < box->entry_count; ++i) box->entries[i].own_index = i;
  box->search_size = qe_calculate_binary_search_size(box->entry_count);

  std::vector<bool> received(static_cast<size_t>(box->entry_count));
  carry_state(box, old, old_count, received);
  for (int32_t i = 0; i < box->entry_count; ++i)
    if (!received[static_cast<size_t>(i)] && !(box->entries[i].flags & kEntryAnimated))
      gbox_element_attrs(box, &box->entries[i], el, count);
  free_name_entries(old, old_count);
  if (pooled) free_vector_group(pooled);
  if (box->entry_count > 0) {
    if (object) object->attr |= 0x8;  // the box keeps a raster cache
    gbox_set_draw_new(box);
  }
}

gbox_name_entry* take_name_table(gbox_rec* box, int32_t* count) {
  gbox_name_entry* t = box->entries;
  *count = box->entry_count;
  box->entries = nullptr;
  box->entry_count = 0;
  box->search_size = 0;
  return t;
}

int32_t restore_entry_values(gbox_rec* box, gbox_name_entry* saved, int32_t saved_count) {
  int32_t changes = 0;
  for (int32_t i = 0; i < saved_count; ++i) {
    const gbox_name_entry& s = saved[i];
    gbox_name_entry* hit = nullptr;
    for (int32_t j = 0; s.name && j < box->entry_count && !hit; ++j) {
      gbox_name_entry& e = box->entries[j];
      if (e.s.pos_min == s.s.pos_min && e.s.pos_max == s.s.pos_max && std::strcmp(e.name, s.name) == 0) hit = &e;
    }
    if (!hit) {
      ++changes;
      continue;
    }
    if (hit->s.pos != s.s.pos) ++changes;
    hit->s.pos = s.s.pos;
    hit->s.value = s.s.value;
  }
  if (changes == 0 && saved_count != box->entry_count) changes = 1;
  free_name_entries(saved, saved_count);
  return changes;
}

int32_t first_figure_index(gbox_rec* box) {
  int32_t count = 0;
  const vector_element* el = gbox_element_array(box, &count);
  for (int32_t i = 0; el && i < count; ++i)
    if (is_figure_start_kind(kind_of(el[i])) || kind_of(el[i]) == kVGroupStart) return i;
  return 0;
}

int32_t entry_of_element(gbox_rec* box, int32_t element) {
  int32_t count = 0;
  const vector_element* el = gbox_element_array(box, &count);
  if (!el || element < 0 || element >= count) return -1;
  int32_t at = element;
  for (; at >= 0; --at) {
    const int k = kind_of(el[at]);
    if (k == kVPosPolyline || k == kVPosPolygon || k == kVGroupStart) return -1;
    if (k == kVPos) break;
  }
  if (at < 0) return -1;
  for (int32_t i = 0; i < box->entry_count; ++i)
    if (box->entries[i].element_index == at) return i;
  return -1;
}

void free_name_entries(gbox_name_entry* entries, int32_t count) {
  for (int32_t i = 0; entries && i < count; ++i) free_entry(entries[i]);
  mem_free(entries);
}

void gbox_set_draw_new(gbox_rec* box) {
  int32_t& flags = box->stored[kGboxFlagsWord];
  if (flags & kGboxDrawNew) return;
  flags |= kGboxDrawNew;
  if (server_protocol_on()) write_protocol_line("QE_GBOX_FLAGS_DRAW_NEW = 1");
}

void gbox_clear_draw_new(gbox_rec* box) {
  int32_t& flags = box->stored[kGboxFlagsWord];
  if (!(flags & kGboxDrawNew)) return;
  flags &= ~kGboxDrawNew;
  if (server_protocol_on()) write_protocol_line("QE_GBOX_FLAGS_DRAW_NEW = 0");
}

void gbox_file_entry(const gbox_rec* box, const gbox_name_entry& e, gbox_name* out) {
  *out = gbox_name{};
  int32_t* v = out->value;
  const gbox_entry_state& s = e.s;
  v[1] = e.element_index, v[2] = static_cast<int32_t>(e.flags);
  v[3] = s.anim_number, v[4] = s.mode_param;
  v[5] = s.pos_min, v[6] = s.pos_max, v[7] = s.pos, v[8] = s.pos_count;
  v[9] = s.first, v[10] = s.last, v[11] = s.value, v[12] = s.value_count;
  v[13] = s.point_index, v[14] = s.range_length, v[15] = s.knob_distance, v[16] = s.knob_radius;
  std::memcpy(&v[17], &s.value_f, sizeof s.value_f);
  v[18] = s.attr_value;
  out->name = e.name;
  out->text = e.text;
  // What the file kept beside the values (base values, word 15's halves) goes back as it came.
  const gbox_name* loaded = nullptr;
  auto* file = static_cast<const gbox_name*>(box ? box->names : nullptr);
  for (int32_t i = 0; file && e.name && i < box->name_count && !loaded; ++i)
    if (file[i].name && std::strcmp(file[i].name, e.name) == 0) loaded = &file[i];
  if (loaded) {
    std::memcpy(out->split, loaded->split, sizeof out->split);
  } else {
    out->split[0] = static_cast<int16_t>(s.knob_distance >> 16);
    out->split[1] = static_cast<int16_t>(s.knob_distance);
  }
  std::memcpy(out->base, loaded && (loaded->value[2] & 0x7FFFF000) ? loaded->base : v, sizeof out->base);
}

}  // namespace qe
