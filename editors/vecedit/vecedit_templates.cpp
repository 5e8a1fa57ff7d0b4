#include "editors/vecedit/vecedit_templates.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editors/vecedit/vecedit_payload.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"

namespace qe::vecedit {
namespace {

constexpr int kRoom = 10;

int32_t le32(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

bool bmp_dimensions(const uint8_t* d, long size, int& w, int& h) {
  if (size < 26 || d[0] != 'B' || d[1] != 'M') return false;
  w = std::abs(le32(d + 18));
  h = std::abs(le32(d + 22));
  return true;
}

// Builds one element; the fields a template leaves out stay 0.
struct Writer {
  vector_element* at;
  int n = 0;
  vector_element& put(int kind, int32_t v1 = 0, int32_t v2 = 0, int p1 = 0) {
    vector_element& e = at[n++];
    e = vector_element{};
    e.code = static_cast<uint8_t>(kind);
    e.p1 = static_cast<uint8_t>(p1);
    e.value1 = v1;
    e.value2 = v2;
    return e;
  }
};

}  // namespace

void image_dimensions(const void* data, long size, int& w, int& h) {
  w = h = 100;
  const auto* d = static_cast<const uint8_t*>(data);
  if (!d || size < 4) return;
  if (bmp_dimensions(d, size, w, h)) return;
  const bool png = size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G';
  const bool jpeg = d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff;
  if (png || jpeg) {
    long out = 0;
    void* bmp = png ? qe_convert_png_to_bmp(d, size, &out, 0) : qe_convert_jpeg_to_bmp(d, size, &out, 0);
    if (bmp && !bmp_dimensions(static_cast<const uint8_t*>(bmp), out, w, h)) w = h = 100;
    if (bmp) qe_free(bmp);
    return;
  }
  if (size >= 19 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && d[4] != 0 && d[5] == 0) {
    w = h = 32;
    return;
  }
  if (size >= 24 && le32(d + 4) == QE_VO_HEADER_SIZE && (le32(d) == 1 || le32(d) == 2)) {
    w = le32(d + 16) ? le32(d + 16) : 100;
    h = le32(d + 20) ? le32(d + 20) : 100;
  }
}

vector_element* append_tool_template(vecedit_state& s, int tool, bool continuing, int image) {
  if (s.construction_count > 0) {
    s.count = std::max(0, s.count - s.construction_count);
    s.construction_count = 0;
  }
  const int old = s.elements ? s.count : 0;
  if (!vecedit_grow(s, kRoom)) return nullptr;
  vector_element* grown = s.elements;
  std::memset(grown + old, 0, kRoom * sizeof(vector_element));

  const int x1 = s.drag_x1, y1 = s.drag_y1, x2 = s.drag_x2, y2 = s.drag_y2;
  const int thickness = s.line_thickness & 0x7fffffff, write_mode = s.gradient1[0];
  Writer w{grown + old};
  auto head = [&] {
    w.put(kPos, x1, y1);
    w.put(kLineAttr, s.line_style, thickness);
    w.put(kWriteMode, write_mode);
  };
  switch (tool) {
    case kToolLine:
      head();
      w.put(kLine, x2, y2, s.line_colour);
      break;
    case kToolRect:
      head();
      w.put(kFillAttr);
      w.put(kRect, x2, y2, s.line_colour);
      break;
    case kToolTextBox:
      head();
      w.put(kFillAttr);
      w.put(kTextWriteMode);
      w.put(kFont, 12, 56);
      w.put(kRect, 0, 0, s.line_colour);
      w.put(kTextW, payload_textw(u"Text"), 0, 9);
      break;
    case kToolArc:
      head();
      w.put(kFillAttr);
      w.put(kEllipseArc, x2, y2, s.line_colour);
      w.put(kAngle);
      break;
    case kToolPolyline:
    case kToolCurve:
      if (!continuing) {
        w.put(kPosPolyline, x1, y1, s.line_colour);
        w.put(kLineAttr, s.line_style, 0);
        w.put(kWriteMode, write_mode);
      }
      w.put(kLine, x2, y2).p2 = tool == kToolCurve ? kCurve : 0;
      break;
    case kToolPicture: {
      const ImageEntry* entry = image_entry(image);
      int iw = 100, ih = 100;
      if (entry) image_dimensions(qe_vector_handle_ptr(entry->handle), entry->size, iw, ih);
      w.put(kPos, 0, 1 - ih);
      w.put(kLineAttr, s.line_style, thickness);
      w.put(kWriteMode, write_mode);
      w.put(kBitmapBox, iw - 1, 0, 254);
      w.put(kBitmapMem, image, entry ? entry->size : 0, 254);
      break;
    }
    case kToolRotationFrame:
      // The frame's far corner: the larger x and y of the drag rectangle.
      w.put(kPos, x1, y1);
      w.put(kRotatePos, static_cast<int32_t>((int64_t{x1} + x2) / 2), static_cast<int32_t>((int64_t{y1} + y2) / 2));
      w.put(kRotate);
      w.put(kLineAttr);
      w.put(kWriteMode, static_cast<int32_t>(0x80008004u));
      w.put(kFillAttr);
      {
        vector_element& frame = w.put(kFrect, std::max(x1, x2), std::max(y1, y2), 75);
        frame.p2 = 1;
        frame.p3 = 71;
      }
      break;
    case kToolRotationBox:
      w.put(kPos, x1, y1);
      w.put(kRotatePos, s.rotation_x, s.rotation_y);
      w.put(kRotate, s.rotation);
      w.put(kLineAttr, 2, 0);
      w.put(kWriteMode);
      w.put(kRect, x2, y2).code |= kMarked;
      s.construction_count = 6;
      break;
    default:
      break;
  }
  vecedit_set_count(s, old + w.n);
  return s.elements;
}

}  // namespace qe::vecedit
