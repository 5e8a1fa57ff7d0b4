// Client overrides of named elements' attribute records, written back into
// the elements before each drawing.
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_lists.h"

namespace qe {
namespace {

constexpr uint32_t kFillOv = 0x1000, kLineOv = 0x2000, kTextOv = 0x4000, kFillTrOv = 0x10000,
                   kLineTrOv = 0x20000, kWriteModeOv = 0x40000, kRotationOv = 0x80000, kLineAttr2Ov = 0x100000,
                   kLineAttr1Ov = 0x200000;

// Outline figures and the filled kind each becomes.
constexpr int kOutline[] = {kVRect, kVCircle, kVEllipse, kVEllipseArc, kVPosPolyline};
constexpr int kFilled[] = {kVFrect, kVFcircle, kVFellipse, kVEllipsePie, kVPosPolygon};

bool filled_kind(int k) {
  for (int f : kFilled)
    if (k == f) return true;
  return false;
}

void put_byte(int32_t& word, int n, int32_t v) {
  const int shift = 8 * n;
  word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~(0xffu << shift)) |
                              ((static_cast<uint32_t>(v) & 0xffu) << shift));
}
int32_t byte_at(int32_t v, int n) { return (static_cast<uint32_t>(v) >> (8 * n)) & 0xff; }

void switch_fill(vector_element& e, int32_t fill_colour) {
  for (int i = 0; i < 5; ++i) {
    if (fill_colour != 254 && e.code == kOutline[i]) e.code = static_cast<uint8_t>(kFilled[i]);
    else if (fill_colour == 254 && e.code == kFilled[i]) e.code = static_cast<uint8_t>(kOutline[i]);
    else continue;
    return;
  }
}

void write_element(vector_element& e, uint32_t ov, const gbox_attr_record& a) {
  const int32_t fill = byte_at(a.fill, 0), line = byte_at(a.line, 0);
  switch (e.code) {
    case kVLine: case kVRect: case kVEllipse: case kVEllipseArc:
      if (ov & kLineOv) e.p1 = static_cast<uint8_t>(line);
      break;
    case kVFrect: case kVFcircle: case kVFellipse: case kVEllipsePie:
      if (ov & kFillOv) e.p1 = static_cast<uint8_t>(fill);
      if (ov & kLineOv) e.p3 = static_cast<uint8_t>(line), e.p2 |= kElemOutlineColour;
      break;
    case kVPosPolygon:
      if (ov & kFillOv) e.p1 = static_cast<uint8_t>(fill);
      break;
    case kVText: case kVTextW:
      if (ov & kTextOv) e.p1 = static_cast<uint8_t>(byte_at(a.text, 0));
      break;
    case kVLineAttr:
      if (ov & kLineOv) e.p3 = static_cast<uint8_t>(line), e.p2 |= kElemOutlineColour;
      if (ov & kLineAttr2Ov) e.value2 = a.line_attr2;
      if (ov & kLineAttr1Ov) e.value1 = a.line_attr1;
      break;
    case kVRotate:
      if (ov & kRotationOv) e.value1 = a.rotation;
      break;
    case kVFillAttr:
      if (ov & kFillOv) e.p1 = static_cast<uint8_t>(byte_at(a.fill, 1)), put_byte(e.value1, 0, byte_at(a.fill, 2));
      if (ov & kLineOv) e.p3 = static_cast<uint8_t>(byte_at(a.line, 1)), put_byte(e.value2, 0, byte_at(a.line, 2));
      break;
    case kVTextWriteMode:
      if (ov & kWriteModeOv) put_byte(e.value1, 1, a.text_write_mode);
      break;
    default: break;
  }
}

void apply_entry(vector_element* el, int32_t count, const gbox_name_entry& entry) {
  const uint32_t ov = entry.flags & kEntryOverrides;
  const int32_t from = entry.element_index;
  if (from < 0 || from >= count) return;
  const int32_t end = from + g_element_span(el + from, count - from);
  int remembered = -1;
  vector_element* writemode = nullptr;
  for (int32_t i = from; i < end; ++i) {
    vector_element& e = el[i];
    if (ov & kFillOv) switch_fill(e, byte_at(entry.attrs.fill, 0));
    const int k = e.code;
    if (filled_kind(k) || k == kVPosPolyline) remembered = k;
    else if ((k == kVLine || k == kVRect || k == kVEllipse || k == kVEllipseArc) && remembered < 0) remembered = k;
    if (k == kVWriteMode) writemode = &e;
    write_element(e, ov, entry.attrs);
  }
  if (!writemode) return;
  if (remembered >= 0 && filled_kind(remembered)) {
    if (ov & kFillTrOv) put_byte(writemode->value1, 1, entry.attrs.fill_transparency);
    if (ov & kLineTrOv) put_byte(writemode->value2, 1, entry.attrs.line_transparency);
  } else if (ov & kLineTrOv) {
    put_byte(writemode->value1, 1, entry.attrs.line_transparency);
  }
}

}  // namespace

void apply_entry_overrides(gbox_rec* box) {
  int32_t count = 0;
  vector_element* el = box ? gbox_element_array(box, &count) : nullptr;
  if (!el) return;
  for (int32_t i = 0; i < box->entry_count; ++i)
    if (box->entries[i].flags & kEntryOverrides) apply_entry(el, count, box->entries[i]);
}

}  // namespace qe
