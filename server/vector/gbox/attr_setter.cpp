// One attribute of a named element set by a client: the entry's record and
// values, or the elements of its range directly.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/core/memory.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/animation_list.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

constexpr uint8_t kSlotFill = 1, kSlotLine = 2, kSlotText = 4;

uint8_t slots_of(int code) {
  switch (code) {
    case kVFrect: case kVFcircle: case kVBitmapFrom: case kVFellipse: case kVCirclePie: case kVEllipsePie:
    case kVTextBox: case kVPosPolygon: case kVBitmapBox:
      return kSlotFill | kSlotLine;
    case kVLine: case kVRect: case kVCircle: case kVArrow: case kVArrow2: case kVEllipse: case kVCircleArc:
    case kVEllipseArc: case kVCross: case kVCircle2: case kVPosPolyline:
      return kSlotLine;
    case kVText: case kVTextW: return kSlotText;
    default: return 0;
  }
}

bool put_u8(uint8_t& at, int32_t v) {
  const auto b = static_cast<uint8_t>(v);
  if (at == b) return false;
  at = b;
  return true;
}
bool put_i32(int32_t& at, int32_t v) {
  if (at == v) return false;
  at = v;
  return true;
}
void put_byte(int32_t& word, int n, int32_t v) {
  const int shift = 8 * n;
  word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~(0xffu << shift)) |
                              ((static_cast<uint32_t>(v) & 0xffu) << shift));
}

void update_record(gbox_attr_record& a, int32_t code, int32_t v) {
  int32_t* words[3] = {&a.fill, &a.line, &a.text};
  if (code >= 1 && code <= 3) put_byte(*words[code - 1], 0, v);
  else if (code >= 13 && code <= 15) put_byte(*words[code - 13], 1, v);
  else if (code >= 16 && code <= 18) put_byte(*words[code - 16], 2, v);
  else if (code == 11) a.line_attr1 = v;
  else if (code == 19) a.line_attr2 = v;
  else if (code == 12) a.rotation = v;
  else if (code == 20) put_byte(a.client_byte, 0, v);
  else if (code == 21) a.client_byte = (a.client_byte & 0xff) | static_cast<int32_t>((static_cast<uint32_t>(v) & 0xffff) << 8);
  else if (code == 22 || code == 23) a.client_word = v;
}

bool same_text(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool set_text_value(gbox_name_entry& e, const char16_t* text) {
  if (same_text(e.text, text)) return false;
  char16_t* copy = nullptr;
  if (text) {
    size_t n = 0;
    while (text[n]) ++n;
    copy = mem_alloc_wchars(static_cast<long>(n + 1));
    if (!copy) return false;  // reported; the old text stays
    std::memcpy(copy, text, n * 2);
  }
  mem_free(e.text);
  e.text = copy;
  e.s.attr_value = 0;
  return true;
}

// Codes that act on the entry's values; -1 for codes that edit elements.
int set_entry_value(obj_rec* object, gbox_rec* box, gbox_name_entry& e, int32_t code, const gbox_attr_value& value) {
  const auto v = static_cast<int32_t>(value.number);
  switch (code & 0xff) {
    case 4: case 5: case 36: case 37: return set_text_value(e, value.text);
    case 32:
      if (v == e.s.value) return 0;
      if (e.s.travel_ms > 0) {
        queue_animation(32, object, &e, v);
        return 1;
      }
      e.s.value = v;
      e.s.value_f = static_cast<float>(v);
      gbox_scroll_pos(&e.s, 0);
      break;
    case 35:
      if (e.s.value_f == static_cast<float>(value.number)) return 0;
      e.s.value_f = static_cast<float>(value.number);
      e.s.value = v;
      gbox_scroll_pos(&e.s, 0);
      break;
    case 38: {
      const bool changed = e.text || e.s.attr_value != v;
      mem_free(e.text);
      e.text = nullptr;
      e.s.attr_value = v;
      return changed;
    }
    case 39:
      if (v == e.s.pos) return 0;
      if (e.s.travel_ms > 0) {
        queue_animation(39, object, &e, v);
        return 1;
      }
      e.s.pos = v;
      gbox_scroll_pos(&e.s, 1);
      break;
    default: return -1;
  }
  // The drawing pass reads positions from the animation records.
  if (e.flags & kEntryAnimated) build_animation_records(box);
  return 1;
}

bool edit_element(vector_element* el, int32_t i, int32_t end, int32_t code, int32_t v, gbox_name_entry& entry) {
  vector_element& e = el[i];
  const uint8_t slots = slots_of(e.code);
  switch (code & 0xff) {
    case 1: return (slots & kSlotFill) && put_u8(e.p1, v);
    case 2:
      if (e.code == kVPosPolygon) {
        for (int32_t j = i + 1; j < std::min(end, i + 4); ++j) {
          if (el[j].code != kVLineAttr) continue;
          const bool c = put_u8(el[j].p3, v) | !(el[j].p2 & kElemOutlineColour);
          el[j].p2 |= kElemOutlineColour;
          return c;
        }
        return false;
      }
      if ((slots & kSlotFill) && (slots & kSlotLine)) {
        const bool c = put_u8(e.p3, v) | !(e.p2 & kElemOutlineColour);
        e.p2 |= kElemOutlineColour;
        return c;
      }
      return (slots & kSlotLine) && put_u8(e.p1, v);
    case 3: return (slots & kSlotText) && put_u8(e.p1, v);
    case 7: return slots && put_u8(e.p1, v);
    case 8: return e.code == kVWriteMode && put_i32(e.value1, v);
    case 9: return e.code == kVWriteMode && put_i32(e.value2, v);
    case 10: return e.code == kVTextWriteMode && put_i32(e.value1, v);
    case 13: return e.code == kVFillAttr && put_u8(e.p1, v);
    case 14: return e.code == kVFillAttr && put_u8(e.p3, v);
    case 16: return e.code == kVFillAttr && put_i32(e.value1, v & 0xff);
    case 17: return e.code == kVFillAttr && put_i32(e.value2, v & 0xff);
    case 19: return e.code == kVLineAttr && put_i32(e.value2, v);
    case 20: return e.code == kVFont && put_i32(e.value1, v);
    case 21: return e.code == kVFont && put_i32(e.value2, v);
    case 33:
      if (e.code != kVAnimateMode) return false;
      entry.s.first = high_half(v);
      entry.s.last = low_half(v);
      return put_i32(e.value1, v);
    default: return false;
  }
}

bool edit_range(vector_element* el, int32_t count, int32_t from, int32_t end, int32_t code, int32_t v,
                gbox_name_entry& entry) {
  bool changed = false;
  for (int32_t i = from; i < end; ++i) {
    if (i > from && kind_of(el[i]) == kVGroupStart && !(code & 0x200)) {
      const int32_t close = g_group_end(el + i, count - i);
      if (close < 0) break;
      i += close;
      continue;
    }
    changed |= edit_element(el, i, end, code, v, entry);
  }
  return changed;
}

void mark_changed(gbox_rec* box, int32_t count, int32_t from, int32_t end) {
  const int32_t room = std::max(count, end) / 8 + 1;
  if (box->changed_elements_room < room) {
    auto* bits = static_cast<uint8_t*>(mem_alloc(room));
    if (!bits) return;
    if (box->changed_elements) std::memcpy(bits, box->changed_elements, static_cast<size_t>(box->changed_elements_room));
    mem_free(box->changed_elements);
    box->changed_elements = bits;
    box->changed_elements_room = room;
  }
  for (int32_t i = std::max(from, 0); i < end; ++i) box->changed_elements[i >> 3] |= static_cast<uint8_t>(1u << (i & 7));
}

}  // namespace

int32_t gbox_set_element_attr(obj_rec* object, gbox_rec* box, vector_element* elements, int32_t count,
                              const char* name, int32_t code, const gbox_attr_value& value, bool redraw,
                              int32_t* entry_out) {
  if (entry_out) *entry_out = -1;
  if (!box) return 0;
  int32_t& flags = box->stored[kGboxFlagsWord];
  if (!elements) {
    elements = gbox_element_array(box, &count);
    if (elements && !box->elements) flags |= kGboxBorrowedElements;
  }
  if (!elements || count < 0) return 0;
  if (!box->entries) {
    gbox_index_elements(object, box);
    gbox_set_draw_new(box);
  }
  if (code == 34) {
    flags = value.number == 1 ? flags | kGboxCode34 : flags & ~kGboxCode34;
    return 1;
  }
  const int32_t at = gbox_find_name(box, name);
  if (at < 0) return 0;
  if (entry_out) *entry_out = at;
  gbox_name_entry& entry = box->entries[at];
  const int32_t from = entry.element_index;
  if (from < 0 || from >= count) return 0;
  // The snapshot holds the element as it was drawn.
  const int k = kind_of(elements[from]);
  if ((is_figure_start_kind(k) || k == kVGroupStart) && from < box->accel_count) gbox_free_cache(box);
  int32_t end = from + g_element_span(elements + from, count - from);
  if ((code & 0x100) && kind_of(elements[from]) == kVGroupStart) {
    const int32_t close = g_group_end(elements + from, count - from);
    end = close < 0 ? count : from + close + 1;
  } else {
    code &= ~0x300;
  }
  const auto v = static_cast<int32_t>(value.number);
  bool changed = false;
  if (!(entry.flags & kEntryAnimated)) {
    const gbox_attr_record old = entry.attrs;
    update_record(entry.attrs, code, v);
    changed = std::memcmp(&old, &entry.attrs, sizeof old - sizeof old.further[6]) != 0;
  }
  const int by_value = set_entry_value(object, box, entry, code, value);
  if (by_value >= 0) {
    if (by_value) flags |= kGboxValuesChanged;
    changed |= by_value != 0;
  } else {
    changed |= edit_range(elements, count, from, end, code, v, entry);
  }
  if (changed && redraw) mark_changed(box, count, from, end);
  return changed ? 1 : 0;
}

int32_t gbox_set_switch(obj_rec* object, int32_t on) {
  gbox_rec* box = gbox_of_object(object);
  if (!box) return -1;
  if (!box->entries) gbox_index_elements(object, box);
  for (int32_t i = 0; i < box->entry_count; ++i) {
    gbox_name_entry& e = box->entries[i];
    if (!(e.flags & kEntryValueRange)) continue;
    e.s.value = on ? e.s.last : e.s.first;
    e.s.pos = on ? e.s.pos_max : e.s.pos_min;
    if (e.flags & kEntryAnimated) build_animation_records(box);
    gbox_set_draw_new(box);
    return 1;
  }
  return -1;
}

}  // namespace qe
