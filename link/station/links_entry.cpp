// The station's own task entry, and the other stations and clients the
// task table shows.
#include <cstring>

#include "library/core/modules.h"
#include "library/core/signals.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace qe::link {
namespace {

constexpr char16_t kStationName[] = u"QeLinkS";
constexpr size_t kNameUnits = 64;  // the task name's half of the name field

bool named(const task_entry& e, const char16_t* name) {
  size_t i = 0;
  for (; name[i]; ++i)
    if (e.name[i] != name[i]) return false;
  return e.name[i] == 0;
}

bool live(const task_entry& e) { return e.pid > 0 && e.registration_tick != 0 && platform::process_alive(e.pid); }

bool is_link_program(const task_entry& e) { return named(e, u"QeLinkS") || named(e, u"QeLinkC"); }

template <typename F>
void each_entry(F f) {
  task_entry* table = qe_get_task_table();
  const int32_t n = qe_get_max_tasks();
  for (int32_t i = 1; table && i < n; ++i) f(i, table[i]);
}

}  // namespace

LinksStation& links_station() {
  static LinksStation s;
  return s;
}

task_entry* links_own_entry() {
  static task_entry detached = [] {
    task_entry e{};
    e.version = 7406;
    return e;
  }();
  task_entry* table = qe_get_task_table();
  const int32_t own = links().own_index;
  return table && own > 0 && own < qe_get_max_tasks() ? &table[own] : &detached;
}

uint8_t* links_own_bytes() { return reinterpret_cast<uint8_t*>(links_own_entry()); }

void links_set_task_text(const char* text) {
  auto* units = reinterpret_cast<char16_t*>(links_own_bytes() + kEntryTaskText);
  size_t i = 0;
  for (; text[i] && i < kNameUnits - 1; ++i) units[i] = char16_t(uint8_t(text[i]));
  std::memset(units + i, 0, (kNameUnits - i) * 2);
}

std::string links_task_text(const task_entry& e) {
  std::string s;
  for (size_t i = kNameUnits; i < 2 * kNameUnits && e.name[i]; ++i) s += char(e.name[i]);
  return s;
}

void links_set_connection_name(const std::string& name) {
  uint8_t* at = links_own_bytes() + kEntryConnection;
  std::memset(at, 0, kEntryConnectionSize);
  std::memcpy(at, name.data(), std::min(name.size(), kEntryConnectionSize - 1));
}

std::string links_connection_name(const task_entry& e) {
  const auto* at = reinterpret_cast<const char*>(&e) + kEntryConnection;
  return std::string(at, strnlen(at, kEntryConnectionSize));
}

std::vector<const task_entry*> links_other_stations() {
  std::vector<const task_entry*> out;
  const task_entry* own = links_own_entry();
  each_entry([&](int32_t, const task_entry& e) {
    if (&e != own && named(e, kStationName) && live(e)) out.push_back(&e);
  });
  return out;
}

void links_wait_for_connecting(const std::string* name) {
  bool told = false;
  for (;;) {
    bool busy = false;
    for (const task_entry* e : links_other_stations())
      if (links_task_text(*e) == "connecting" && (!name || links_connection_name(*e) == *name)) busy = true;
    if (!busy) return;
    if (!told) links_log("wait for another station that is connecting");
    told = true;
    tsleep(10);
  }
}

long links_count_clients() {
  long n = 0;
  const int32_t own = links_station().own_pid;
  each_entry([&](int32_t, const task_entry& e) {
    if (!is_link_program(e) && e.link_owner == own && live(e)) ++n;
  });
  return n;
}

long links_count_stations() {
  long n = 0;
  each_entry([&](int32_t, const task_entry& e) {
    if (named(e, kStationName) && live(e)) ++n;
  });
  return n;
}

}  // namespace qe::link
