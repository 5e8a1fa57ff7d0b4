#include "library/vectors/element_cache.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"
#include "library/transport/client_state.h"
#include "library/connection/connect.h"

namespace qe {
namespace {

// Redirected displays whose server is older than this keep no copies.
constexpr int kCopyProtocolVersion = 7304;

std::vector<ElementCopy>& copies() {
  static std::vector<ElementCopy> list;
  return list;
}

bool is_text8_kind(int k) { return k == QE_GTEXT || k == QE_GBITMAP || k == QE_GNAME; }

int kind_of(const vector_element& e) { return e.code & QE_GKIND_MASK; }

size_t units16(const qe_wchar* t) {
  size_t n = 0;
  while (t[n]) ++n;
  return n;
}

// The element with a copy of its payload under a handle of its own.
vector_element owned_copy(const vector_element& e) {
  vector_element c = e;
  const void* p = element_payload(e);
  if (!p) return c;
  const int k = kind_of(e);
  size_t bytes = 0;
  if (is_text8_kind(k)) bytes = std::strlen(static_cast<const char*>(p)) + 1;
  else if (k == QE_GTEXTW) bytes = 2 * (units16(static_cast<const qe_wchar*>(p)) + 1);
  else if (k == QE_GBITMAP_MEM && e.value2 > 0) bytes = size_t(e.value2);
  if (bytes == 0) return c;
  void* block = qe_alloc(long(bytes));
  if (!block) {
    c.value1 = 0;
    return c;
  }
  std::memcpy(block, p, bytes);
  c.value1 = qe_vector_handle_add(block);
  return c;
}

void free_owned(vector_element& e) {
  if (void* p = const_cast<void*>(element_payload(e))) {
    qe_vector_handle_remove(e.value1);
    qe_free(p);
  }
  e.value1 = 0;
}

void free_range(std::vector<vector_element>& v, size_t from, size_t n) {
  for (size_t i = from; i < from + n && i < v.size(); ++i) free_owned(v[i]);
}

bool keeps_copies() {
  if (qe_is_task_redirected() == 0) return true;
  task_entry* table = qe_get_task_table();
  return table && table[0].version >= kCopyProtocolVersion;
}

}  // namespace

int32_t element_cache_key(int tree, int object) {
  return int32_t(uint32_t(qe_rs_name()) << 24 | uint32_t(tree & 0xff) << 16 | uint32_t(object & 0xffff));
}

ElementCopy* find_element_copy(int tree, int object) {
  const int32_t key = element_cache_key(tree, object);
  for (ElementCopy& c : copies())
    if (c.key == key) return &c;
  return nullptr;
}

void drop_element_copy(int tree, int object) {
  auto& list = copies();
  const int32_t key = element_cache_key(tree, object);
  const auto goes = [&](const ElementCopy& c) {
    return object == -1 ? (c.key & int32_t(0xffff0000)) == (key & int32_t(0xffff0000)) : c.key == key;
  };
  for (ElementCopy& c : list)
    if (goes(c)) free_range(c.elements, 0, c.elements.size());
  std::erase_if(list, goes);
  if (list.empty()) list.shrink_to_fit();
}

void drop_all_element_copies() {
  for (ElementCopy& c : copies()) free_range(c.elements, 0, c.elements.size());
  copies().clear();
  copies().shrink_to_fit();
}

void update_element_copy(int tree, int object, int mode, int start, int n, const vector_element* elements) {
  ElementCopy* copy = find_element_copy(tree, object);
  if (!copy) {
    if (!keeps_copies()) return;
    copies().push_back({element_cache_key(tree, object), {}});
    copy = &copies().back();
  }
  auto& v = copy->elements;
  const size_t s = size_t(std::max(start, 0));
  const size_t count = size_t(std::max(n, 0));
  // The new copies are made before old ones go: `elements` may be the copy's own.
  const int m = mode & 0xff;
  const bool takes = m == 1 || m == 2 || m == 3 || m == 5 || m == 9;
  std::vector<vector_element> fresh(takes ? count : 0, vector_element{});
  for (size_t i = 0; takes && elements && i < count; ++i) fresh[i] = owned_copy(elements[i]);
  auto copy_in = [&](size_t at) { std::copy(fresh.begin(), fresh.end(), v.begin() + long(at)); };
  switch (m) {
    case 0: {
      if (s >= v.size()) break;
      const size_t k = std::min(count, v.size() - s);
      free_range(v, s, k);
      v.erase(v.begin() + long(s), v.begin() + long(s + k));
      break;
    }
    case 1:
      if (s > v.size()) {
        free_range(fresh, 0, count);
        break;
      }
      v.insert(v.begin() + long(s), count, vector_element{});
      copy_in(s);
      break;
    case 2:
    case 5:
      if (v.size() < s + count) v.resize(s + count, vector_element{});
      free_range(v, s, count);
      copy_in(s);
      break;
    case 3:
      v.resize(v.size() + count, vector_element{});
      copy_in(v.size() - count);
      break;
    case 9:
      free_range(v, 0, v.size());
      v.assign(count, vector_element{});
      copy_in(0);
      break;
    default:
      break;
  }
  if (v.empty()) drop_element_copy(tree, object);
}

const void* element_payload(const vector_element& e) {
  const int k = kind_of(e);
  if (!is_text8_kind(k) && k != QE_GTEXTW && k != QE_GBITMAP_MEM) return nullptr;
  return is_pointer(e.value1) ? qe_vector_handle_ptr(e.value1) : nullptr;
}

bool same_element(const vector_element& a, const vector_element& b, BitmapData data) {
  if (std::memcmp(&a, &b, 4) != 0) return false;
  const int k = kind_of(a);
  if (is_text8_kind(k) || k == QE_GTEXTW) {
    if (a.value2 != b.value2) return false;
    if (a.value1 == b.value1) return true;
    const void* pa = element_payload(a);
    const void* pb = element_payload(b);
    if (!pa || !pb) return false;
    if (k == QE_GTEXTW) {
      auto* x = static_cast<const qe_wchar*>(pa);
      auto* y = static_cast<const qe_wchar*>(pb);
      const size_t n = units16(x);
      return n == units16(y) && std::memcmp(x, y, 2 * n) == 0;
    }
    return std::strcmp(static_cast<const char*>(pa), static_cast<const char*>(pb)) == 0;
  }
  if (k == QE_GBITMAP_MEM) {
    if (data == BitmapData::ignored) return true;
    return element_payload(a) && element_payload(b) && a.value2 == b.value2;
  }
  return a.value1 == b.value1 && a.value2 == b.value2;
}

bool same_bitmap_data(const vector_element& a, const vector_element& b) {
  if (kind_of(a) != QE_GBITMAP_MEM || kind_of(b) != QE_GBITMAP_MEM || a.value2 != b.value2) return false;
  const void* pa = element_payload(a);
  const void* pb = element_payload(b);
  return pa && pb && a.value2 > 0 && std::memcmp(pa, pb, size_t(a.value2)) == 0;
}

}  // namespace qe
