// Delayed display: gauges, colour animations and animated texts move from the
// shown value to a new one over their delay, in steps of the delay interval.
// The list is kept sorted by the next step's time so that a pass stops at the
// first entry that is not due.
#include <cstring>
#include <vector>

#include "library/core/signals.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi_internal.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

constexpr int32_t kGraphicBox = 21;

std::vector<hmi_display_entry>& entries() {
  static std::vector<hmi_display_entry> list;
  return list;
}

void sort_entries() {
  auto& list = entries();
  if (list.size() > 1)
    qe_sort(list.data(), static_cast<int>(list.size()), sizeof(hmi_display_entry), hmi_compare_display_entries);
}

bool is_unsigned(int32_t type) {
  return type == HMI_UINT8 || type == HMI_UINT16 || type == HMI_UINT32 || type == HMI_UINT64;
}

// max - min in the variable's type, as a number.
double range_of(const data_node* r) {
  if (r->type == HMI_UINT64) return static_cast<double>(r->max.u64 - r->min.u64);
  if (r->type == HMI_SINT64) return static_cast<double>(static_cast<__int128>(r->max.s64) - r->min.s64);
  return value_to_double(r->type, r->max) - value_to_double(r->type, r->min);
}

void quarter_points(const data_node* r, hmi_value* lower, hmi_value* upper) {
  const int32_t t = r->type;
  if (t == HMI_FLOAT || t == HMI_DOUBLE) {
    double lo = value_to_double(t, r->min), hi = value_to_double(t, r->max), q = (hi - lo) * 0.25;
    *lower = value_from_double(t, lo + q);
    *upper = value_from_double(t, hi - q);
  } else if (t == HMI_UINT64 || t == HMI_SINT64) {
    uint64_t q = (r->max.u64 - r->min.u64) / 4;
    if (t == HMI_SINT64) q = static_cast<uint64_t>((static_cast<__int128>(r->max.s64) - r->min.s64) / 4);
    lower->u64 = r->min.u64 + q;
    upper->u64 = r->max.u64 - q;
  } else {
    int64_t lo = is_unsigned(t) ? static_cast<uint32_t>(value_to_int32(t, r->min)) : value_to_int32(t, r->min);
    int64_t hi = is_unsigned(t) ? static_cast<uint32_t>(value_to_int32(t, r->max)) : value_to_int32(t, r->max);
    int64_t q = (hi - lo) / 4;
    *lower = value_from_double(t, static_cast<double>(lo + q));
    *upper = value_from_double(t, static_cast<double>(hi - q));
  }
}

// from + (target - from) * c / b in the type; unsigned types from the nearer side.
hmi_value interpolate(int32_t t, const hmi_value& from, const hmi_value& target, uint32_t c, int32_t b) {
  hmi_value out{};
  switch (t) {
    case HMI_FLOAT: case HMI_DOUBLE: {
      double f = value_to_double(t, from), g = value_to_double(t, target);
      return value_from_double(t, f + (g - f) * c / b);
    }
    case HMI_SINT64:
      out.s64 = static_cast<int64_t>(from.s64 + (static_cast<__int128>(target.s64) - from.s64) * c / b);
      return out;
    case HMI_UINT64:
      out.u64 = target.u64 < from.u64
                    ? from.u64 - static_cast<uint64_t>(static_cast<unsigned __int128>(from.u64 - target.u64) * c / b)
                    : from.u64 + static_cast<uint64_t>(static_cast<unsigned __int128>(target.u64 - from.u64) * c / b);
      return out;
    default: break;
  }
  // 8- to 32-bit types: products in 64 bits (in 32 a move of more than
  // 134,217 units would wrap).
  if (is_unsigned(t)) {
    uint64_t f = static_cast<uint32_t>(value_to_int32(t, from)), g = static_cast<uint32_t>(value_to_int32(t, target));
    uint64_t v = g < f ? f - (f - g) * c / static_cast<uint32_t>(b) : f + (g - f) * c / static_cast<uint32_t>(b);
    return value_from_double(t, static_cast<double>(v));
  }
  int64_t f = value_to_int32(t, from), g = value_to_int32(t, target);
  return value_from_double(t, static_cast<double>(f + (g - f) * static_cast<int64_t>(c) / b));
}

bool outside(const data_node* r, const hmi_value& v) {
  return compare_values(r->type, v, r->min) < 0 || compare_values(r->type, v, r->max) > 0;
}

bool same_text(const char* a, const char* b) { return (!a && !b) || (a && b && !std::strcmp(a, b)); }

bool not_displayed(int32_t code) {
  return (code >= HMI_OPEN_WINDOW && code <= HMI_CLOSE_WINDOWS_ABOVE) || (code >= HMI_EXIT && code <= HMI_SHOW_MESSAGE);
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_display_entry* hmi_display_entries(int32_t* count) {
  if (count) *count = static_cast<int32_t>(entries().size());
  return entries().data();
}

QE_API void hmi_set_display_timing(int32_t gauge_delay, int32_t delay_interval) {
  runtime().gauge_delay = gauge_delay;
  runtime().delay_interval = delay_interval;
}

QE_API int hmi_compare_display_entries(const void* a, const void* b) {
  const auto* x = static_cast<const hmi_display_entry*>(a);
  const auto* y = static_cast<const hmi_display_entry*>(b);
  if (!x->next_update || !y->next_update) return (x->next_update == 0) - (y->next_update == 0);
  return static_cast<int32_t>(x->next_update - y->next_update);
}

QE_API void HMI_AddToDisplayList(data_node* r) {
  if (!r) return;
  if (r->name) qe_write_protoA("HMI_AddToDisplayList(\"%s\")", r->name);
  const int32_t code = r->code & HMI_CODE_MASK;
  const bool qualifies = r->type >= HMI_SINT8 && r->type <= HMI_DOUBLE && !(r->access & HMI_ACCESS_WRITE) &&
                         ((code == HMI_GAUGE && r->object_type == kGraphicBox) || code == HMI_COLOR || code == HMI_TEXT) &&
                         static_cast<int64_t>(r->amax) - r->amin >= 2 && r->animate && std::strcmp(r->animate, "DISABLED");
  if (qualifies) {
    if (r->timing < 0) r->timing = runtime().gauge_delay;
    if ((r->flags & HMI_CLASS_MASK) == HMI_CLASS_GENERATOR || range_of(r) < 2) r->timing = 0;
    if (r->timing > 1000) {
      hmi_display_entry e{};
      e.record = r;
      e.target = r->value;
      r->value = hmi_value{};
      quarter_points(r, &e.lower_quarter, &e.upper_quarter);
      e.start = qe_get_uticks();
      e.next_update = e.start + static_cast<uint32_t>(runtime().delay_interval);
      if (!e.next_update) e.next_update = 1;
      entries().push_back(e);
      sort_entries();
      return;
    }
  }
  hmi_value v = r->value;
  hmi_show_value(r, &v);
}

QE_API int hmi_display_step(hmi_display_entry* e, void* value8) {
  if (!e || !e->record) return 0;
  data_node* r = e->record;
  const uint32_t now = qe_get_uticks();
  int32_t b = r->timing;
  uint32_t c = now - e->start;
  if (static_cast<int32_t>(c) < b) {
    e->next_update = now + static_cast<uint32_t>(runtime().delay_interval);
    if (!e->next_update) e->next_update = 1;
    while (c > 16000) b /= 4, c /= 4;
  } else {
    e->next_update = 0;
    b = 1, c = 1;
  }
  if (r->type < HMI_SINT8 || r->type > HMI_DOUBLE) return 0;
  if (b <= 0) b = 1, c = 1;
  const hmi_value before = e->shown;
  e->shown = interpolate(r->type, e->from, e->target, c, b);
  if (outside(r, e->shown)) e->from = e->shown = e->target;
  else if (compare_values(r->type, e->target, e->shown) == 0) e->from = e->target;
  if (value8) std::memcpy(value8, &e->shown, 8);
  return compare_values(r->type, e->shown, before) != 0;
}

QE_API void HMI_DisplayVariables(void) {
  const uint32_t now = qe_get_uticks();
  hmi_begin_property_batch();
  int stepped = 0;
  bool announced = false;
  auto& list = entries();
  for (size_t i = 0; i < list.size(); ++i) {
    hmi_display_entry& e = list[i];
    // Ticks wrap: due means the signed difference is not negative.
    if (!e.next_update || static_cast<int32_t>(now - e.next_update) < 0 || e.record->timing == 0) break;
    const int32_t t = e.record->type;
    if (t == HMI_STRING || t == HMI_BLOB || t == HMI_INVALID_TYPE) continue;
    if (!announced) {
      qe_write_protoA("\fHMI_DisplayVariables(), t0=%u, next_update=%u, ellapsed=%d", now, e.next_update,
                      static_cast<int32_t>(now - e.next_update));
      announced = true;
    }
    hmi_value v{};
    if (hmi_display_step(&e, &v)) hmi_show_value(e.record, &v);
    ++stepped;
  }
  hmi_flush_property_batch();
  if (stepped) sort_entries();
  if (announced) qe_write_protoA("\x9dreturn = %d", stepped);
}

QE_API void hmi_variable_changed(data_node* r, const void* value8) {
  if (!r || !r->name || !value8) return;
  if (not_displayed(r->code)) return;
  hmi_value v;
  std::memcpy(&v, value8, 8);
  const int32_t t = r->type;
  bool retargeted = false;
  if (r->timing > 0) {
    for (hmi_display_entry& e : entries()) {
      data_node* o = e.record;
      if (o->object_id != r->object_id || !same_text(o->animate, r->animate) || !same_text(o->name, r->name)) continue;
      const hmi_value* jump = nullptr;
      if (r->flags & HMI_VAR_CYCLIC) {
        // Across the wrap instead of back over the whole scale.
        if (compare_values(t, v, e.lower_quarter) < 0 && compare_values(t, e.from, e.upper_quarter) > 0) {
          if (compare_values(t, v, r->min) == 0) v = r->max;
          else jump = &r->min;
        } else if (compare_values(t, v, e.upper_quarter) > 0 && compare_values(t, e.from, e.lower_quarter) < 0) {
          if (compare_values(t, v, r->max) == 0) v = r->min;
          else jump = &r->max;
        }
      }
      // A value the entry already moves to keeps its movement: the refresh
      // sees the shown value as changed on every pass until it arrives.
      if (compare_values(t, e.target, v) == 0) {
        retargeted = true;
        break;
      }
      if (jump) e.shown = *jump;
      const uint32_t now = qe_get_uticks();
      if (e.next_update) {
        hmi_value shown{};
        hmi_display_step(&e, &shown);
        hmi_show_value(r, &shown);
      } else {
        e.next_update = now;
        if (!e.next_update) e.next_update = 1;
      }
      e.start = now;
      e.from = e.shown;
      e.target = v;
      // The value stored below is the target: a step that lands on it at
      // once (a late pass) must still be drawn.
      r->display_state = HMI_STATE_INVALID;
      sort_entries();
      retargeted = true;
      break;
    }
  }
  Runtime& rt = runtime();
  if (rt.handled_object != -1 && r->object_id == rt.handled_object) return;
  if (!retargeted) hmi_show_value(r, &v);
  r->value = v;
}

QE_API void hmi_drop_display_entries(int32_t resource_id, int32_t window_id, int32_t object_id) {
  auto& list = entries();
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const data_node* r = list[i].record;
    bool drop = r->resource_id == resource_id && r->window_id == window_id && (object_id == -1 || r->object_id == object_id);
    if (!drop) list[kept++] = list[i];
  }
  list.resize(kept);
}

}  // extern "C"
