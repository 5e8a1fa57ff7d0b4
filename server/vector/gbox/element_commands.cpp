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
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"
#include "server/render/object_redraw.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_stream.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/set_view.h"

namespace qe {
namespace {

inline constexpr uint32_t kAttrHidden = 0x2000100, kAttrSuspended = 0x2000000, kAttrByName = 0x20,
                          kAttrLoaded = 0x40000000;
inline constexpr int32_t kModeToEnd = 0x80, kModeRangeToEnd = 0x2000, kModeRects = 0x4000, kModeRaw = 0x8000;
inline constexpr int32_t kOpDelete = 0, kOpInsert = 1, kOpReplace = 2, kOpAppend = 3, kOpKeepPictures = 5;
inline constexpr int kGboxInfo = 16;  // five information values follow the grid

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

}  // namespace

int32_t find_gbox(int32_t tree, int32_t number, obj_rec** object, gbox_rec** box) {
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  gbox_rec* b = o->typ == QE_G_BOX ? gbox_of_object(o) : nullptr;
  if (!b) return refuse(kErrNotGbox);
  *object = o, *box = b;
  return 0;
}

int32_t change_g_obj(obj_rec* o, gbox_rec* box, const std::vector<StreamElement>& in, bool with_data, int32_t count,
                     int32_t first, int32_t mode) {
  const int32_t op = mode & ~(kModeToEnd | kModeRangeToEnd | kModeRects | kModeRaw);
  if (op != kOpDelete && op != kOpInsert && op != kOpReplace && op != kOpAppend && op != kOpKeepPictures)
    return refuse(kErrBadMode);
  auto* old = static_cast<vector_element*>(box->elements);
  const int32_t n = old ? box->element_count : 0;
  if (count < 0 || (op != kOpAppend && (first > n || (first < 0 && count > 0)))) return refuse(kErrBadRange);
  if ((op == kOpInsert || op == kOpAppend) && count == 0) return 0;
  if (op != kOpDelete && with_data && int32_t(in.size()) < count) return refuse(kErrBadRange);
  first = std::max(first, 0);
  const bool keep = op == kOpKeepPictures;
  std::vector<vector_element> next(old, old + n);
  auto from_stream = [&](vector_element* dst, vector_element* prev, int32_t i) {
    if (with_data) fill_element(dst, prev, in[size_t(i)], keep);
    else std::memset(dst, 0, sizeof *dst);
  };
  if (op == kOpDelete) {
    const int32_t end = (mode & kModeToEnd) ? n : std::min(n, first + count);
    for (int32_t i = first; i < end; ++i) free_gbox_image(&next[size_t(i)]);
    next.erase(next.begin() + first, next.begin() + end);
  } else if (op == kOpInsert || op == kOpAppend) {
    const int32_t at = op == kOpAppend ? n : first;
    std::vector<vector_element> add(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) from_stream(&add[size_t(i)], nullptr, i);
    next.insert(next.begin() + at, add.begin(), add.end());
  } else {
    if (int64_t(first) + count > int64_t(next.size())) next.resize(size_t(first + count), vector_element{});
    for (int32_t i = 0; i < count; ++i) {
      vector_element prev = next[size_t(first + i)];
      from_stream(&next[size_t(first + i)], &prev, i);
    }
    if (mode & (kModeRangeToEnd | kModeToEnd)) {
      for (size_t i = size_t(first + count); i < next.size(); ++i) free_gbox_image(&next[i]);
      next.resize(size_t(first + count));
    }
  }
  vector_element* array = next.empty() ? nullptr : new_array(int32_t(next.size()));
  if (!next.empty() && !array) return refuse(kAllocErrorWord);
  if (array) std::memcpy(array, next.data(), next.size() * sizeof(vector_element));
  qe_free(old);
  store_array(o, box, array, int32_t(next.size()));
  if ((mode & kModeRects) && !(o->attr & kAttrSuspended)) {
    redraw_unless_hidden(o);
    return 1;
  }
  return suspended_bit(o);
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
