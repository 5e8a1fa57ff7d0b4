// What the library answers about tasks and displays without the server: the
// task table of "qeapi" and the machine's display list "QeDisplays".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/objects/object_request.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe::objects {
namespace {

constexpr size_t kNameUnits = sizeof(task_entry::name) / sizeof(qe_wchar);
constexpr int32_t kPidMask = 0xffffff;

std::u16string entry_name(const task_entry& e) {
  const size_t n = std::find(e.name, e.name + kNameUnits, 0) - e.name;
  return std::u16string(e.name, e.name + n);
}

bool same_pid(int32_t stored, int32_t pid) { return ((stored ^ pid) & kPidMask) == 0; }

bool alive(int32_t pid) { return qe_kill(pid & kPidMask, QE_SIG_ALIVE) != -1; }

// A remote task's id names a "QeLinkS" entry by bits 24..30.
int remote_task(int32_t pid) {
  if (qe_set_remote_mode(-1)) return send(QE_CMD_is_task, 1, pid & kPidMask);
  task_entry* table = qe_get_task_table();
  const int32_t i = (pid >> 24) & 0x7f;
  if (!table || i >= qe_get_max_tasks()) return -1;
  return entry_name(table[i]) == u"QeLinkS" ? i : -1;
}

int count_tasks(const char* program) {
  task_entry* table = qe_get_task_table();
  const int32_t tasks = qe_get_max_tasks();
  const int32_t own = qe_get_task_table_id();
  if (!table || tasks < 2 || own < 0 || own >= tasks) return 0;
  qe_wchar* wide = alloc_wcs_from_ansi(program);
  const std::u16string name = wide ? wide : u"";
  qe_free(wide);
  int n = 0;
  for (int32_t i = 1; i < tasks; ++i) {
    const task_entry& e = table[i];
    if (i == own || e.pid == -1 || e.pid == 0 || entry_name(e) != name) continue;
    if (qe_is_task(e.pid) != -1 && e.link_owner == table[own].link_owner) ++n;
  }
  return n;
}

template <typename C>
const C* last_part(const C* path) {
  const C* part = path;
  for (const C* p = path; *p; ++p)
    if (*p == C('/')) part = p + 1;
  return part;
}

template <typename C>
void forward_slashes(C* path) {
  for (C* p = path; *p; ++p)
    if (*p == C('\\')) *p = C('/');
}

// The display list's records, as far as the module and the mode give them.
std::vector<display_entry> listed_displays(const display_list& list, int mode) {
  const int32_t n = std::clamp(list.count, 0, QE_DISPLAY_LIST_ENTRIES);
  std::vector<display_entry> out;
  for (int32_t i = 0; i < n; ++i)
    if (mode != QE_GET_ACTIVE_DISPLAYS || list.entry[i].pid != 0) out.push_back(list.entry[i]);
  return out;
}

// Without the list: the own display and its server, when connected.
std::vector<display_entry> own_display(const char* display) {
  task_entry* table = qe_get_task_table();
  if (!table) return {};
  display_entry e{};
  std::snprintf(e.display, sizeof e.display, "%s", display);
  char* server = alloc_ansi_from_unicode(entry_name(table[0]).c_str());
  std::snprintf(e.server, sizeof e.server, "%s", server ? server : "");
  qe_free(server);
  e.pid = table[0].pid;
  return {e};
}

}  // namespace
}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_set_framegrabber(int value) {
  if (task_entry* table = qe_get_task_table()) table[0].reserved_350[1] = uint8_t(value);
  return value;
}

QE_API void qe_bell(void) {}
QE_API void quillet(void) {}

QE_API int qe_is_task(int32_t pid) {
  if (pid < 0) return remote_task(pid);
  task_entry* table = qe_get_task_table();
  const int32_t tasks = qe_get_max_tasks();
  for (int32_t i = 0; table && i < tasks; ++i)
    if (same_pid(table[i].pid, pid) && alive(table[i].pid)) return i;
  // Linux pids pass 0xffff; an unregistered one above it still counts as no task.
  if (pid > 0xffff) return -1;
  return alive(pid) ? pid : -1;
}

QE_API int qe_get_task_countA(char* path) {
  if (!path) return 0;
  forward_slashes(path);
  return count_tasks(last_part(path));
}

QE_API int qe_get_task_countW(qe_wchar* path) {
  if (!path) return 0;
  // The 8-bit form goes through a copy: in UTF-8 it can need more bytes than
  // the caller's 16-bit buffer holds.
  forward_slashes(path);
  char* narrow = alloc_ansi_from_unicode(path);
  const int n = narrow ? qe_get_task_countA(narrow) : 0;
  qe_free(narrow);
  return n;
}

QE_API int qe_get_task_nameW(int32_t pid, qe_wchar* buffer, int max) {
  if (!buffer) return 0;
  buffer[0] = 0;
  task_entry* table = qe_get_task_table();
  const int32_t tasks = qe_get_max_tasks();
  for (int32_t i = 0; table && i < tasks; ++i) {
    if (!same_pid(table[i].pid, pid)) continue;
    const std::u16string name = entry_name(table[i]);
    const size_t n = std::min(name.size(), size_t(std::max(max, 0)));
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return int(n);
  }
  return 0;
}

QE_API int qe_get_task_nameA(int32_t pid, char* buffer, int max) {
  if (!buffer) return 0;
  buffer[0] = 0;
  std::vector<qe_wchar> wide(size_t(std::max(max, 0)) + 1);
  const int n = qe_get_task_nameW(pid, wide.data(), max);
  if (n <= 0) return n;
  // The caller's max + 1 bytes bound the 8-bit text, which in UTF-8 can be
  // longer than its characters.
  char* narrow = alloc_ansi_from_unicode(wide.data());
  size_t bytes = narrow ? strnlen(narrow, size_t(max)) : 0;
  if (qe_set_utf8(-1) == 1)
    while (bytes > 0 && (uint8_t(narrow[bytes]) & 0xC0) == 0x80) --bytes;
  if (narrow) std::memcpy(buffer, narrow, bytes);
  buffer[bytes] = 0;
  qe_free(narrow);
  return n;
}

QE_API display_entry* qe_get_display_list(int* count, int mode) {
  if (count) *count = 0;
  char display[64] = "";
  qe_get_displayname(display, sizeof display - 1);
  // The list is one for the machine: its name carries no display.
  qe_set_displayname(nullptr);
  std::vector<display_entry> found;
  auto* list = static_cast<const display_list*>(qe_shared_memory_open("QeDisplays"));
  if (list) {
    found = listed_displays(*list, mode);
    qe_shared_memory_close("QeDisplays");
  }
  qe_set_displayname(display[0] ? display : nullptr);
  if (!list) found = own_display(display);
  if (found.empty()) return nullptr;
  auto* out = static_cast<display_entry*>(qe_alloc(long(found.size() * sizeof(display_entry))));
  if (!out) return nullptr;
  std::copy(found.begin(), found.end(), out);
  if (count) *count = int(found.size());
  return out;
}

}  // extern "C"
