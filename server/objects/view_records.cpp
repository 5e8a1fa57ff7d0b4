// What the memory lists hand out of graphic boxes and bitmaps: the element
// list of a graphic box and the view records of mode 3.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "area_rec.h"
#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/element_list_block.h"
#include "lookup.h"
#include "memory_lists.h"
#include "object_fonts.h"
#include "server/core/request_loop.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "value_queries.h"
#include "view_records.h"
#include "window_areas.h"

namespace qe {
namespace {

constexpr int32_t kViewWords = 10, kBitmapWords = 12;

void append(std::vector<uint8_t>& out, const void* p, size_t n) {
  out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// One element's record, name and text, padded to the record alignment.
void append_element(std::vector<uint8_t>& out, const obj_rec* object, int32_t tree, const gbox_name_entry& e,
                    int32_t index) {
  const size_t start = out.size();
  element_record r{};
  r.tree = tree;
  r.object = object->name;
  r.id = e.sub_count > 0 ? -1 : e.element_index;
  r.flags = int32_t(e.flags) | (e.sub_count > 0 ? kElementHasSubList : 0);
  const bool text = element_has_text(r);
  // A text element's words hold its text reference, which stays in the server.
  if (!text) {
    r.position[0] = e.bounds[0], r.position[1] = e.bounds[2];
    r.rects[0][0] = e.bounds[0], r.rects[0][1] = e.bounds[2];
    r.rects[0][2] = e.bounds[1], r.rects[0][3] = e.bounds[3];
    if (e.sub_count > 0 && e.sub_rects) std::memcpy(r.rects[1], e.sub_rects, sizeof r.rects[1]);
  }
  append(out, &r, sizeof r);
  char unnamed[32];
  const char* name = e.name;
  if (!name || !*name) {
    std::snprintf(unnamed, sizeof unnamed, "Index%ld", long(index));
    name = unnamed;
  }
  append(out, name, std::strlen(name) + 1);
  if (text) {
    std::string utf8(e.text ? 3 * std::char_traits<char16_t>::length(e.text) + 1 : 1, '\0');
    if (e.text) wcs_to_utf8(reinterpret_cast<const qe_wchar*>(e.text), utf8.data());
    append(out, utf8.c_str(), std::strlen(utf8.c_str()) + 1);
  }
  out.resize(start + (out.size() - start + kElementRecordAlign - 1) / kElementRecordAlign * kElementRecordAlign, 0);
}

int32_t gbox_view(obj_rec* o, uint8_t* out, size_t room) {
  gbox_rec* box = gbox_of_object(o);
  if (!box) return view_error(__LINE__);
  int32_t w[kViewWords] = {};
  w[0] = box->stored[kGboxFlagsWord];
  for (int k = 1; k <= 8; ++k) w[k] = box->stored[k];
  w[9] = box->stored[0];
  std::vector<uint8_t> record;
  append(record, w, sizeof w);
  for (const char16_t* t : box->texts) {
    const size_t n = t ? std::char_traits<char16_t>::length(t) : 0;
    append(record, t ? static_cast<const void*>(t) : u"", 2 * n);
    record.push_back(0), record.push_back(0);
  }
  std::memcpy(out, record.data(), std::min(room, record.size()));
  return o->zoom > 1 ? o->zoom : 1;
}

int32_t round_up(int32_t n, int32_t d) { return (n + d - 1) / d; }

int32_t bitmap_view(obj_rec* o, uint8_t* out, size_t room) {
  int32_t w[kBitmapWords] = {};
  const image_rec* r = bitmap_object_record(o);
  area_rec areas{};
  if (r && calc_obj_work_area(o, &areas, -1, -1) >= 0) {
    int32_t zx = int32_t(get_obj_zoom_x(o)), zy = int32_t(get_obj_zoom_y(o));
    if (zx == 0) zx = 1;
    if (zy == 0) zy = 1;
    const QeRect& client = areas.rect[kAreaClient];
    w[3] = r->width, w[4] = r->height;
    w[5] = r->scroll_x * r->scroll_x_step / zx;
    w[6] = (r->height * zy - r->scroll_y * r->scroll_y_step - client.h) / zy;
    w[7] = round_up(client.w, zx);
    w[8] = round_up(client.h, zy);
  }
  std::memcpy(out, w, std::min(room, sizeof w));
  return 1;
}

}  // namespace

int32_t view_error(int line) {
  (void)line;
  error_word = 0x07049902;
  return -1;
}

void* gbox_element_list(const obj_rec* object, int32_t* size) {
  *size = 0;
  auto* o = const_cast<obj_rec*>(object);
  gbox_rec* box = gbox_of_object(o);
  std::vector<uint8_t> out(4, 0);
  if (box) {
    if (!box->entries) gbox_index_elements(o, box);
    const obj_rec* head = tree_head(o);
    const int32_t tree = head ? head->name : -1;
    for (int32_t i = 0; box->entries && i < box->entry_count; ++i) append_element(out, o, tree, box->entries[i], i);
    const int32_t n = box->entries ? box->entry_count : 0;
    std::memcpy(out.data(), &n, 4);
  }
  auto* block = static_cast<uint8_t*>(qe_alloc(long(out.size())));
  if (!block) return nullptr;
  std::memcpy(block, out.data(), out.size());
  *size = int32_t(out.size());
  return block;
}

int32_t write_view_record(int32_t tree, int32_t number, uint8_t* out, size_t room) {
  obj_rec* o = find_obj(tree, number);
  if (o && o->typ == QE_G_BOX) return gbox_view(o, out, room);
  if (o && o->typ == QE_BITMAP) return bitmap_view(o, out, room);
  return view_error(__LINE__);
}

}  // namespace qe
