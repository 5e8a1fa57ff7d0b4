// Modules: create, attach, detach and delete named shared memory, and the
// names they go by.
//
// The registry's view and handle words cannot hold 64-bit addresses, so each
// process numbers its views (a "cookie", stored in both words) and keeps the
// cookie -> view table here. A view belongs to the process recorded beside it.
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "library/trace/debug_channel.h"
#include "library/connection/display_name.h"
#include "library/core/modules.h"
#include "platform/process.h"
#include "platform/shm.h"
#include "library/core/registry.h"

namespace qe {
namespace {

enum class ViewKind { Creator, Attachment };

struct View {
  void* addr = nullptr;
  size_t size = 0;
  std::string mapping;
  ViewKind kind = ViewKind::Attachment;
  int refs = 1;  // used only when the registry no longer records the attachment
};

struct Views {
  std::map<int32_t, View> by_cookie;
  int32_t next_cookie = 1;
};

// Never destroyed: DeinitAppl runs from atexit.
Views& views() {
  static Views* v = new Views;
  return *v;
}

int32_t add_view(const platform::ShmView& v, const std::string& mapping, ViewKind kind) {
  Views& vs = views();
  int32_t cookie = vs.next_cookie;
  vs.next_cookie = vs.next_cookie == INT32_MAX ? 1 : vs.next_cookie + 1;
  vs.by_cookie[cookie] = View{v.addr, v.size, mapping, kind, 1};
  return cookie;
}

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string mapping_of(const qe_module_record& rec) { return field(rec.mapping, sizeof rec.mapping); }

// This process's view for a registry word, checked against the record's mapping
// so that a word left by an ended process with the same id is not taken for ours.
View* own_view(int32_t cookie, const std::string& mapping) {
  auto it = views().by_cookie.find(cookie);
  if (it == views().by_cookie.end() || it->second.mapping != mapping) return nullptr;
  return &it->second;
}

void unmap_view(int32_t cookie) {
  auto& m = views().by_cookie;
  auto it = m.find(cookie);
  if (it == m.end()) return;
  if (!platform::shm_unmap(it->second.addr, it->second.size) && !clearing_process_modules())
    qe_dll_printf("UnmapViewOfFile() failed, %s\n", std::strerror(errno));
  m.erase(it);
}

int32_t own_pid() { return qe_dll_getpid(); }

int find_record(const RegistryLayout& reg, const char* name) {
  int n = record_count(reg);
  for (int i = 0; i < n; ++i)
    if (strncasecmp(reg.records[i].name, name, sizeof reg.records[i].name) == 0) return i;
  return -1;
}

// Removes attachment j; the view is unmapped when it is this process's and `unmap` is asked.
void remove_attachment(qe_module_record& rec, int j, bool unmap) {
  int n = attachment_count(rec);
  if (j < 0 || j >= n) return;
  if (unmap && rec.pid[j] == own_pid() && own_view(rec.view[j], mapping_of(rec)))
    unmap_view(rec.view[j]);
  for (int k = j; k + 1 < n; ++k) {
    rec.view[k] = rec.view[k + 1];
    rec.handle[k] = rec.handle[k + 1];
    rec.pid[k] = rec.pid[k + 1];
    rec.refs[k] = rec.refs[k + 1];
  }
  rec.view[n - 1] = rec.handle[n - 1] = rec.pid[n - 1] = rec.refs[n - 1] = 0;
  rec.attachments = n - 1;
}

void remove_record(RegistryLayout& reg, int i) {
  int n = record_count(reg);
  if (i < 0 || i >= n) return;
  for (int k = i; k + 1 < n; ++k) reg.records[k] = reg.records[k + 1];
  std::memset(&reg.records[n - 1], 0, sizeof reg.records[n - 1]);
  reg.count = n - 1;
}

// A module lives while its creator or one of its attached processes does (the
// shared object outlives them all, unlike the memory it stands for).
bool record_live(const qe_module_record& rec) {
  if (platform::shm_live(mapping_of(rec))) return true;
  int n = attachment_count(rec);
  for (int j = 0; j < n; ++j)
    if (platform::process_alive(rec.pid[j])) return true;
  return false;
}

// Forgets a module that nobody holds any more, and its shared object.
void drop_dead_record(RegistryLayout& reg, int i) {
  std::string mapping = mapping_of(reg.records[i]);
  platform::shm_unlink(mapping);
  remove_record(reg, i);
}

bool is_plain(long flags) { return flags == -1 || (flags & QE_MODULE_PLAIN_NAME) != 0; }

// Full name on the current display, or on none; false when it is too long.
bool full_name(const char* name, bool plain, char out[QE_MODULE_NAME_MAX + 1]) {
  if (!plain) return qe_make_modul_name(name, out, nullptr) == 0;
  if (!name || std::strlen(name) > QE_MODULE_NAME_MAX) return false;
  std::strcpy(out, name);
  return true;
}

bool valid_registered_name(const char* name) {
  return name && *name && strnlen(name, 128) < 128;
}

}  // namespace

platform::ProcessIdentity module_creator(const void* address) {
  for (auto& [cookie, v] : views().by_cookie)
    if (v.addr == address) return platform::shm_creator(platform::ShmView{v.addr, v.size});
  return {};
}

size_t registered_module_size(const char* full_name) {
  if (!full_name) return 0;
  RegistryLock reg;
  if (!reg) return 0;
  int i = find_record(*reg, full_name);
  return i >= 0 && reg->records[i].size > 0 ? static_cast<size_t>(reg->records[i].size) : 0;
}

std::optional<ModuleFacts> module_facts(const char* full_name, int32_t pid) {
  if (!full_name) return std::nullopt;
  RegistryLock reg;
  if (!reg) return std::nullopt;
  int i = find_record(*reg, full_name);
  if (i < 0) return std::nullopt;
  const qe_module_record& rec = reg->records[i];
  ModuleFacts facts{rec.size, rec.creator_pid, false};
  for (int j = 0; j < attachment_count(rec); ++j) facts.attached = facts.attached || rec.pid[j] == pid;
  return facts;
}

size_t display_module_size(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1] = {};
  if (!name || qe_make_modul_name(name, full, nullptr) != 0) return 0;
  return registered_module_size(full);
}

int collect_dead_objects() {
  int removed = 0;
  {
    RegistryLock reg;
    if (reg) {
      for (int i = record_count(*reg) - 1; i >= 0; --i) {
        if (record_live(reg->records[i])) continue;
        drop_dead_record(*reg, i);
        ++removed;
      }
    }
  }
  return removed + platform::collect_leftovers();
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_make_modul_name(const char* name, char* out, char* display_out) {
  if (!out) return 0;
  out[0] = 0;
  if (display_out) display_out[0] = 0;
  if (!name) return -1;
  const std::string& display = display_name();
  bool suffix = !display.empty() && std::strcmp(name, "QeDisplays") != 0 &&
                std::strcmp(name, "QeHosts") != 0 && std::strncmp(name, "QeComm", 6) != 0;
  std::string full = name;
  if (suffix) full += "." + display;
  if (full == "qeapi.home") full = "qeapi";
  if (full.size() > QE_MODULE_NAME_MAX) return -1;
  for (char& c : full)
    if (std::strchr(":/\\-*+><#", c) && c != 0) c = '_';
  std::memcpy(out, full.c_str(), full.size() + 1);
  if (suffix && display_out) std::memcpy(display_out, display.c_str(), display.size() + 1);
  return 0;
}

QE_API void* _mkdata_module(const char* name, long size) {
  if (!valid_registered_name(name) || size <= 0 || size > INT32_MAX) return QE_MODULE_FAILED;
  RegistryLock reg;
  if (!reg) return QE_MODULE_FAILED;
  int i = find_record(*reg, name);
  if (i >= 0) {
    if (record_live(reg->records[i])) return QE_MODULE_FAILED;
    drop_dead_record(*reg, i);
  }
  int n = record_count(*reg);
  if (n >= QE_MAX_MODULES) return QE_MODULE_FAILED;

  // An object of that name that the registry does not know (and whose creator
  // lives) stays untouched: the module takes a name of its own.
  std::string mapping = name;
  platform::ShmView v;
  platform::ShmResult r = platform::shm_create(mapping, shared_object_size(static_cast<size_t>(size)), &v);
  for (int k = 0; r == platform::ShmResult::Exists && k < 100; ++k) {
    mapping = "Sarvint9" + std::to_string(own_pid()) + std::to_string(k);
    r = platform::shm_create(mapping, shared_object_size(static_cast<size_t>(size)), &v);
  }
  if (r != platform::ShmResult::Ok) return QE_MODULE_FAILED;

  qe_module_record& rec = reg->records[n];
  std::memset(&rec, 0, sizeof rec);
  std::strncpy(rec.name, name, sizeof rec.name - 1);
  std::strncpy(rec.mapping, mapping.c_str(), sizeof rec.mapping - 1);
  int32_t cookie = add_view(v, mapping, ViewKind::Creator);
  rec.creator_view = rec.creator_handle = cookie;
  rec.creator_pid = own_pid();
  rec.size = static_cast<int32_t>(size);
  rec.attachments = 0;
  reg->count = n + 1;
  return v.addr;
}

QE_API void* modlink(const char* name, int reserved, intptr_t* handle) {
  if (!name) return QE_MODULE_FAILED;
  RegistryLock reg;
  if (!reg) return QE_MODULE_FAILED;
  int i = find_record(*reg, name);
  if (i < 0) return QE_MODULE_FAILED;
  qe_module_record& rec = reg->records[i];
  std::string mapping = mapping_of(rec);
  int32_t own = own_pid();
  for (int j = 0; j < attachment_count(rec); ++j) {
    if (rec.pid[j] != own) continue;
    View* v = own_view(rec.view[j], mapping);
    if (!v) {  // left by an ended process with our id
      remove_attachment(rec, j--, false);
      continue;
    }
    rec.refs[j] += 1;
    if (handle) *handle = rec.handle[j];
    return v->addr;
  }
  if (!record_live(rec)) {
    drop_dead_record(*reg, i);
    return QE_MODULE_FAILED;
  }
  int n = attachment_count(rec);
  if (n >= QE_MAX_ATTACHMENTS || rec.size <= 0) return QE_MODULE_FAILED;
  platform::ShmView v;
  if (platform::shm_open(mapping, shared_object_size(static_cast<size_t>(rec.size)), &v) != platform::ShmResult::Ok)
    return nullptr;
  int32_t cookie = add_view(v, mapping, ViewKind::Attachment);
  rec.view[n] = rec.handle[n] = cookie;
  rec.pid[n] = own;
  rec.refs[n] = 1;
  rec.attachments = n + 1;
  if (handle) *handle = cookie;
  return v.addr;
}

QE_API int munlink(void* address, intptr_t handle) {
  if (!address) return -1;
  int32_t cookie = 0;
  View* view = nullptr;
  for (auto& [c, v] : views().by_cookie) {
    if (v.addr == address && v.kind == ViewKind::Attachment && c == handle) {
      cookie = c;
      view = &v;
      break;
    }
  }
  if (!view) return -1;
  {
    RegistryLock reg;
    if (reg) {
      int32_t own = own_pid();
      for (int i = 0; i < record_count(*reg); ++i) {
        qe_module_record& rec = reg->records[i];
        if (mapping_of(rec) != view->mapping) continue;
        for (int j = 0; j < attachment_count(rec); ++j) {
          if (rec.pid[j] != own || rec.view[j] != cookie || rec.handle[j] != handle) continue;
          if (--rec.refs[j] <= 0) remove_attachment(rec, j, true);
          return 0;
        }
      }
    }
  }
  // The module was deleted meanwhile: the view is still ours to release.
  if (--view->refs <= 0) unmap_view(cookie);
  return 0;
}

QE_API int munload(const char* name) {
  if (!name) return -1;
  RegistryLock reg;
  if (!reg) return -1;
  int i = find_record(*reg, name);
  if (i < 0) return -1;
  qe_module_record& rec = reg->records[i];
  std::string mapping = mapping_of(rec);
  int32_t own = own_pid();
  // The server keeps its views of the API area while it deletes the module.
  if (strcasecmp(rec.name, "qeapi") != 0) {
    for (int j = 0; j < attachment_count(rec); ++j)
      if (rec.pid[j] == own && own_view(rec.view[j], mapping)) unmap_view(rec.view[j]);
  }
  rec.attachments = 0;
  if (rec.creator_pid == own && own_view(rec.creator_view, mapping)) unmap_view(rec.creator_view);
  platform::shm_unlink(mapping);
  remove_record(*reg, i);
  return 0;
}

QE_API void* qe_create_shared_memory(const char* name, long size, long flags) {
  char full[QE_MODULE_NAME_MAX + 1];
  if (!name || !*name || !full_name(name, is_plain(flags), full)) return nullptr;
  if (flags == -1 || !(flags & QE_MODULE_KEEP_LIVE)) munload(full);
  if (_mkdata_module(full, size) == QE_MODULE_FAILED) return nullptr;
  void* view = modlink(full, 0, nullptr);
  return view == QE_MODULE_FAILED ? nullptr : view;
}

QE_API int qe_free_shared_memory(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1];
  if (!name || !full_name(name, false, full)) return -1;
  return munload(full);
}

QE_API void* qe_shared_memory_open(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1];
  if (!name || !*name || !full_name(name, false, full)) return nullptr;
  void* view = modlink(full, 0, nullptr);
  return view == QE_MODULE_FAILED ? nullptr : view;
}

QE_API int qe_shared_memory_close(const char* name) {
  if (!name) {
    qe_dll_clear_process_moduls(own_pid(), 1);
    return 0;
  }
  char full[QE_MODULE_NAME_MAX + 1];
  if (!full_name(name, false, full)) return 0;
  RegistryLock reg;
  if (!reg) return 0;
  int i = find_record(*reg, full);
  if (i < 0) return 0;
  qe_module_record& rec = reg->records[i];
  int32_t own = own_pid();
  for (int j = 0; j < attachment_count(rec); ++j) {
    if (rec.pid[j] != own) continue;
    if (--rec.refs[j] > 0) return 1;
    remove_attachment(rec, j, true);
    return attachment_count(rec);
  }
  return 0;
}

QE_API int qe_dll_clear_process_moduls(int32_t pid, int unmap) {
  RegistryLock reg;
  if (!reg) return 0;
  set_clearing_process_modules(true);
  int removed = 0;
  for (int i = 0; i < record_count(*reg); ++i) {
    qe_module_record& rec = reg->records[i];
    for (int j = attachment_count(rec) - 1; j >= 0; --j) {
      if (rec.pid[j] != pid) continue;
      remove_attachment(rec, j, unmap == 1);
      ++removed;
    }
  }
  set_clearing_process_modules(false);
  return removed;
}

QE_API qe_module_record* qe_get_modul_dir(int32_t* count) {
  RegistryLock reg;
  if (!reg) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = record_count(*reg);
  return reg->records;
}

QE_API int qe_dll_cmpnam(const char* name, const char* pattern, int length, int ignore_case) {
  if (!name || !pattern || length < 1 || static_cast<size_t>(length) > std::strlen(pattern)) return -1;
  auto fold = [ignore_case](unsigned char c) {
    return ignore_case ? static_cast<unsigned char>(std::tolower(c)) : c;
  };
  // Literal runs are limited to 499 characters.
  for (int i = 0, run = 0; i < length; ++i) {
    run = (pattern[i] == '*' || pattern[i] == '?') ? 0 : run + 1;
    if (run > 499) return -1;
  }
  // Greedy match with one back-tracking point: the last '*'.
  const char* n = name;
  int p = 0;
  const char* star_n = nullptr;
  int star_p = -1;
  while (*n) {
    if (p < length && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < length && (pattern[p] == '?' || fold(pattern[p]) == fold(*n))) {
      ++p;
      ++n;
    } else if (star_p >= 0) {
      p = star_p + 1;
      n = ++star_n;
    } else {
      return -1;
    }
  }
  while (p < length && pattern[p] == '*') ++p;
  return p == length ? 0 : -1;
}

}  // extern "C"
