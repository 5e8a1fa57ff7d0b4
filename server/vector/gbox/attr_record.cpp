// The attribute record of a named element, read from its elements.
#include <cstring>

#include "server/core/memory.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"

namespace qe {
namespace {

bool filled_kind(int k) {
  return k == kVFrect || k == kVFcircle || k == kVFellipse || k == kVEllipsePie || k == kVPosPolygon;
}
bool outline_kind(int k) { return k == kVLine || k == kVRect || k == kVEllipse || k == kVEllipseArc; }

void set_byte(int32_t& word, int byte, int32_t v) {
  const int shift = 8 * byte;
  word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~(0xffu << shift)) |
                              ((static_cast<uint32_t>(v) & 0xffu) << shift));
}
int32_t byte1(int32_t v) { return (v >> 8) & 0xff; }

char16_t* copy_text(const vector_element& e) {
  if (kind_of(e) == kVTextW) {
    const char16_t* t = payload_text16(e.value1);
    if (!t) return nullptr;
    size_t n = 0;
    while (t[n]) ++n;
    char16_t* c = mem_alloc_wchars(static_cast<long>(n + 1));
    if (c) std::memcpy(c, t, n * 2);
    return c;
  }
  const char* t = payload_text8(e.value1);
  if (!t) return nullptr;
  const size_t n = std::strlen(t);
  char16_t* c = mem_alloc_wchars(static_cast<long>(n + 1));
  for (size_t i = 0; c && i < n; ++i) c[i] = static_cast<unsigned char>(t[i]);
  return c;
}

}  // namespace

void gbox_element_attrs(gbox_rec*, gbox_name_entry* entry, const vector_element* el, int32_t count) {
  if (!entry) return;
  gbox_attr_record& a = entry->attrs;
  std::memset(&a, 0, sizeof a);
  const int32_t from = entry->element_index;
  if (!el || from < 0 || from >= count) return;
  const int32_t end = from + g_element_span(el + from, count - from);
  int remembered = -1;
  const vector_element* writemode = nullptr;
  for (int32_t i = from; i < end; ++i) {
    const vector_element& e = el[i];
    const int k = kind_of(e);
    if (filled_kind(k) || k == kVPosPolyline) remembered = k;
    else if (outline_kind(k) && remembered < 0) remembered = k;
    if (outline_kind(k)) {
      set_byte(a.line, 0, e.p1);
      a.fill = 254;
    } else if (filled_kind(k) && k != kVPosPolygon) {
      set_byte(a.fill, 0, e.p1);
      if (e.p2 & kElemOutlineColour) set_byte(a.line, 0, e.p3);
    } else if (k == kVPosPolygon) {
      set_byte(a.fill, 0, e.p1);
    } else if (k == kVText || k == kVTextW) {
      set_byte(a.text, 0, e.p1);
      if (!entry->text) entry->text = copy_text(e);
    } else if (k == kVLineAttr) {
      if (e.p2 & kElemOutlineColour) set_byte(a.line, 0, e.p3);
      a.line_attr2 = e.value2;
      a.line_attr1 = e.value1;
    } else if (k == kVRotate) {
      a.rotation = e.value1;
    } else if (k == kVFillAttr) {
      set_byte(a.fill, 1, e.p1);
      set_byte(a.fill, 2, e.value1);
      set_byte(a.line, 1, e.p3);
      set_byte(a.line, 2, e.value2);
    } else if (k == kVTextWriteMode) {
      a.text_write_mode = byte1(e.value1);
    } else if (k == kVWriteMode) {
      writemode = &e;
    }
    if (!writemode) continue;
    if (remembered >= 0 && filled_kind(remembered)) {
      a.fill_transparency = byte1(writemode->value1);
      a.line_transparency = byte1(writemode->value2);
    } else {
      a.line_transparency = byte1(writemode->value1);
    }
  }
}

}  // namespace qe
