// Names of objects, trees and pool entries, and the test for unused names.
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/transport/api_area.h"

namespace qe::objects {

std::vector<std::string> page_lines(int kind, int tree, int object, int width);

namespace {

// Slot of the name in a uniqueness request, and the room its request takes.
constexpr uint32_t kUniqueNameSlot = 50;
constexpr size_t kNameMax = 255;
constexpr size_t kUniqueRequestBytes = 4 * kUniqueNameSlot + kNameMax + 1;
constexpr size_t kNameReplyBytes = 300;
constexpr size_t kRscInfoBytes = 100;

// Tree or object names as an 8-bit text list; their number.
int name_list(int source, int count_word, int total_word, bool quiet, int32_t* count1, int32_t* count2,
              char*** names) {
  int32_t info[kRscInfoBytes / 4] = {};
  qe_get_rsc_info(-1, info);
  qe_flush();
  if (count1) *count1 = info[count_word];
  if (count2) *count2 = info[total_word];
  int n = 0;
  // Quiet: a resource without trees is no error worth a dialog here.
  const int previous = quiet ? qe_error_action(1, nullptr) : 0;
  auto** list = reinterpret_cast<char**>(__qe_get_textlist(source, -1, &n, 1));
  if (quiet) restore_error_action(previous);
  if (names) *names = list;
  else qe_free_list(list, n);
  return n;
}

}  // namespace
}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_get_name(int tree, int object, char* buffer) {
  if (buffer) buffer[0] = 0;
  qe_queue_alloc(int32_t(kNameReplyBytes));
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_name, 3, tree, object, slot_address(*area, 3));
  if (failed(answer)) return -1;
  const size_t from = 12;
  if (buffer && from < area->bytes.size()) {
    const auto* p = reinterpret_cast<const char*>(area->bytes.data() + from);
    const size_t n = strnlen(p, area->bytes.size() - from);
    std::memcpy(buffer, p, n);
    buffer[n] = 0;
  }
  return answer;
}

QE_API int qe_check_unique_name(int kind, int excluded, const char* name, int resource) {
  if (!name) return -1;
  qe_queue_alloc(int32_t(kUniqueRequestBytes));
  auto area = current_area();
  if (!area) return -1;
  const size_t from = 4 * kUniqueNameSlot;
  if (from + kNameMax + 1 > area->bytes.size()) return -1;
  const size_t n = strnlen(name, kNameMax);
  std::memcpy(area->bytes.data() + from, name, n);
  area->bytes[from + n] = 0;
  return send(QE_CMD_check_unique_name, 5, kind, excluded, slot_address(*area, kUniqueNameSlot), resource,
              qe_get_task_table_id());
}

QE_API int qe_get_obj_defs(int32_t* count1, int32_t* count2, char*** names) {
  return name_list(-1001, 1, 11, false, count1, count2, names);
}

QE_API int qe_get_tree_defs(int32_t* count1, int32_t* count2, char*** names) {
  return name_list(-1000, 2, 12, true, count1, count2, names);
}

}  // extern "C"
