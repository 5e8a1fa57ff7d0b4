// Setting and changing the element array of a graphic object: only the range
// that differs from the copy the library keeps is sent (commands 9 and 73),
// bitmap files go as bitmap data, and changed bitmap data follow separately.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/object_request.h"
#include "library/trace/trace.h"
#include "library/transport/bulk.h"
#include "library/vectors/element_cache.h"
#include "library/vectors/graphic.h"

namespace qe {
namespace {

constexpr int kElementBytes = 12;
constexpr uint32_t kWireMode = 0x4000;
constexpr uint32_t kLocalModeBits = 0x70000000;
constexpr int kSetData = QE_GSEND_ALWAYS | QE_GNO_FILES | QE_GREPLACE_DATA;
constexpr int kSetBitmaps = QE_GSEND_ALWAYS | QE_GNO_FILES | QE_GREPLACE;

int kind_of(const vector_element& e) { return e.code & QE_GKIND_MASK; }

vector_element filler() {
  vector_element e;
  std::memset(&e, 0xff, sizeof e);
  return e;
}

// Bitmap files read whole for one send; they go back to file names afterwards.
class LoadedFiles {
 public:
  ~LoadedFiles() {
    for (int32_t h : handles_) {
      qe_free(qe_vector_handle_ptr(h));
      qe_vector_handle_remove(h);
    }
  }
  // The elements to send: the caller's, or a copy with loaded files.
  const vector_element* load(const vector_element* elements, int n) {
    for (int i = 0; i < n; ++i) {
      if (kind_of(elements[i]) != QE_GBITMAP) continue;
      const auto* name = static_cast<const char*>(element_payload(elements[i]));
      long size = 0;
      void* data = name ? read_whole(name, &size) : nullptr;
      if (!data) continue;
      if (work_.empty()) work_.assign(elements, elements + n);
      vector_element& e = work_[size_t(i)];
      e.code = uint8_t((e.code & ~QE_GKIND_MASK) | QE_GBITMAP_MEM);
      e.value1 = qe_vector_handle_add(data);
      e.value2 = int32_t(size);
      handles_.push_back(e.value1);
    }
    return work_.empty() ? elements : work_.data();
  }

 private:
  static void* read_whole(const char* path, long* size) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    void* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long n = std::ftell(f);
      if (n > 0 && n < 0x7fffffff && std::fseek(f, 0, SEEK_SET) == 0 && (data = qe_alloc(n)) &&
          std::fread(data, 1, size_t(n), f) != size_t(n)) {
        qe_free(data);
        data = nullptr;
      }
      *size = n;
    }
    std::fclose(f);
    return data;
  }

  std::vector<vector_element> work_;
  std::vector<int32_t> handles_;
};

// Indexes of bitmap elements whose data differ from the copy's at start + index.
std::vector<int> changed_bitmaps(const ElementCopy* copy, int start, const vector_element* elements, int n) {
  std::vector<int> list;
  for (int i = 0; i < n; ++i) {
    const vector_element& e = elements[i];
    if (kind_of(e) != QE_GBITMAP_MEM || e.value2 == 0 || !element_payload(e)) continue;
    const size_t at = size_t(start + i);
    if (copy && at < copy->elements.size() && same_bitmap_data(e, copy->elements[at])) continue;
    list.push_back(i);
  }
  return list;
}

void send_bitmaps(int tree, int object, int start, const vector_element* elements, const std::vector<int>& list) {
  for (int i : list) {
    const vector_element& e = elements[i];
    const auto number = int32_t(uint32_t(start + i) + 0x80000000u);
    qe_set_bitmap(tree, object, number, element_payload(e), e.value2);
  }
}

bool has_text(const vector_element* elements, int n) {
  return std::any_of(elements, elements + n, [](const vector_element& e) {
    const int k = kind_of(e);
    return k == QE_GTEXT || k == QE_GBITMAP || k == QE_GTEXTW || k == QE_GNAME;
  });
}

bool all_equal_to_copy(const ElementCopy* copy, int start, const vector_element* elements, int n) {
  if (!copy || size_t(start + n) > copy->elements.size()) return false;
  for (int i = 0; i < n; ++i)
    if (!same_element(elements[i], copy->elements[size_t(start + i)], BitmapData::ignored)) return false;
  return true;
}

int send_change(int tree, int object, int start, int n, int mode, const vector_element* elements) {
  const uint32_t wire = (uint32_t(mode) & ~kLocalModeBits) | kWireMode;
  return objects::send(QE_CMD_change_g_obj, 6, tree, object, reinterpret_cast<intptr_t>(elements), n, start,
                       int32_t(wire));
}

// Step 1 of qe_set_g_obj: the whole array as command 9.
int set_whole(int tree, int object, const vector_element* elements, int count, const std::vector<int>& bitmaps) {
  const int answer = objects::send(QE_CMD_set_g_obj, 4, tree, object, reinterpret_cast<intptr_t>(elements), count);
  if (objects::failed(answer)) {
    drop_element_copy(tree, object);
  } else {
    send_bitmaps(tree, object, 0, elements, bitmaps);
    qe_flush();
    drop_element_copy(tree, object);
    update_element_copy(tree, object, 9, 0, count, elements);
  }
  qe_write_protoA("\x9dqe_set_g_obj() = %d", answer);
  return answer;
}

struct Difference {
  int e = 0, f = 0, g = 0, h = 0;
};

Difference compare(const ElementCopy& copy, const vector_element* elements, int c, std::vector<int>& bitmaps) {
  const auto& old = copy.elements;
  const int d = int(old.size());
  Difference r;
  const int both = std::min(c, d);
  while (r.e < both && same_element(elements[r.e], old[size_t(r.e)], BitmapData::compared)) ++r.e;
  while (r.f < both - r.e &&
         same_element(elements[c - 1 - r.f], old[size_t(d - 1 - r.f)], BitmapData::compared))
    ++r.f;
  r.g = r.e;
  if (!bitmaps.empty()) r.g = std::min(r.g, bitmaps.front());
  // Bitmaps of the common tail that equal their old counterpart need not go.
  std::erase_if(bitmaps, [&](int i) {
    return i >= c - r.f && same_bitmap_data(elements[i], old[size_t(d - (c - i))]);
  });
  if (!bitmaps.empty() && bitmaps.back() >= c - r.f) r.f = c - 1 - bitmaps.back();
  r.h = c - r.f - r.g;
  return r;
}

// The copy's elements from the figure start at or before the first changed
// bitmap to the last one take the new data.
void refresh_bitmaps(int tree, int object, const vector_element* elements, const std::vector<int>& bitmaps) {
  int from = bitmaps.front();
  while (from > 0 && !qe_vector_starting_point(&elements[from])) --from;
  update_element_copy(tree, object, 2, from, bitmaps.back() - from + 1, elements + from);
}

int set_shorter(int tree, int object, const vector_element* elements, int c, int d, const Difference& r) {
  if (c == r.f + r.g) {
    qe_change_g_obj(tree, object, r.g, d - c, QE_GDELETE, nullptr);
  } else {
    std::vector<vector_element> middle(size_t(d - r.f - r.g), filler());
    std::copy(elements + r.g, elements + r.g + r.h, middle.begin());
    qe_change_g_obj(tree, object, r.g, int(middle.size()), QE_GSEND_ALWAYS | QE_GREPLACE, middle.data());
    qe_change_g_obj(tree, object, r.g + r.h, d - c, QE_GDELETE, nullptr);
  }
  qe_write_protoA("\x9dqe_set_g_obj() = %d", r.h);
  return 0;
}

int set_longer(int tree, int object, const vector_element* elements, int c, int d, Difference r, bool bitmaps) {
  if (r.g == d) {
    qe_change_g_obj(tree, object, d, c - d, QE_GSEND_ALWAYS | QE_GNO_FILES | QE_GADD, elements + d);
    return 1;
  }
  if (r.f > 0) {
    std::vector<vector_element> room(size_t(c - d), filler());
    qe_change_g_obj(tree, object, d - r.f, c - d, QE_GSEND_ALWAYS | QE_GINSERT, room.data());
  }
  const int t = (r.g < r.f && r.f < d) ? r.f - r.g : d - r.g;
  const bool bitmap_inside =
      std::any_of(elements + r.g, elements + r.g + t, [](const vector_element& e) { return kind_of(e) == QE_GBITMAP_MEM; });
  if (!bitmaps && t > 0 && bitmap_inside) {
    qe_change_g_obj(tree, object, r.g, t, kSetData, elements + r.g);
    r.g += t;
  }
  if (c - r.f - r.g > 0) qe_change_g_obj(tree, object, r.g, c - r.f - r.g, kSetBitmaps, elements + r.g);
  return 1;
}

}  // namespace

namespace objects {
void drop_element_changes(int tree, int object) { drop_element_copy(tree, object); }
}  // namespace objects

}  // namespace qe

using namespace qe;

QE_API int qe_change_g_obj(int tree, int object, int start, int n, int mode, const vector_element* elements) {
  if (mode & QE_GDROP_COPY) drop_element_copy(tree, object);
  if (elements && n > 0 && _qe_get_queue_cnt() > 0) {
    if (has_text(elements, n)) qe_flush();
    else qe_queue_alloc(kElementBytes * n);
  }
  LoadedFiles files;
  std::vector<int> bitmaps;
  const ElementCopy* copy = find_element_copy(tree, object);
  const int nibble = mode & 0xf;
  if (mode != -1 && !(mode & QE_GNO_BITMAPS) && nibble != 0 && nibble != 5 && n != 0 && elements) {
    if (!(mode & QE_GNO_FILES)) elements = files.load(elements, n);
    bitmaps = changed_bitmaps(copy, start, elements, n);
    if (!bitmaps.empty() && !(mode & QE_GSEND_ALWAYS) && all_equal_to_copy(copy, start, elements, n)) {
      send_bitmaps(tree, object, start, elements, bitmaps);
      update_element_copy(tree, object, 2, start, n, elements);
      return 0;
    }
  } else if (start == 0 && ((mode & 0xff) == 2 || (mode & 0xff) == 5) && !(mode & QE_GDROP_COPY) && copy &&
             int(copy->elements.size()) == n && elements) {
    int same = 0;
    while (same < n && same_element(elements[same], copy->elements[size_t(same)], BitmapData::ignored)) ++same;
    if (same == n) return 0;
    start += same, elements += same, n -= same;
  }
  if ((mode & 0xff) == 2 && !bitmaps.empty()) mode = (mode & ~0xf) | 5;
  const int answer = send_change(tree, object, start, n, mode, elements);
  send_bitmaps(tree, object, start, elements, bitmaps);
  if (!(mode & QE_GDROP_COPY)) update_element_copy(tree, object, mode, start, n, elements);
  return answer;
}

QE_API int qe_set_g_obj(int tree, int object, const vector_element* elements, int count) {
  qe_write_protoA("\fqe_set_g_obj(%d,%d,0x%x,%d)", tree, object, unsigned(uintptr_t(elements)), count);
  qe_flush();
  if (!elements) count = 0;
  LoadedFiles files;
  if (count > 0) elements = files.load(elements, count);
  ElementCopy* copy = find_element_copy(tree, object);
  std::vector<int> bitmaps = changed_bitmaps(copy, 0, elements, count);
  if (!copy) return set_whole(tree, object, elements, count, bitmaps);
  const int d = int(copy->elements.size());
  const Difference r = compare(*copy, elements, count, bitmaps);
  if (count < d) return set_shorter(tree, object, elements, count, d, r);
  if (count == d && r.e == count) {
    if (!bitmaps.empty()) {
      send_bitmaps(tree, object, 0, elements, bitmaps);
      refresh_bitmaps(tree, object, elements, bitmaps);
    }
    qe_write_protoA("\x9dqe_set_g_obj() = 0, nothing to do");
    return 0;
  }
  if (count == d && r.g > 0) {
    qe_change_g_obj(tree, object, r.g, r.h, bitmaps.empty() ? kSetData : kSetBitmaps, elements + r.g);
    qe_write_protoA("\x9dqe_set_g_obj() = 1");
    return 1;
  }
  if (count > d) return set_longer(tree, object, elements, count, d, r, !bitmaps.empty());
  drop_element_copy(tree, object);
  return set_whole(tree, object, elements, count, changed_bitmaps(nullptr, 0, elements, count));
}

QE_API int qe_clr_g_obj(int tree, int object) { return qe_set_g_obj(tree, object, nullptr, 0); }

QE_API int qe_set_g_obj_shared(int tree, int object, const char* name, int count) {
  if (!name) return -1;
  if (qe_is_task_redirected()) {
    const auto* memory = static_cast<const vector_element*>(qe_shared_memory_open(name));
    if (!memory) return -1;
    const int answer = qe_set_g_obj(tree, object, memory, count);
    qe_shared_memory_close(name);
    return answer;
  }
  qe_flush();
  auto area = objects::current_area();
  if (!area) return -1;
  const int32_t slot = objects::put_narrow(*area, 4, name, 16 + 256);
  return objects::send(QE_CMD_set_g_obj, 4, tree, object, slot, -count);
}

QE_API int qe_change_g_element(int tree, int object, int index, int value) {
  const ElementCopy* copy = find_element_copy(tree, object);
  if (!copy) return objects::send(QE_CMD_change_g_element, 4, tree, object, index, value);
  if (index < 0 || size_t(index) >= copy->elements.size()) return 0;
  vector_element e = copy->elements[size_t(index)];
  e.p1 = uint8_t(value);
  return qe_change_g_obj(tree, object, index, 1, QE_GREPLACE, &e);
}
