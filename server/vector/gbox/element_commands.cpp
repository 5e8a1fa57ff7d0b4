// The client's commands on a graphic box's elements: set_g_obj (9),
// change_g_element (12), set_obj_grid (71), change_g_obj (73) and
// set_g_info (123).
#include "server/vector/gbox/element_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/objects/gbox_images.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"
#include "server/render/object_redraw.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_boxes.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_stream.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/rect_redraw.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/vector_objects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_state.h"

namespace qe {
namespace {

inline constexpr uint32_t kAttrHidden = 0x2000100, kAttrSuspended = 0x2000000, kAttrByName = 0x20,
                          kAttrLoaded = 0x40000000;
inline constexpr int32_t kModeToEnd = 0x80, kModeRangeToEnd = 0x2000, kModeRects = 0x4000, kModeRaw = 0x8000;
inline constexpr int32_t kOpDelete = 0, kOpInsert = 1, kOpReplace = 2, kOpAppend = 3, kOpKeepPictures = 5;
inline constexpr int kGboxInfo = 16;  // five information values follow the grid
inline constexpr int kGboxVectorSize = 24;

int32_t suspended_bit(const obj_rec* o) { return int32_t(o->attr & kAttrSuspended); }

void redraw_unless_hidden(obj_rec* o, int32_t first = -1, int32_t count = -1) {
  if (o->attr & kAttrHidden) return;
  if (first == -1) gbox_show(o);
  else redraw_obj(o, first, count);
}

// The elements a request carries: from its chunks, none when the data word is 0.
// False when the stream is cut short or a chunk does not come.
bool receive_elements(const Call& call, int32_t count, bool raw, std::vector<StreamElement>* out) {
  if (call.arg[2] == 0 || count <= 0) return true;
  const bool ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    return items >= 0 && parse_element_chunk(chunk, items, room, raw, out);
  });
  return ok && int32_t(out->size()) == count;
}

// A text of the stream as the box keeps it: TEXTW 16-bit, TEXT 8-bit (as the walk reads it).
std::string narrow(const std::u16string& t) {
  std::string s;
  for (char16_t c : t) s.push_back(c < 0x100 ? char(c) : '?');
  return s;
}

bool same_payload(const vector_element& old, const StreamElement& s) {
  if (kind_of(old) != kind_of(s.e) || !_qe_addr_check(old.value1)) return false;
  switch (kind_of(s.e)) {
    case kVTextW: {
      const char16_t* t = payload_text16(old.value1);
      return t && !s.text.empty() && s.text == t;
    }
    case kVText: {
      const char* t = payload_text8(old.value1);
      return t && !s.text.empty() && narrow(s.text) == t;
    }
    case kVBitmap: case kVName: {
      const char* t = payload_text8(old.value1);
      return t && !s.name.empty() && s.name == t;
    }
    default: return false;
  }
}

// Fills `dst` from a stream element; `old` (may be null) gives up what stays
// the same. Old payloads not taken over are freed.
void fill_element(vector_element* dst, vector_element* old, const StreamElement& s, bool keep_pictures) {
  vector_element e = s.e;
  const int kind = kind_of(e);
  if (old && kind_of(*old) != kind) free_gbox_image(old);
  if (s.has_text) {
    if (old && same_payload(*old, s)) {
      e.value1 = old->value1;
      if (kind == kVBitmap) e.value2 = old->value2;
      old->value1 = 0, old->value2 = kind == kVBitmap ? 0 : old->value2;
    } else if (kind == kVTextW) {
      e.value1 = payload_copy(s.text.c_str(), (s.text.size() + 1) * 2);
    } else if (kind == kVText) {
      const std::string t = narrow(s.text);
      e.value1 = payload_copy(t.c_str(), t.size() + 1);
    } else {
      e.value1 = s.name.empty() ? 0 : payload_copy(s.name.c_str(), s.name.size() + 1);
      if (kind == kVBitmap) e.value2 = 0;
    }
  } else if (kind == kVText || kind == kVTextW || kind == kVName || kind == kVBitmap) {
    // Words copied as they came may hold the server's own handles: never taken as payloads.
    if (_qe_addr_check(e.value1)) e.value1 = 0;
    if (kind == kVBitmap && _qe_addr_check(e.value2)) e.value2 = 0;
  } else if (kind == kVBitmapMem) {
    const bool take = keep_pictures && old && kind_of(*old) == kVBitmapMem;
    e.value1 = take ? old->value1 : 0;
    if (take) old->value1 = 0;
  }
  if (old) free_gbox_image(old);
  *dst = e;
}

vector_element* new_array(int32_t count) {
  return static_cast<vector_element*>(qe_alloc(long(std::max(count, 1)) * long(sizeof(vector_element))));
}

void store_array(obj_rec* o, gbox_rec* box, vector_element* array, int32_t count) {
  box->elements = array;
  box->element_count = count;
  free_gbox_items(box);
  gbox_free_cache(box);
  if (array && count > 0) gbox_index_elements(o, box);
  // The bars and zoom follow the new picture before it is drawn.
  gbox_apply_stored_view(o);
  gbox_set_draw_new(box);
}

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

inline constexpr int kFlagWebDisplay = 278, kFlagChanging = 280;
inline constexpr uint32_t kAttrKeepsRaster = 0x8;
inline constexpr uint8_t kUnfilled = 255;

// The first figure or group start; n when there is none.
int32_t figures_start(const vector_element* e, int32_t n) {
  for (int32_t i = 0; e && i < n; ++i)
    if (is_figure_start_kind(kind_of(e[i])) || kind_of(e[i]) == kVGroupStart) return i;
  return n;
}

bool holds(const vector_element* e, int32_t from, int32_t to, bool (*fits)(const vector_element&)) {
  for (int32_t i = std::max(from, 0); e && i < to; ++i)
    if (fits(e[i])) return true;
  return false;
}

bool is_name(const vector_element& e) { return kind_of(e) == kVName; }
bool awaits_picture(const vector_element& e) { return kind_of(e) == kVBitmapMem && e.value1 == 0; }

// One change_g_obj: the old range, the new one, and what their redraw needs.
struct Change {
  obj_rec* o;
  gbox_rec* box;
  int32_t op, mode, first, count;
  int32_t old_count = 0, range_end = 0;  // the old range [first, range_end)
  int32_t new_end = 0;                   // the new range [first, new_end)
  bool animated = false, unfilled = false, names_touched = false, saved_names = false;
  gbox_name_entry* saved = nullptr;
  int32_t saved_count = 0;
  QeRect* rects = nullptr;
  int32_t rect_count = 0;
  struct Splice {
    int32_t at, removed, inserted;
  };
  std::vector<Splice> splices;

  Change(obj_rec* object, gbox_rec* b, int32_t o_, int32_t m, int32_t f, int32_t c)
      : o(object), box(b), op(o_), mode(m), first(f), count(c) {}
  ~Change() {
    drop_rects();
    free_name_entries(saved, saved_count);
  }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

  void drop_rects() {
    mem_free(rects);
    rects = nullptr, rect_count = 0;
  }
  // Elements ahead of the figures change: the names are built again, their values kept.
  void save_names() {
    saved = take_name_table(box, &saved_count);
    saved_names = true;
    if (box->accel_snapshot) gbox_free_cache(box);
    gbox_set_draw_new(box);
  }
  bool edit(std::vector<vector_element>& next, const std::vector<StreamElement>& in, bool with_data);
  void follow_element_boxes() {
    for (const Splice& s : splices)
      if (!gbox_splice_element_boxes(box, s.at, s.removed, s.inserted)) break;
  }
  void keep_names();
  void redraw_rectangles();
  int32_t show();
};

bool Change::edit(std::vector<vector_element>& next, const std::vector<StreamElement>& in, bool with_data) {
  const bool keep = op == kOpKeepPictures;
  auto from_stream = [&](vector_element* dst, vector_element* prev, int32_t i) {
    if (with_data) fill_element(dst, prev, in[size_t(i)], keep);
    else std::memset(dst, 0, sizeof *dst);
  };
  const vector_element* before = next.data();
  names_touched = holds(before, first, range_end, is_name);
  if (op == kOpDelete) {
    for (int32_t i = first; i < range_end; ++i) free_gbox_image(&next[size_t(i)]);
    next.erase(next.begin() + first, next.begin() + range_end);
    splices.push_back({first, range_end - first, 0});
    new_end = first;
    return true;
  }
  if (op == kOpInsert || op == kOpAppend) {
    std::vector<vector_element> add(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) from_stream(&add[size_t(i)], nullptr, i);
    // Room made without data waits for its elements: nothing to draw yet.
    unfilled = !with_data;
    if (unfilled) add[0].code = kUnfilled;
    next.insert(next.begin() + first, add.begin(), add.end());
    splices.push_back({first, 0, count});
  } else {
    const int64_t end = int64_t(first) + count;
    if (end > int64_t(next.size())) {
      splices.push_back({int32_t(next.size()), 0, int32_t(end - int64_t(next.size()))});
      next.resize(size_t(end), vector_element{});
    }
    for (int32_t i = 0; i < count; ++i) {
      vector_element prev = next[size_t(first + i)];
      from_stream(&next[size_t(first + i)], &prev, i);
    }
    if (mode & (kModeRangeToEnd | kModeToEnd)) {
      for (size_t i = size_t(end); i < next.size(); ++i) free_gbox_image(&next[i]);
      splices.push_back({int32_t(end), int32_t(next.size() - size_t(end)), 0});
      next.resize(size_t(end));
    }
  }
  new_end = first + count;
  names_touched = names_touched || holds(next.data(), first, new_end, is_name);
  if (has_animation_elements(next.data() + first, count)) {
    animated = true;
    drop_rects();
  }
  return true;
}

void Change::keep_names() {
  if (animated) {
    gbox_index_elements(o, box);
    gbox_scan_animations(box, o->handle, -1, nullptr);
    gbox_set_draw_new(box);
  } else if (saved_names) {
    gbox_index_elements(o, box);
    const int32_t changes = restore_entry_values(box, saved, saved_count);
    saved = nullptr, saved_count = 0;
    if (changes) {
      gbox_set_draw_new(box);
      drop_rects();
    }
  } else if (box->entry_count > 0) {
    // Entries point at elements: moved or renamed ones need the table built again.
    if (names_touched || box->element_count != old_count) gbox_index_elements(o, box);
    else gbox_scan_animations(box, o->handle, -1, nullptr);
  }
}

void Change::redraw_rectangles() {
  if (!(mode & kModeRects) || animated || unfilled || (box->stored[kGboxFlagsWord] & kGboxDrawNew) ||
      !box->raster_cache)
    return;
  // A picture never sized (a box loaded empty) is drawn whole, which gives it its view.
  if (box->zoom_pairs[0] == 0 || box->zoom_pairs[2] == 0) {
    gbox_set_draw_new(box);
    drop_rects();
    return;
  }
  const int32_t n = box->element_count;
  const auto* e = static_cast<const vector_element*>(box->elements);
  if (op == kOpDelete) {
    if (n == 0 || !rect_count) gbox_set_draw_new(box), drop_rects();
    else (void)draw_g_obj(o, kDrawPartial, 0, kAllElements, rects, rect_count, nullptr, 0);
    return;
  }
  const bool whole = first == 0 && range_end >= old_count && (op == kOpReplace || op == kOpKeepPictures);
  if (!box->element_boxes && !whole) return;
  int32_t from = first, end = std::min(new_end, n);
  // Attributes at the end of the range reach the figure after it.
  if (end < n) {
    if (const vector_element* next = next_drawn_element(e + end, n - end)) {
      const int32_t at = int32_t(next - e);
      end = std::min(n, at + std::max(g_element_span(next, n - at), 1));
    }
  }
  const bool append_cached =
      op == kOpAppend && (o->attr & kAttrKeepsRaster) && (box->stored[kGboxViewType] & 0xff) != kViewFixedPixelSize;
  if (!append_cached && from > 0 && end < n) {
    // A figure inside a group is drawn with its group's transform.
    for (int32_t i = from; i >= 0; --i) {
      const int k = kind_of(e[i]);
      if (k == kVGroupStart) {
        const int32_t group_end = g_group_end(e + i, n - i);
        if (group_end >= 0 && i + group_end >= end) {
          from = i, end = i + group_end;
          break;
        }
      }
      if (i < from && is_figure_start_kind(k) && k != kVGroupStart) break;
    }
  }
  gbox_redraw_range(o, from, end, &rects, &rect_count, append_cached);
  if (holds(e, first, std::min(new_end, n), awaits_picture)) {
    // The picture follows with set_bitmap, which draws these places then.
    gbox_view_state(box).pending.assign(rects, rects + rect_count);
    drop_rects();
  }
}

int32_t Change::show() {
  const bool suspended = o->attr & kAttrSuspended;
  if (!(mode & kModeRects) || (suspended && !test_state_flag(kFlagWebDisplay))) {
    if (!unfilled) gbox_set_draw_new(box);
    return suspended_bit(o);
  }
  const bool was_changing = test_state_flag(kFlagChanging);
  if (!suspended) set_state_flag(kFlagChanging);
  obj_rec* const saved_mark = gbox_redrawn_object;
  gbox_redrawn_object = o;
  if (box->stored[kGboxFlagsWord] & kGboxDrawNew) {
    redraw_unless_hidden(o);
  } else if (rects && rect_count > 0) {
    if (!(o->attr & kAttrHidden)) gbox_show_raster_rects(o, rects, rect_count);
  } else if (op != kOpDelete && !unfilled && (!box->raster_cache || !box->element_boxes)) {
    redraw_unless_hidden(o, first, std::max(new_end - first, 1));
  }
  gbox_redrawn_object = saved_mark;
  if (!suspended && !was_changing) clear_state_flag(kFlagChanging);
  return 1;
}

}  // namespace

int32_t find_gbox(int32_t tree, int32_t number, obj_rec** object, gbox_rec** box) {
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  gbox_rec* b = o->typ == QE_G_BOX ? gbox_of_object(o) : nullptr;
  if (!b) return refuse(kErrNotGbox);
  *object = o, *box = b;
  return 0;
}

// A box that shows its vector object's drawing gets a copy of it as its own
// list before a client changes elements in it: changes go behind or into the
// drawing rather than being refused for an empty list. Drawings with pictures
// keep being shown from the object (their picture blocks are not copied).
static bool take_drawing(gbox_rec* box) {
  if (box->elements) return true;
  auto* vo = static_cast<vector_object*>(box->vector_object);
  if (!vo || vo->list_count <= 0 || !vo->lists || !vo->lists[0].elements || vo->lists[0].count <= 0) return true;
  const vector_element* from = vo->lists[0].elements;
  const int32_t n = vo->lists[0].count;
  for (int32_t i = 0; i < n; ++i)
    if (kind_of(from[i]) == kVBitmap || kind_of(from[i]) == kVBitmapMem) return true;
  vector_element* array = new_array(n);
  if (!array) return false;
  for (int32_t i = 0; i < n; ++i) {
    vector_element e = from[i];
    const int k = kind_of(e);
    if (k == kVTextW) {
      const char16_t* t = payload_text16(e.value1);
      size_t len = 0;
      while (t && t[len]) ++len;
      e.value1 = t ? payload_copy(t, (len + 1) * 2) : 0;
    } else if (k == kVText || k == kVName) {
      const char* t = payload_text8(e.value1);
      e.value1 = t ? payload_copy(t, std::strlen(t) + 1) : 0;
    }
    array[i] = e;
  }
  box->elements = array;
  box->element_count = n;
  return true;
}

int32_t change_g_obj(obj_rec* o, gbox_rec* box, const std::vector<StreamElement>& in, bool with_data, int32_t count,
                     int32_t first, int32_t mode) {
  const int32_t op = mode & ~(kModeToEnd | kModeRangeToEnd | kModeRects | kModeRaw);
  if (op != kOpDelete && op != kOpInsert && op != kOpReplace && op != kOpAppend && op != kOpKeepPictures)
    return refuse(kErrBadMode);
  if (!take_drawing(box)) return refuse(kAllocErrorWord);
  auto* old = static_cast<vector_element*>(box->elements);
  const int32_t n = old ? box->element_count : 0;
  if (count < 0 || (op != kOpAppend && (first > n || (first < 0 && count > 0)))) return refuse(kErrBadRange);
  if ((op == kOpInsert || op == kOpAppend) && count == 0) return 0;
  if (op != kOpDelete && with_data && int32_t(in.size()) < count) return refuse(kErrBadRange);
  if (test_state_flag(kFlagWebDisplay)) o->attr |= kAttrKeepsRaster;
  if (!obj_is_visible(o)) mode &= ~kModeRects;
  first = op == kOpAppend ? n : std::max(first, 0);
  Change c(o, box, op, mode, first, count);
  c.old_count = n;
  c.range_end = first;
  if (op == kOpDelete || op == kOpReplace || op == kOpKeepPictures)
    c.range_end = (mode & kModeToEnd) ? n : int32_t(std::min<int64_t>(n, int64_t(first) + count));
  c.animated = old && has_animation_elements(old + first, c.range_end - first);
  if (op != kOpAppend && first < figures_start(old, n)) c.save_names();
  if ((mode & kModeRects) && !c.animated && op != kOpInsert && op != kOpAppend && c.range_end > first)
    c.rects = g_changed_rects(o, c.rects, &c.rect_count, first, c.range_end - first, nullptr);
  std::vector<vector_element> next(old, old + n);
  if (!c.edit(next, in, with_data)) return refuse(kAllocErrorWord);
  vector_element* array = next.empty() ? nullptr : new_array(int32_t(next.size()));
  if (!next.empty() && !array) {
    c.drop_rects();
    return refuse(kAllocErrorWord);
  }
  if (array) std::memcpy(array, next.data(), next.size() * sizeof(vector_element));
  qe_free(old);
  box->elements = array;
  box->element_count = int32_t(next.size());
  c.follow_element_boxes();
  // Names first: the drawing reads entries that point at elements.
  c.keep_names();
  c.redraw_rectangles();
  if (box->stored[kGboxFlagsWord] & kGboxDrawNew) gbox_free_cache(box);
  return c.show();
}

void gbox_drop_picture(obj_rec* o) {
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  if (!box) return;
  restore_gbox_images(box);
  o->attr &= ~(kAttrLoaded | kAttrByName);
  free_gbox_items(box);
  free_gbox_elements(static_cast<vector_element*>(box->elements), box->element_count);
  box->elements = nullptr, box->element_count = 0;
  free_vector_group(static_cast<vector_object*>(box->vector_object));
  box->vector_object = nullptr;
  gbox_set_draw_new(box);
}

int32_t gbox_take_vector_object(obj_rec* o, const void* data, long size) {
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  vector_object* vo = box ? get_vector_object(data, size) : nullptr;
  if (!vo) return -1;
  gbox_drop_picture(o);
  box->vector_object = vo;
  box->stored[kGboxVectorSize] = int32_t(size);
  o->attr &= ~kAttrVectorFromPool;
  gbox_index_elements(o, box);
  return 0;
}

int32_t set_obj_grid(obj_rec* object, const int32_t* values) {
  gbox_rec* box = object ? gbox_of_object(object) : nullptr;
  if (!box || !values) return -1;
  std::copy_n(values, 7, box->stored + kGboxGrid);
  gbox_set_draw_new(box);
  redraw_unless_hidden(object);
  return 0;
}

namespace handlers {

int32_t set_g_obj(Call& call) {
  obj_rec* o;
  gbox_rec* box;
  const int32_t count = call.arg[3];
  std::vector<StreamElement> in;
  std::string name;
  if (count < 0 && call.arg[2] != 0 && !client_text(call, call.arg[2], &name)) return refuse(kErrBadRange);
  if (count > 0 && !receive_elements(call, count, false, &in)) return refuse(kErrBadRange);
  if (find_gbox(call.arg[0], call.arg[1], &o, &box) < 0) return -1;
  const bool with_data = call.arg[2] != 0;
  const bool had = box->elements && box->element_count > 0;
  if (with_data && count > 0 && had && !(o->attr & kAttrSuspended) && box->entry_count == 0)
    return change_g_obj(o, box, in, true, count, 0,
                        kOpReplace | kModeRects | (count < box->element_count ? kModeRangeToEnd : 0));
  o->attr &= ~(kAttrLoaded | kAttrByName);
  free_gbox_items(box);
  auto* old = static_cast<vector_element*>(box->elements);
  const int32_t old_count = box->element_count;
  box->elements = nullptr, box->element_count = 0;
  if (count < 0) {
    o->attr |= kAttrByName;
    free_gbox_elements(old, old_count);
    store_array(o, box, nullptr, 0);  // frees the old name with the name table
    box->shared_name = mem_strdup(name.c_str());
    box->element_count = -count;  // of the named block's elements
  } else if (!with_data || count == 0) {
    free_gbox_elements(old, old_count);
    store_array(o, box, nullptr, 0);
  } else {
    vector_element* array = new_array(count);
    if (!array) {
      box->elements = old, box->element_count = old_count;
      return refuse(kAllocErrorWord);
    }
    for (int32_t i = 0; i < count; ++i) {
      vector_element* prev = old && i < old_count ? &old[i] : nullptr;
      const bool same_picture = prev && kind_of(*prev) == kVBitmapMem && kind_of(in[size_t(i)].e) == kVBitmapMem;
      fill_element(&array[i], prev, in[size_t(i)], same_picture);
    }
    free_gbox_elements(old, old_count);
    store_array(o, box, array, count);
  }
  const bool own_array = box->elements && box->element_count > 0;
  if (!(o->attr & kAttrSuspended) && (had || own_array)) redraw_unless_hidden(o);
  return own_array ? 0 : suspended_bit(o);
}

int32_t change_g_obj(Call& call) {
  const int32_t count = call.arg[3], first = call.arg[4], mode = call.arg[5];
  std::vector<StreamElement> in;
  const bool with_data = call.arg[2] != 0 && (mode & 0xff) != kOpDelete;
  if (with_data && count > 0 && !receive_elements(call, count, mode & kModeRaw, &in)) return refuse(kErrBadRange);
  obj_rec* o;
  gbox_rec* box;
  if (find_gbox(call.arg[0], call.arg[1], &o, &box) < 0) return -1;
  return qe::change_g_obj(o, box, in, with_data, count, first, mode);
}

int32_t change_g_element(Call& call) {
  obj_rec* o;
  gbox_rec* box;
  if (find_gbox(call.arg[0], call.arg[1], &o, &box) < 0) return -1;
  const int32_t index = call.arg[2];
  auto* e = static_cast<vector_element*>(box->elements);
  if (!e || index < 0 || index >= box->element_count) return refuse(kErrBadRange);
  e[index].p1 = uint8_t(call.arg[3] & 0xff);
  if (o->attr & kAttrSuspended) return 0;
  int32_t start = index;
  while (start > 0 && e[start].code != 0) --start;
  gbox_redrawn_object = o;
  redraw_unless_hidden(o, start, index - start + 1);
  gbox_redrawn_object = nullptr;
  return 0;
}

int32_t set_obj_grid(Call& call) {
  obj_rec* o;
  gbox_rec* box;
  if (find_gbox(call.arg[0], call.arg[1], &o, &box) < 0) return -1;
  return qe::set_obj_grid(o, call.arg + 2);
}

int32_t set_g_info(Call& call) {
  obj_rec* o;
  gbox_rec* box;
  std::u16string texts[2];
  bool given[2];
  for (int i = 0; i < 2; ++i) given[i] = call.arg[7 + i] != 0 && client_wide(call, call.arg[7 + i], &texts[i]);
  if (find_gbox(call.arg[0], call.arg[1], &o, &box) < 0) return -1;
  for (int i = 0; i < 2; ++i) {
    mem_free(box->texts[i]);
    box->texts[i] = nullptr;
    if (!given[i]) continue;
    const size_t units = std::min(texts[i].size(), size_t(kStreamTextUnits));
    box->texts[i] = static_cast<char16_t*>(mem_alloc(long((units + 1) * 2)));
    if (box->texts[i]) std::memcpy(box->texts[i], texts[i].data(), units * 2);
  }
  for (int i = 0; i < 5; ++i) box->stored[kGboxInfo + i] = call.arg[2 + i];
  const int32_t* s = box->stored;
  set_g_view(o, -1, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
  return error_word ? -1 : 0;
}

}  // namespace handlers
}  // namespace qe
