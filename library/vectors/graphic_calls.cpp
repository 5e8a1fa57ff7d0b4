// The plain requests of graphic objects, their events and view, and the
// data, bitmap and icon calls that go through the image transfer.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/object_request.h"
#include "library/objects/dialogs.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/bulk.h"
#include "library/vectors/graphic.h"

using namespace qe;
using namespace qe::objects;

namespace {

constexpr size_t kIconReserve = 800;
constexpr int kViewMode = 3;
constexpr int kMessageSymbol = 0x8000;
constexpr int kBoxCancel = 9;

size_t units(const qe_wchar* t) {
  size_t n = 0;
  while (t && t[n]) ++n;
  return n;
}

std::u16string widen(const char* text) {
  std::u16string w(std::strlen(text) + 1, u'\0');
  ansi_to_unicode(text, w.data());
  w.resize(units(w.data()));
  return w;
}

std::string narrow(const qe_wchar* text) {
  std::string s(3 * units(text) + 1, '\0');
  unicode_to_ansi(text, s.data());
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The box gets its text formatted already: no arguments follow it.
void message_box(const qe_wchar* text, ...) {
  va_list none;
  va_start(none, text);
  __qe_dialogbox(text, 1, kMessageSymbol, kBoxCancel, -1, -1, none);
  va_end(none);
}

int can_not_open(const qe_wchar* path, int error) {
  char text[1200];
  std::snprintf(text, sizeof text, "Can't open Bitmap \"%s\", error = %s", narrow(path).c_str(), std::strerror(error));
  message_box(widen(text).c_str());
  return -1;
}

// The whole file, or empty with errno set.
bool read_file(const qe_wchar* path, std::vector<uint8_t>& data, int* error) {
  errno = 0;
  const int id = qe_openW(path, 0);
  if (id < 0) {
    *error = errno ? errno : ENOENT;
    return false;
  }
  const long size = qe_get_size(id);
  data.resize(size > 0 ? size_t(size) : 0);
  const bool whole = size > 0 && qe_read(id, data.data(), int(size)) == int(size);
  qe_close(id);
  *error = whole ? 0 : EIO;
  return whole;
}

}  // namespace

QE_API int qe_set_g_view(int tree, int object, int type, int whole_x, int whole_y, int whole_w, int whole_h,
                         int view_x, int view_y, int view_w, int view_h) {
  return send(QE_CMD_set_g_view, 11, tree, object, type, whole_x, whole_y, whole_w, whole_h, view_x, view_y, view_w,
              view_h);
}

QE_API int qe_set_obj_grid(int tree, int object, int a, int b, int c, int d, int e, int f, int g) {
  return send(QE_CMD_set_obj_grid, 9, tree, object, a, b, c, d, e, f, g);
}

QE_API int qe_set_obj_tool(int tree, int object, int a, int b, int c, int d, int e, int f, int g) {
  return send(QE_CMD_set_obj_tool, 9, tree, object, a, b, c, d, e, f, g);
}

QE_API int qe_set_obj_zoom(int tree, int object, int a, int b) {
  return send(QE_CMD_set_obj_zoom, 5, tree, object, a, b, 0);
}

QE_API int qe_set_obj_stretch(int tree, int object, int a, int b) {
  return send(QE_CMD_set_obj_zoom, 5, tree, object, a, b, 1);
}

QE_API int qe_set_g_infoW(int tree, int object, int a, int b, int c, int d, int e, const qe_wchar* text1,
                          const qe_wchar* text2) {
  const size_t n1 = units(text1), n2 = units(text2);
  qe_queue_alloc(int32_t(2 * (n1 + n2) + 200));
  auto area = current_area();
  if (!area) return -1;
  // Texts take whole slot pairs, as the request's size counts them: the
  // second one stays inside the request when another is queued behind it.
  const uint32_t second = text1 ? uint32_t(9 + 2 * ((n1 + 4) / 4)) : 9;
  const int32_t at1 = text1 ? put_text(*area, 9, text1).value_or(0) : 0;
  const int32_t at2 = text2 ? put_text(*area, second, text2).value_or(0) : 0;
  return send(QE_CMD_set_g_info, 9, tree, object, a, b, c, d, e, at1, at2);
}

QE_API int qe_set_g_infoA(int tree, int object, int a, int b, int c, int d, int e, const char* text1,
                          const char* text2) {
  const std::u16string w1 = text1 ? widen(text1) : u"", w2 = text2 ? widen(text2) : u"";
  return qe_set_g_infoW(tree, object, a, b, c, d, e, text1 ? w1.c_str() : nullptr, text2 ? w2.c_str() : nullptr);
}

QE_API int qe_set_icon_fromW(int tree, int object, int c, int pool, int d, const qe_wchar* name) {
  return _qe_set_fkt(QE_CMD_set_icon_from, 6, intptr_t(tree), intptr_t(object), intptr_t(c), intptr_t(pool),
                     intptr_t(d), text_to_slot(6, name));
}

QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* name) {
  return _qe_set_fkt(QE_CMD_set_icon_from, 6, intptr_t(tree), intptr_t(object), intptr_t(c), intptr_t(pool),
                     intptr_t(d), text_to_slot(6, name));
}

QE_API int qe_get_icon(int tree, int object, void* icon) {
  qe_queue_alloc(int32_t(kIconReserve));
  auto area = current_area();
  if (!area) return -1;
  if (!icon) return send(QE_CMD_get_icon, 3, tree, object, 0);
  int32_t first;
  std::memcpy(&first, icon, 4);
  if (!set_slot(*area, 3, first)) return -1;
  const int answer = send(QE_CMD_get_icon, 3, tree, object, slot_address(*area, 3));
  if (!failed(answer)) copy_reply(*area, 3, icon, kIconRecordSize);
  return answer;
}

QE_API int qe_get_g_view(int tree, int object, int* type, int* x, int* y, int* w, int* h, int* view_x, int* view_y,
                         int* view_w, int* view_h) {
  qe_write_protoA("\fqe_get_g_view(%d,%d,...)", tree, object);
  void* data = nullptr;
  int answer = qe_get_memlist(kViewMode, tree, object, 1, &data);
  if (answer <= 0 || !data) return -1;
  int32_t r[10];
  std::memcpy(r, data, sizeof r);
  int* outs[] = {x, y, w, h, view_x, view_y, view_w, view_h};
  for (int k = 0; k < 8; ++k)
    if (outs[k]) *outs[k] = r[k + 1];
  if (type) *type = r[9];
  if (answer < 2) answer = 0;
  qe_write_protoA("\x9dreturn = %d, typ=%d, all=(%d,%d,%d,%d), view=(%d,%d,%d,%d)", answer, r[9], r[1], r[2], r[3],
                  r[4], r[5], r[6], r[7], r[8]);
  return answer;
}

QE_API int qe_get_g_event(int32_t* point) {
  const Qe_event& e = current_event();
  if (point) {
    point[1] = e.cursor_x1;
    point[2] = e.cursor_y1;
  }
  return e.source_pos;
}

QE_API int qe_get_zoom_area(int tree, int code, int* x, int* y, int* w, int* h) {
  const Qe_event& e = current_event();
  if (e.object != code || e.tree != tree) return -1;
  if (x) *x = std::min(e.cursor_x1, e.cursor_x2);
  if (y) *y = std::min(e.cursor_y1, e.cursor_y2);
  if (w) *w = std::abs(e.cursor_x2 - e.cursor_x1);
  if (h) *h = std::abs(e.cursor_y2 - e.cursor_y1);
  return 0;
}

QE_API void* qe_get_data(int tree, int object, int kind, void* buffer, long* size) {
  int32_t word = object;
  if (kind == 6) word = (object == -1 ? 0 : object) | 0x6000000;
  else if (kind == 7) word = 0x7000000;
  else if (kind == 9) word = object | 0x9000000;
  else if ((kind & 0xffff) == 13) word = (object & 0xffff) | (kind & 0xff0000) | 0xd000000;
  return qe_get_bitmap(tree, word, buffer, size);
}

QE_API int qe_set_data(int tree, int object, int kind, const void* data, long size) {
  return qe_set_bitmap(tree, object, kind, data, size);
}

QE_API int qe_set_bitmap_nameW(int tree, int object, const qe_wchar* path) {
  if (!path || !path[0]) return send(QE_CMD_set_bitmap, 5, tree, object, 0, 0, 0);
  std::vector<uint8_t> data;
  int error = 0;
  if (!read_file(path, data, &error)) {
    if (error != EIO) return can_not_open(path, error);
    return -1;
  }
  return qe_set_bitmap(tree, object, qe_get_image_type(data.data()), data.data(), long(data.size()));
}

QE_API int qe_set_bitmap_nameA(int tree, int object, const char* path) {
  if (!path || !path[0]) return send(QE_CMD_set_bitmap, 5, tree, object, 0, 0, 0);
  const std::u16string wide = widen(path);
  return qe_set_bitmap_nameW(tree, object, wide.c_str());
}

QE_API int qe_set_bitmap_mode(int tree, int object, int tool, int zoom_x, int zoom_y, int grid_colour, int byte52,
                              int grid, int byte53, int high, int low) {
  uint8_t d[sizeof(Object)];
  if (failed(qe_get_obj_desc(tree, object, d))) return -1;
  Object o;
  std::memcpy(&o, d, sizeof o);
  if (grid) o.attr |= 0x400;
  else o.attr &= ~0x400u;
  std::memcpy(d, &o, sizeof o);
  auto byte = [](int v) { return uint8_t(v == -1 ? 254 : v); };
  d[53] = uint8_t(byte53);
  const uint32_t hl = uint32_t(high) << 16 | uint32_t(low);
  std::memcpy(d + 56, &hl, 4);
  d[48] = uint8_t(tool);
  d[47] = tool ? 1 : 0;
  if (tool) {
    d[49] = byte(zoom_x), d[50] = byte(zoom_y), d[51] = byte(grid_colour);
    d[52] = uint8_t(byte52);
  }
  qe_set_obj_desc(tree, object, d);
  return 0;
}
