#include "server/vector/gbox/animation_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/core/signals.h"
#include "library/files/dirs.h"
#include "library/trace/trace.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/rect_redraw.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/web/web_clients.h"

namespace qe {
namespace {

constexpr uint32_t kFirstStepMs = 20;
constexpr int32_t kTraceGbox = 0x40;

struct AnimationList {
  animation_entry* entries = nullptr;
  int32_t count = 0;
  uint32_t period = 10;
};

AnimationList& list() {
  static AnimationList l;
  return l;
}

void free_list_if_empty() {
  AnimationList& l = list();
  if (l.count > 0) return;
  mem_free(l.entries);
  l.entries = nullptr;
  l.count = 0;
}

void remove_at(int32_t i) {
  AnimationList& l = list();
  std::memmove(l.entries + i, l.entries + i + 1, sizeof(animation_entry) * size_t(l.count - i - 1));
  --l.count;
}

animation_entry* append_entry() {
  AnimationList& l = list();
  const long size = long(sizeof(animation_entry));
  auto* grown = static_cast<animation_entry*>(
      l.entries ? mem_realloc(l.entries, size * l.count, size * (l.count + 1)) : mem_alloc(size));
  if (!grown) return nullptr;
  l.entries = grown;
  return &l.entries[l.count++];
}

int32_t window_number(obj_rec* object) {
  obj_rec* head = tree_head(object);
  return head ? head->name : -1;
}

// The kind-32 value that belongs to the element's position.
void follow_value(const animation_entry& a, gbox_name_entry& e) {
  if (a.kind != 32) return;
  if (a.mapped && e.s.pos == a.target_pos) e.s.value = a.target_value;
  else if (a.mapped) gbox_scroll_pos(&e.s, 1);
  else e.s.value = e.s.pos;
  e.s.value_f = float(e.s.value);
}

// The drawing reads animated positions from the box's records.
void store_position(gbox_rec* box, int32_t index, int32_t pos) {
  box->entries[index].s.pos = pos;
  for (int32_t r = 0; r < box->anim_count; ++r)
    if (box->anim_records[r].entry == index) box->anim_records[r].s.pos = pos;
}

struct Batch {
  int32_t lead = -1;
  std::vector<int32_t> members;
};

bool same_box(const animation_entry& a, const animation_entry& b) {
  return a.resource == b.resource && a.window == b.window && a.object == b.object;
}

void trace_line(const char* text) { (void)qe_write_protoA("%s", text); }

void redraw_changed(obj_rec* object, gbox_rec* box, std::vector<int32_t>& changed) {
  if (changed.size() > 1) {
    const bool by_figure = box->anim_count > 0;
    std::sort(changed.begin(), changed.end(), [box, by_figure](int32_t x, int32_t y) {
      const gbox_name_entry &a = box->entries[x], &b = box->entries[y];
      return by_figure ? a.first_figure < b.first_figure : a.element_index < b.element_index;
    });
  }
  const gbox_name_entry& first = box->entries[changed[0]];
  (void)qe_write_protoA("\x0c" "Animate(%d,%d,\"%s\",%d)", window_number(object), int(object->name),
                        first.name ? first.name : "", first.s.pos);
  auto* names = static_cast<int32_t*>(mem_alloc(long(sizeof(int32_t) * changed.size())));
  if (!names) return;  // reported; the positions stay stored
  std::copy(changed.begin(), changed.end(), names);
  (void)draw_g_obj(object, kDrawAnimate | kDrawPartial, 0, kAllElements, nullptr, 0, names, int32_t(changed.size()));
  mem_free(names);
  if (box->refresh_rects && box->refresh_count > 0) {
    int32_t n = box->refresh_count;
    QeRect* rects = box->refresh_rects;
    box->refresh_rects = nullptr, box->refresh_count = 0;
    if (n > 1) rects = compact_rects(rects, &n);
    gbox_show_raster_rects(object, rects, n);
    mem_free(rects);
  }
  if (first.name) trace_line("\x9d" "Animate() done");
}

void run_batch(const std::vector<int32_t>& members, uint32_t now, std::vector<char>& handled,
               std::vector<char>& removal) {
  AnimationList& l = list();
  const animation_entry& lead = l.entries[members[0]];
  if (rs_change(lead.resource) < 0) {
    for (int32_t i : members) handled[i] = removal[i] = 1;
    return;
  }
  obj_rec* object = find_obj(lead.window, lead.object);
  gbox_rec* box = object && object->typ == QE_G_BOX ? gbox_of_object(object) : nullptr;
  std::vector<int32_t> changed;
  for (int32_t i : members) {
    handled[i] = 1;
    animation_entry& a = l.entries[i];
    if (!box || a.name_index < 0 || a.name_index >= box->entry_count) {
      removal[i] = 1;
      continue;
    }
    gbox_name_entry& e = box->entries[a.name_index];
    const uint32_t elapsed = now - a.start_tick;
    const int32_t pos = elapsed < a.duration ? animation_value(a, elapsed) : a.target_pos;
    if (pos != e.s.pos) {
      store_position(box, a.name_index, pos);
      follow_value(a, e);
      changed.push_back(a.name_index);
      a.last_update = now;
    }
    // An element leaving its maximum slowly is not finished there.
    if ((pos == e.s.pos_max && pos == a.target_pos) || elapsed > a.duration) removal[i] = 1;
  }
  if (box && !changed.empty()) redraw_changed(object, box, changed);
}

int by_last_update(const void* x, const void* y) {
  const auto* a = static_cast<const animation_entry*>(x);
  const auto* b = static_cast<const animation_entry*>(y);
  const auto age = int32_t(a->last_update - b->last_update);  // differences survive the wrap
  return age < 0 ? -1 : age > 0;
}

}  // namespace

const animation_entry* animation_list(int32_t* count) {
  if (count) *count = list().count;
  return list().entries;
}

uint32_t animation_period() { return list().period; }

int32_t animation_value(const animation_entry& a, uint32_t elapsed) {
  if (a.duration == 0) return a.target_pos;
  const int64_t s = a.start_pos, t = a.target_pos;
  if (t >= s) return int32_t(s + int64_t(uint64_t(t - s + 1) * elapsed / a.duration));
  return int32_t(s - int64_t(uint64_t(s - t + 1) * elapsed / a.duration));
}

animation_entry* find_animation(int32_t resource, int32_t window, int32_t object, int32_t name_index) {
  AnimationList& l = list();
  for (int32_t i = 0; i < l.count; ++i) {
    animation_entry& a = l.entries[i];
    if (a.resource == resource && a.window == window && a.object == object && a.name_index == name_index) return &a;
  }
  return nullptr;
}

void queue_animation(int32_t kind, obj_rec* object, gbox_name_entry* entry, int32_t target) {
  gbox_rec* box = gbox_of_object(object);
  if (!box || !entry || entry < box->entries || entry >= box->entries + box->entry_count) return;
  const int32_t resource = current_rsc(), window = window_number(object), index = int32_t(entry - box->entries);
  animation_entry* a = find_animation(resource, window, object->name, index);
  if (!a && !(a = append_entry())) return;  // reported; the element keeps its place
  list().period = test_state_flag(kFlagBrowserConnected) ? 50 : 10;
  const uint32_t now = qe_get_ticks();
  gbox_entry_state& s = entry->s;
  *a = animation_entry{resource, window, object->name, kind, index, 0, now - kFirstStepMs, now, s.pos, target, target,
                       false};
  const int64_t values = int64_t(s.last) - s.first;
  if (kind == 32 && (entry->flags & kEntryValueRange) && values > 0) {
    a->target_pos = int32_t(s.pos_min + (int64_t(s.pos_max) - s.pos_min) * (int64_t(target) - s.first) / values);
    a->mapped = true;
  }
  // An element without a position range has nowhere to travel: it jumps.
  const int64_t range = std::llabs(int64_t(s.pos_max) - s.pos_min);
  const int64_t duration =
      range ? std::llabs(int64_t(a->start_pos) - a->target_pos) * std::max<int64_t>(s.travel_ms, 0) / range : 0;
  a->duration = uint32_t(std::min<int64_t>(duration, UINT32_MAX));
  const int32_t pos = a->duration > kFirstStepMs ? animation_value(*a, kFirstStepMs) : a->target_pos;
  store_position(box, index, pos);
  follow_value(*a, *entry);
}

void AnimateFromList() {
  AnimationList& l = list();
  if (!l.entries || l.count <= 0) return;
  const int32_t mask = server_proto_mask();
  if (mask & kTraceGbox) (void)qe_set_proto_mask(mask & ~kTraceGbox);
  (void)qe_write_protoA("\x0c" "AnimateFromList(%d,%d)", l.count, int(l.period));
  const int32_t saved_rsc = current_rsc();
  const int32_t saved_error = error_word;
  // Marks per entry: a list of any length is walked safely.
  std::vector<char> handled(size_t(l.count)), removal(size_t(l.count));
  for (int32_t i = 0; i < l.count; ++i) {
    if (handled[i]) continue;
    const uint32_t now = qe_get_ticks();
    std::vector<int32_t> batch;
    for (int32_t j = i; j < l.count; ++j) {
      const animation_entry& a = l.entries[j];
      (void)qe_write_protoA("i=%d, id=%d, time=%d", int(j), int(a.object), int(now - a.last_update));
      if (handled[j] || now - a.last_update < l.period) continue;
      if (batch.empty() || same_box(l.entries[batch[0]], a)) batch.push_back(j);
    }
    if (batch.empty()) break;  // nothing further is due
    run_batch(batch, now, handled, removal);
  }
  (void)rs_change(saved_rsc);
  error_word = saved_error;
  for (int32_t i = l.count - 1; i >= 0; --i)
    if (removal[i]) remove_at(i);
  trace_line("\x9d" "AnimateFromList() done");
  if (mask & kTraceGbox) (void)qe_set_proto_mask(mask);
  if (l.count > 1) (void)qe_sort(l.entries, l.count, int(sizeof(animation_entry)), by_last_update);
  free_list_if_empty();
}

void remove_window_animations(obj_rec* object, const gbox_name_entry* entry) {
  AnimationList& l = list();
  if (!object || !l.entries) return;
  if (object->typ == QE_FIRSTOBJECT) {
    const window_rec* w = find_window_of_obj(object);
    if (!w) return;
    for (int32_t i = l.count - 1; i >= 0; --i)
      if (l.entries[i].resource == w->resource && l.entries[i].window == object->name) remove_at(i);
  } else {
    const gbox_rec* box = gbox_of_object(object);
    if (!box || !entry || entry < box->entries || entry >= box->entries + box->entry_count) return;
    const int32_t index = int32_t(entry - box->entries);
    animation_entry* a = find_animation(current_rsc(), window_number(object), object->name, index);
    if (a) remove_at(int32_t(a - l.entries));
  }
  free_list_if_empty();
}

void remove_window_animations(int32_t window) {
  const window_rec* w = find_window_by_handle(window);
  if (w && w->tree) remove_window_animations(w->tree, nullptr);
}

}  // namespace qe
