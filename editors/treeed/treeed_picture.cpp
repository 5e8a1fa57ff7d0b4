#include "editors/treeed/treeed_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/shared/pools/pool_tools.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/line_junctions.h"
#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"

namespace qe::treeed {
namespace {

constexpr int kWindowRecord = 13, kEndRecord = 12, kMainMenu = 15, kSubMenu = 16, kIcon = 20, kGBox = 21,
              kHLine = 23, kVLine = 25, kBitmap = 33, kRegister = 35;
constexpr uint8_t kMarked = 0x10;
constexpr uint32_t kAttrVectorPool = 0x40000000, kAttrBitmapPool = 0x100000;
constexpr int kViewMode = 0x408800, kPoolViewMode = 0x408801;
constexpr int kTransparent = 254, kDefaultColour = 255;

// Frees a qe_malloc block when the scope ends.
struct Block {
  void* data = nullptr;
  long size = 0;
  ~Block() {
    if (data) qe_free(data);
  }
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
};

// Frees a resource of its own when the scope ends.
struct OwnResource {
  int id;
  explicit OwnResource(int r) : id(r) {}
  ~OwnResource() {
    if (id >= 0) qe_rs_free(id);
  }
  OwnResource(const OwnResource&) = delete;
  OwnResource& operator=(const OwnResource&) = delete;
};

int32_t line_border(const Object& o) {
  const int high = o.design & 0xF0;
  if (high == 0x20 || high <= 0x10) return o.design & 0x0F;
  int32_t b = std::max(1, (o.v_length & 0xFF) / 2);
  // The word at `hotkey` carries the line's style flags; it is no field of its own.
  uint32_t style = 0;
  std::memcpy(&style, reinterpret_cast<const uint8_t*>(&o) + offsetof(Object, hotkey), sizeof style);
  if (style & 0xF0F000u) b *= 3;
  return b;
}

// The picture of a file or of a pool entry, with its size and, for vector
// objects, the view box.
struct Picture {
  Block data;
  int32_t width = 0, height = 0;
  EditRect view;
};

bool load_picture(int type, int32_t number, const char16_t* file, Picture& p) {
  Editor& ed = editor();
  if (file) {
    p.data.data = type == kGBox ? pools::read_whole_file(file, &p.data.size) : pools::load_picture_as_bmp(file, &p.data.size);
  } else {
    CurrentResource work(ed.work);
    QuietErrors quiet;
    if (type == kGBox) p.data.data = qe_get_data(pools::kVectorPool, number, 6, nullptr, &p.data.size);
    else p.data.data = qe_get_bitmap(pools::kBitmapPool, number, nullptr, &p.data.size);
  }
  if (!p.data.data || p.data.size <= 0) return false;
  if (type == kGBox) {
    vector_object* vo = qe_vector_object_structur_get(p.data.data, p.data.size);
    if (!vo) return false;
    p.view = {vo->box_x, vo->box_y, vo->box_width, vo->box_height};
    p.width = vo->box_width, p.height = vo->box_height;
    qe_vector_object_free(vo);
  } else {
    if (p.data.size < 54) return false;
    qe_bitmap_fileheader fh{};
    qe_bitmap_infoheader ih{};
    if (qe_read_bitmap_structur(reinterpret_cast<intptr_t>(p.data.data), &fh, &ih) <= 0) return false;
    p.width = ih.width;
    p.height = ih.height < 0 ? -ih.height : ih.height;
  }
  return p.width > 0 && p.height > 0;
}

// The object dropped on: given, or the one under the pointer.
int parent_of(int parent) {
  if (parent != kTouchedObject) return parent;
  int pid = -1, tree = -1, object = -1;
  if (qe_get_touched_obj(&pid, nullptr, nullptr, &tree, nullptr, &object, nullptr) <= 0) return -1;
  return pid == qe_getpid() && tree == editor().tree ? object : -1;
}

void set_all_colours(Object& o, uint8_t c) { o.color = o.font_fcolor = o.active_color = c; }

int32_t top_of(const Object& window) { return window.y + window.height; }

}  // namespace

EditRect object_edit_rect(const Object& o) {
  if (o.typ == kMainMenu || o.typ == kSubMenu) return {};
  if (o.typ == kHLine || o.typ == kVLine) {
    const int32_t b = line_border(o);
    return {o.x - b, o.y - b, o.width + 2 * b, o.height + 2 * b};
  }
  return {o.x, o.y, o.width, o.height};
}

void fit_picture(int32_t* width, int32_t* height, int32_t ww, int32_t wh) {
  const int64_t w = *width, h = *height;
  if (w <= 0 || h <= 0 || ww <= 0 || wh <= 0 || (w <= ww && h <= wh)) return;
  // Divided by the larger ratio: w / ww against h / wh, without fractions.
  if (w * wh >= h * ww) {
    *width = ww;
    *height = static_cast<int32_t>(std::max<int64_t>(1, h * ww / w));
  } else {
    *height = wh;
    *width = static_cast<int32_t>(std::max<int64_t>(1, w * wh / h));
  }
}

std::vector<Object> objects_to_place(const std::vector<Object>& tree, int32_t* width, int32_t* height) {
  std::vector<Object> list;
  for (const Object& o : tree)
    if (o.typ != kWindowRecord && o.typ != kEndRecord) list.push_back(o);
  int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
  for (const Object& o : list) {
    const EditRect r = object_edit_rect(o);
    if (r.width == 0 && r.height == 0) continue;
    left = std::min(left, r.x), right = std::max(right, r.x + r.width);
    bottom = std::min(bottom, r.y), top = std::max(top, r.y + r.height);
  }
  if (left > right) left = right = bottom = top = 0;
  const int32_t dx = 2 - left, dy = -2 - top;
  for (Object& o : list) o.x += dx, o.y += dy;
  if (width) *width = right - left;
  if (height) *height = top - bottom;
  return list;
}

EditRect placement_rect(int32_t x, int32_t y, int32_t w, int32_t h, const EditRect& area) {
  EditRect r{x, y - h, w, h};
  if (area.width > 0 && area.height > 0) {
    r.x = std::max(area.x, std::min(r.x, area.x + area.width - w));
    r.y = std::max(area.y, std::min(r.y, area.y + area.height - h));
  }
  return r;
}

void placement_offset(const Object& edited, const Object& placement, int32_t* dx, int32_t* dy) {
  *dx = placement.x - edited.x;
  *dy = top_of(placement) - top_of(edited);
}

int place_clipboard(int resource, int tree, int* count, int x, int y) {
  Editor& ed = editor();
  CurrentResource keep(qe_rs_name());
  if (count) *count = 0;
  std::vector<Object> all;
  {
    CurrentResource source(resource);
    QuietErrors quiet;
    all = objects_of(0);
  }
  std::erase_if(all, [](const Object& o) { return o.typ == kWindowRecord || o.typ == kEndRecord; });
  if (all.empty()) return 0;
  if (all.front().typ == kMainMenu) {
    if (count) *count = static_cast<int>(all.size());
    return static_cast<int>(all.size());
  }
  // Nothing to drop onto while the window is not shown, and no pointer to
  // drop with when another program asked without a position: the objects
  // keep their places.
  if (ed.form <= 0 || x < 0 || y < 0) {
    if (count) *count = static_cast<int>(all.size());
    return static_cast<int>(all.size());
  }
  int32_t box_w = 0, box_h = 0;
  std::vector<Object> list = objects_to_place(all, &box_w, &box_h);

  Object edited{};
  {
    CurrentResource work(ed.work);
    if (qe_get_obj_desc(tree, -1, &edited) < 0) return 0;
  }
  EditRect area;
  qe_get_work_area_absolut(-1, -1, &area.x, &area.y, &area.width, &area.height);
  const int32_t w = box_w + 5, h = box_h + 5;
  // Without a position the objects show over the edited window.
  const EditRect at = x == 0 && y == 0 ? placement_rect(edited.x, top_of(edited), w, h, area)
                                       : placement_rect(x, y, w, h, area);

  OwnResource placing(qe_rs_creatA("ClipboardPlacementWindow"));
  if (placing.id < 0) return 0;
  const int ptree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  Object win{};
  if (ptree < 0 || qe_get_obj_desc(ptree, -1, &win) < 0) return 0;
  win.x = at.x, win.y = at.y, win.width = w, win.height = h;
  win.elements = 0;
  // Not 0x200: the server would cascade the window away from the pointer.
  win.attr |= 0x5000400u;
  win.handle = (win.handle | 0x1820u) & ~0x4u;
  set_all_colours(win, kDefaultColour);
  qe_set_obj_desc(ptree, -1, &win);
  for (const Object& o : list) {
    // Each object from its own record, so that texts and pictures come along.
    const int copy = qe_obj_copy(resource, 0, o.name, placing.id, ptree, 1);
    Object c{};
    if (copy < 0 || qe_get_obj_desc(ptree, copy, &c) < 0) continue;
    c.x = o.x, c.y = o.y;
    c.stat = static_cast<uint8_t>(c.stat & ~kMarked);
    c.handle &= ~0x1u;
    c.attr |= c.typ == kGBox ? 0x88Au : 0x882u;
    c.color = kTransparent;
    c.refer_to_obj = c.refer_to_nr = -1;
    qe_set_obj_desc(ptree, copy, &c);
  }

  const int form = qe_form_draw(ptree);
  Object start{}, dropped{};
  qe_get_obj_desc(ptree, -1, &start);
  dropped = start;
  if (form > 0) {
    const int32_t cx = start.x + start.width / 2, cy = start.y + start.height / 2;
    qe_move_cursor(cx, cy);
    // The outline follows the pointer until a click (or the release of a held
    // button); Escape leaves the window where it is. The window goes where
    // the pointer took its centre.
    int32_t nx = start.x, ny = start.y, px = cx, py = cy;
    const int moved = qe_move_box(start.x, start.y, start.width, start.height, area.x, area.y, area.width, area.height, &nx, &ny);
    if (moved == 1 &&
        qe_mouse_info(5, -1, &px, &py, nullptr, nullptr, nullptr) >= 0) {
      const EditRect to = placement_rect(start.x + px - cx, start.y + start.height + py - cy, start.width,
                                         start.height, area);
      dropped.x = to.x, dropped.y = to.y;
      qe_set_obj_desc(ptree, -1, &dropped);
    }
    qe_get_obj_desc(ptree, -1, &dropped);
    qe_form_redraw(form);
  }
  int32_t dx = 0, dy = 0;
  placement_offset(edited, dropped, &dx, &dy);
  {
    CurrentResource source(resource);
    for (Object o : list) {
      Object now{};
      if (qe_get_obj_desc(0, o.name, &now) < 0) continue;
      now.x = o.x + dx, now.y = o.y + dy;
      qe_set_obj_desc(0, o.name, &now);
    }
  }
  if (count) *count = static_cast<int>(list.size());
  return static_cast<int>(list.size());
}

int place_picture_object(int type, int32_t number, const char16_t* file, int x, int y, int parent) {
  Editor& ed = editor();
  if (type != kGBox && type != kBitmap) return 0;
  Picture pic;
  if (!load_picture(type, number, file, pic)) return 0;
  Object edited{};
  {
    CurrentResource work(ed.work);
    if (qe_get_obj_desc(ed.tree, -1, &edited) < 0) return 0;
  }
  int32_t w = pic.width, h = pic.height;
  fit_picture(&w, &h, edited.width, edited.height);

  const int before = qe_rs_name();
  OwnResource temp(qe_rs_creatA("temp"));
  if (temp.id < 0) return 0;
  const int t = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int obj = t < 0 ? -1 : qe_obj_insert(t, type, 0, -1, 0, -1, -1);
  Object o{};
  if (obj < 0 || qe_get_obj_desc(t, obj, &o) < 0) return 0;
  o.width = w, o.height = h;
  o.x = 0, o.y = -h;
  o.stat |= 0x50;
  o.handle |= 0x9;
  set_all_colours(o, kDefaultColour);
  qe_set_obj_desc(t, obj, &o);
  if (type == kGBox) {
    qe_set_data(t, obj, 6, pic.data.data, pic.data.size);
    qe_set_g_view(t, obj, kViewMode, pic.view.x, pic.view.y, pic.view.width, pic.view.height, pic.view.x, pic.view.y,
                  pic.view.width, pic.view.height);
  } else {
    qe_set_bitmap(t, obj, QE_IMAGE_BMP, pic.data.data, pic.data.size);
  }
  int count = 0;
  if (place_clipboard(temp.id, ed.tree, &count, x, y) <= 0) {
    qe__rs_change(before);
    return 0;
  }

  qe__rs_change(ed.work);
  const int target = parent_of(parent);
  const Container c = target >= 0 ? container_at(ed.tree, target) : Container{};
  qe__rs_change(temp.id);
  if (qe_get_obj_desc(t, obj, &o) < 0) return 0;
  o.x = snap_to_grid(o.x), o.y = snap_to_grid(o.y);
  o.stat = static_cast<uint8_t>(o.stat & ~kMarked);
  qe_set_obj_desc(t, obj, &o);
  const int copy = qe_obj_copy(temp.id, t, obj, ed.work, ed.tree, 1);
  qe__rs_change(ed.work);
  Object placed{};
  if (copy < 0 || qe_get_obj_desc(ed.tree, copy, &placed) < 0) {
    qe__rs_change(before);
    return 0;
  }
  set_container(placed, c);
  placed.color = kTransparent;
  placed.attr |= type == kGBox ? 0x88Au : 0x892u;
  qe_set_obj_desc(ed.tree, copy, &placed);
  if (!file && type == kGBox) {
    qe_set_data_reference(ed.tree, copy, -1, pools::kVectorPool, number);
    qe_set_g_view(ed.tree, copy, kPoolViewMode, pic.view.x, pic.view.y, pic.view.width, pic.view.height, pic.view.x,
                  pic.view.y, pic.view.width, pic.view.height);
  } else if (!file) {
    qe_set_bitmap_from_pool(ed.tree, copy, -1, number);
  }
  if (ed.form > 0) qe_obj_draw(ed.tree, copy);
  qe__rs_change(before);
  return 1;
}

namespace {

bool same_bytes(const std::vector<uint8_t>& a, const void* b, long size) {
  return b && size == static_cast<long>(a.size()) && std::memcmp(a.data(), b, a.size()) == 0;
}

int edit_gbox_picture(int tree, const Object& o) {
  Block image;
  image.data = qe_get_data(tree, o.name, 6, nullptr, &image.size);
  if (!image.data || image.size <= 0) return 0;
  long size = image.size;
  void* changed = pools::edit_with_vector_editor(tree, o.name, image.data, &size);
  if (!changed) return 0;
  Block result;
  result.data = changed, result.size = size;
  if (o.attr & kAttrVectorPool) {
    // Every box that shows the pool entry shows the new drawing.
    qe_set_data(pools::kVectorPool, o.font_fcolor, 6, result.data, result.size);
    qe_set_data_reference(tree, o.name, -1, pools::kVectorPool, o.font_fcolor);
  } else {
    qe_set_data(tree, o.name, 6, result.data, result.size);
  }
  return 1;
}

int edit_bitmap_picture(int tree, const Object& o) {
  Block picture;
  picture.data = qe_get_bitmap(tree, o.name, nullptr, &picture.size);
  if (!picture.data || picture.size <= 0) return 0;
  const std::vector<uint8_t> before(static_cast<uint8_t*>(picture.data),
                                    static_cast<uint8_t*>(picture.data) + picture.size);
  const bool pooled = o.attr & kAttrBitmapPool;
  char name[256] = {};
  if (!pooled || !pools::bitmap_pool_name(o.text, name, sizeof name)) qe_get_name(tree, o.name, name);
  name[sizeof name - 1] = 0;
  long size = picture.size;
  picture.data = pools::edit_with_bitmap_tool(name, picture.data, &size, false);
  picture.size = size;
  if (!picture.data || same_bytes(before, picture.data, picture.size)) return 0;
  if (pooled) {
    void* stored = pools::store_pool_bitmap(o.text, picture.data, &picture.size, nullptr);
    if (stored && stored != picture.data) {
      qe_free(picture.data);
      picture.data = stored;
    }
    qe_set_bitmap_from_pool(tree, o.name, -1, o.text);
  } else {
    qe_set_bitmap(tree, o.name, QE_IMAGE_BMP, picture.data, picture.size);
  }
  return 1;
}

int edit_icon_picture(int tree, const Object& o) {
  Block image;
  image.data = qe_get_image(tree, o.name, &image.size);
  if (!image.data || image.size <= 0) return 0;
  long size = image.size;
  void* changed = qe_edit_image(image.data, 0, &size);
  if (!changed) return 0;
  Block result;
  result.data = changed, result.size = size;
  if (changed == image.data) image.data = nullptr;
  qe_set_iconW(tree, o.name, result.data, nullptr);
  return 1;
}

int edit_one_picture(int tree, const Object& o) {
  switch (o.typ) {
    case kGBox: return edit_gbox_picture(tree, o);
    case kBitmap: return edit_bitmap_picture(tree, o);
    case kIcon: return edit_icon_picture(tree, o);
    default: return 0;
  }
}

}  // namespace

int edit_object_picture(int tree, int object) {
  Editor& ed = editor();
  CurrentResource work(ed.work);
  std::vector<Object> list;
  if (object == kUndoMarked) {
    for (const Object& o : objects_of(tree))
      if ((o.stat & kMarked) && (o.typ == kGBox || o.typ == kBitmap || o.typ == kIcon)) list.push_back(o);
  } else if (object >= 0) {
    Object o{};
    if (qe_get_obj_desc(tree, object, &o) >= 0 && (o.typ == kGBox || o.typ == kBitmap || o.typ == kIcon))
      list.push_back(o);
  }
  if (list.empty()) return 0;
  pools::pool_context().resource = ed.work;
  take_undo_snapshot(tree, list.size() > 1 ? kUndoMarked : list.front().name, false);
  int changed = 0;
  for (const Object& o : list) changed |= edit_one_picture(tree, o);
  if (!changed) {
    drop_last_snapshot();
    return 0;
  }
  ed.changed = true;
  treeed_report_change();
  return 1;
}

const char* pool_name_of(int pool, int32_t number) {
  if (pool != pools::kTextPool && pool != pools::kIconPool && pool != pools::kBitmapPool &&
      pool != pools::kVectorPool)
    return nullptr;
  auto& table = pools::pool_table(pool);
  if (table.empty()) {
    pools::pool_context().resource = editor().work;
    pools::load_pool(pool, true);
  }
  const int at = pools::find_pool_number(table, number);
  return at < 0 ? nullptr : table[static_cast<size_t>(at)].name;
}

int32_t pool_number_of(int pool, const char* name) {
  if (!name || (pool != pools::kTextPool && pool != pools::kIconPool && pool != pools::kBitmapPool &&
                pool != pools::kVectorPool))
    return -1;
  auto& table = pools::pool_table(pool);
  if (table.empty()) {
    pools::pool_context().resource = editor().work;
    pools::load_pool(pool, true);
  }
  for (const pools::PoolEntry& e : table)
    if (std::strcmp(e.name, name) == 0) return e.number;
  return -1;
}

int compare_name_strings(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (; *x && *x == *y; ++x, ++y) {
  }
  return *x < *y ? -1 : *x > *y ? 1 : 0;
}

}  // namespace qe::treeed
