// Animation entries: the element list of a graphic box read into entries that
// the caller owns. The block comes from the server and is read with every
// record, name and text checked against its size.
#include <cstring>

#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/element_list_block.h"
#include "library/vectors/graphic.h"

namespace qe {
constexpr int kAnimationData = 9;  // the element list of qe_get_data

namespace {

// Length of the zero-terminated text at `at`, or -1 when it does not end before `end`.
long text_length(const uint8_t* at, const uint8_t* end) {
  const void* zero = std::memchr(at, 0, size_t(end - at));
  return zero ? long(static_cast<const uint8_t*>(zero) - at) : -1;
}

char* copy_name(const uint8_t* name, long n) {
  auto* out = static_cast<char*>(qe_alloc(n + 1));
  if (out) std::memcpy(out, name, size_t(n));
  return out;
}

qe_wchar* wide_text(const uint8_t* text) {
  const size_t n = std::strlen(reinterpret_cast<const char*>(text));
  auto* out = static_cast<qe_wchar*>(qe_alloc(long(2 * (n + 1))));
  if (out) utf8_to_wcs(reinterpret_cast<const char*>(text), out);
  return out;
}

}  // namespace

QE_API qe_animate_entry* read_animate_entries(const void* block, long size, int* count) {
  *count = 0;
  if (!block || size < 4) return nullptr;
  const auto* base = static_cast<const uint8_t*>(block);
  const uint8_t* end = base + size;
  int32_t n;
  std::memcpy(&n, base, 4);
  // Every record takes at least 64 bytes: a count the block cannot hold is damage.
  if (n <= 0 || n > (size - 4) / 64) return nullptr;
  auto* entries = static_cast<qe_animate_entry*>(qe_alloc(long(sizeof(qe_animate_entry)) * n));
  if (!entries) return nullptr;
  const uint8_t* at = base + 4;
  for (int i = 0; i < n; ++i) {
    const uint8_t* record = at;
    if (end - at < long(sizeof(element_record)) + 1) return qe_animate_entries_free(entries, i), nullptr;
    element_record r;
    std::memcpy(&r, at, sizeof r);
    at += sizeof r;
    const long name = text_length(at, end);
    if (name < 0) return qe_animate_entries_free(entries, i), nullptr;
    qe_animate_entry& e = entries[i];
    std::memcpy(e.words, &r, sizeof r);
    e.name = copy_name(at, name);
    at += name + 1;
    if (element_has_text(r)) {
      const long text = at < end ? text_length(at, end) : -1;
      if (text < 0) return qe_animate_entries_free(entries, i + 1), nullptr;
      e.text = wide_text(at);
      at += text + 1;
    }
    const long used = long(at - record);
    const long padded = (used + long(kElementRecordAlign) - 1) / long(kElementRecordAlign) * long(kElementRecordAlign);
    at = (padded <= long(end - record)) ? record + padded : end;
  }
  *count = n;
  return entries;
}

}  // namespace qe

QE_API qe_animate_entry* qe_animate_entries_get(int tree, int object, int flags, int* count) {
  int none = 0;
  if (!count) count = &none;
  *count = 0;
  long size = 0;
  void* block = qe_get_data(tree, object, qe::kAnimationData, nullptr, &size);
  if (!block) return nullptr;
  qe_animate_entry* entries = qe::read_animate_entries(block, size, count);
  qe_free(block);
  for (int i = 0; entries && (flags & 1) && i < *count; ++i) {
    if (entries[i].words[2] != -1) continue;
    long n = 0;
    entries[i].sub_data = qe_get_data(tree, object, (i << 16) + 13, nullptr, &n);
    entries[i].sub_size = entries[i].sub_data ? n : 0;
  }
  return entries;
}

QE_API int qe_animate_entries_free(qe_animate_entry* entries, int count) {
  if (!entries) return -1;
  for (int i = 0; i < count; ++i) {
    qe_free(entries[i].name);
    qe_free(entries[i].text);
    qe_free(entries[i].sub_data);
  }
  qe_free(entries);
  return 0;
}

QE_API int qe_animate_entries_set(void) { return 0; }
