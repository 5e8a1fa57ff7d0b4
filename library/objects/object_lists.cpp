// Object lists read page by page through memory-list requests, and the
// object types read in rounds.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/objects/object_request.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"

namespace qe::objects {
namespace {

constexpr size_t kRecord = 80;
// Reply bytes of a memory list in front of its records (the slots).
constexpr size_t kListSlots = 20;

enum class Take { all, before_end_mark };

// Pages through memory list `kind` of `tree` from start 0; the records in a
// heap block (null for none) and their number.
void* page_objects(int kind, int tree, Take take, int* count) {
  qe_flush();
  std::vector<uint8_t> got;
  int32_t start = 0;
  const size_t full = size_t(std::max(qe_sizeof_data() - 100, 0));
  for (;;) {
    void* data = nullptr;
    const int32_t answer = qe_get_memlist(kind, tree, -1, start, &data);
    if (answer == -1 || answer == QE_FAILURE || !data) break;
    int32_t n = answer & 0xffff;
    if (static_cast<uint32_t>(answer) >= 0x10000) {
      start = static_cast<int32_t>(static_cast<uint32_t>(answer) >> 16);
      if (n == 0) break;
    } else if (n > 0) {
      start += n;
    } else {
      break;
    }
    // Never more records than the reply area holds.
    n = std::min<int32_t>(n, int32_t((size_t(qe_sizeof_data()) - kListSlots) / kRecord));
    const auto* records = static_cast<const uint8_t*>(data);
    int32_t taken = n;
    if (take == Take::before_end_mark)
      for (int32_t i = 0; i < n; ++i) {
        int32_t first;
        std::memcpy(&first, records + size_t(i) * kRecord, 4);
        if (first == -1) {
          taken = i;
          break;
        }
      }
    got.insert(got.end(), records, records + size_t(taken) * kRecord);
    if (size_t(taken) * kRecord < full) break;
  }
  if (count) *count = int(got.size() / kRecord);
  if (got.empty()) return nullptr;
  void* out = qe_alloc(-long(got.size()));
  if (out) std::memcpy(out, got.data(), got.size());
  else if (count) *count = 0;
  return out;
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API void* qe_get_obj_desc_in(int id, int* count) {
  qe_write_protoA("\fqe_get_obj_desc_in(%d,0x%x)", id, unsigned(reinterpret_cast<uintptr_t>(count)));
  int kind = 5;
  if (id >= 0 && (id & 0x7fff0000)) {
    kind = (id >> 24) & 0x3f;
    id &= 0xffff;
  }
  return page_objects(kind, id, Take::all, count);
}

QE_API void* qe_get_obj_changes_in(int tree, int* count) {
  const bool marked = count && static_cast<uint32_t>(*count) == QE_MARKED_OBJECTS;
  qe_write_protoA(marked ? "\fqe_get_marked_objs_in(%d,0x%x)" : "\fqe_get_obj_changes_in(%d,0x%x)", tree,
                  unsigned(reinterpret_cast<uintptr_t>(count)));
  return page_objects(marked ? 7 : 6, tree, Take::before_end_mark, count);
}

QE_API void* qe_get_marked_objs_in(int tree, int* count) {
  int marker = int(QE_MARKED_OBJECTS);
  void* list = qe_get_obj_changes_in(tree, &marker);
  if (count) *count = marker;
  return list;
}

QE_API int qe_get_obj_typs(int pool, int16_t* types, int16_t* numbers, int n) {
  qe_flush();
  const int32_t c = (qe_sizeof_data() - 40) / 4;
  if (c <= 0) return 0;
  const int32_t second = (c + 1) / 2 + 5;
  int total = 0;
  for (int32_t start = 0; start < n; start += c) {
    const int32_t m = std::min(c, n - start);
    auto area = current_area();
    if (!area) break;
    const int32_t answer =
        send(QE_CMD_get_obj_typs, 5, pool, slot_address(*area, 5), slot_address(*area, uint32_t(second)), start, m);
    if (answer < 0 || answer == QE_FAILURE) break;
    const size_t k = size_t(std::min(answer, m));
    if (types) copy_reply(*area, 5, types + start, k * 2);
    if (numbers) copy_reply(*area, uint32_t(second), numbers + start, k * 2);
    total += int(k);
    if (answer != m) break;
  }
  return total;
}

}  // extern "C"
