// The link's clients and their bulk modules "QeLink_<pid>": a 32-bit
// capacity, a 32-bit flag (1 while delivered data waits) and the data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/transport/api_area.h"
#include "link/station/links_requests.h"
#include "link/station/links_replies.h"

namespace qe::link {
namespace {

constexpr long kBulkMinimum = 131072;
constexpr long kBulkHeader = 8;

std::vector<std::pair<int32_t, int>>& clients() {
  static std::vector<std::pair<int32_t, int>> list;
  return list;
}

std::map<int32_t, uint8_t*>& views() {
  static std::map<int32_t, uint8_t*> v;
  return v;
}

std::string bulk_name(int32_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "QeLink_%ld", long(links_caller_pid(t)));
  return name;
}

bool has_entry(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  for (int32_t i = 1, n = qe_get_max_tasks(); table && i < n; ++i)
    if (table[i].pid == pid && table[i].registration_tick != 0) return true;
  return false;
}

// The registry's size of the module; the capacity word is the client's to
// write and is never trusted beyond it.
long mapped_size(const std::string& name) {
  char full[100];
  if (qe_make_modul_name(name.c_str(), full, nullptr) != 0) return 0;
  int32_t count = 0;
  const qe_module_record* dir = qe_get_modul_dir(&count);
  for (int32_t i = 0; dir && i < count; ++i)
    if (std::strcmp(dir[i].name, full) == 0) return dir[i].size;
  return 0;
}

long capacity_of(const std::string& name, const uint8_t* view) {
  int32_t word = 0;
  std::memcpy(&word, view, 4);
  return std::max(0L, std::min(long(word), mapped_size(name) - kBulkHeader));
}

}  // namespace

void links_client_add(int32_t pid) {
  for (auto& [p, uses] : clients())
    if (p == pid) {
      ++uses;
      return;
    }
  clients().emplace_back(pid, 1);
}

void links_client_remove(int32_t pid) {
  auto& list = clients();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == pid) {
      if (--it->second <= 0) list.erase(it);
      return;
    }
}

long links_clients_check() {
  auto& list = clients();
  std::erase_if(list, [](const auto& c) { return !has_entry(c.first); });
  return long(list.size());
}

uint8_t* links_bulk_module(int32_t t, long size) {
  const std::string name = bulk_name(t);
  uint8_t*& view = views()[t];
  if (!view) view = static_cast<uint8_t*>(qe_shared_memory_open(name.c_str()));
  if (view && capacity_of(name, view) >= size) return view;
  if (view) qe_shared_memory_close(name.c_str());
  const long capacity = std::max(size, kBulkMinimum);
  view = static_cast<uint8_t*>(qe_create_shared_memory(name.c_str(), capacity + kBulkHeader, 0));
  if (!view) {
    views().erase(t);
    return nullptr;
  }
  const int32_t words[2] = {int32_t(capacity), 0};
  std::memcpy(view, words, sizeof words);
  return view;
}

long links_bulk_capacity(int32_t t, uint8_t* view) { return capacity_of(bulk_name(t), view); }

void links_bulk_close(int32_t t) {
  auto it = views().find(t);
  if (it == views().end()) return;
  qe_shared_memory_close(bulk_name(t).c_str());
  views().erase(it);
}

void links_bulk_delete(int32_t t) {
  links_bulk_close(t);
  qe_free_shared_memory(bulk_name(t).c_str());
}

bool links_deliver_bulk(int32_t t, const void* data, long size, int32_t* out_word) {
  uint8_t* view = links_bulk_module(t, size);
  if (!view) return false;
  if (size > 0) std::memcpy(view + kBulkHeader, data, size_t(size));
  const int32_t flag = 1;
  std::memcpy(view + 4, &flag, 4);
  links_bulk_close(t);
  if (out_word) *out_word = 2;
  if (const int32_t pid = links_caller_pid(t); pid > 0) qe_kill(pid, QE_SIG_WAKE);
  return true;
}

}  // namespace qe::link
