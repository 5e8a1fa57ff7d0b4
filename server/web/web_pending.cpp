#include "web_pending.h"

#include <cstdio>
#include <string>

#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/server.h"
#include "web_clients.h"
#include "web_state.h"

namespace qe {
namespace {

constexpr size_t kThrottleCount = 20;
constexpr uint32_t kThrottleAgeMs = 500;
constexpr uint32_t kLongWaitAgeMs = 1000;
constexpr uint32_t kGiveUpAgeMs = 1500;

void free_if_empty() {
  std::vector<pending_command>& t = pending_commands();
  if (t.empty()) std::vector<pending_command>().swap(t);
}

}  // namespace

std::vector<pending_command>& pending_commands() {
  static std::vector<pending_command> table;
  return table;
}

pending_command& httpd_pending_slot(int32_t number) {
  std::vector<pending_command>& t = pending_commands();
  if (t.capacity() < kPendingTable) t.reserve(kPendingTable);
  if (t.size() >= kPendingInUse) t.pop_back();
  t.push_back({number, qe_get_ticks(), 0});
  return t.back();
}

uint64_t client_slot_bit(int fd) {
  const std::vector<WebClient>& c = web_clients();
  for (size_t i = 0; i < c.size() && i < 64; ++i)
    if (c[i].fd == fd) return uint64_t(1) << i;
  return 0;
}

void httpd_ack_command(int32_t number, int fd) {
  std::vector<pending_command>& t = pending_commands();
  const uint32_t now = qe_get_ticks();
  const uint64_t bit = fd ? client_slot_bit(fd) : ~uint64_t(0);
  size_t kept = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    pending_command r = t[i];
    bool drop;
    if (r.number == number) {
      r.owing &= ~bit;
      drop = r.owing == 0;
    } else {
      drop = ticks_since(now, r.sent) > kPendingExpireMs;
    }
    if (!drop) t[kept++] = r;
  }
  t.resize(kept);
  free_if_empty();
}

void httpd_throttle(int flag) {
  std::vector<pending_command>& t = pending_commands();
  const std::vector<WebClient>& clients = web_clients();
  if (flag || t.empty() || clients.empty() || !clients.front().ready) return;
  const uint32_t age = ticks_since(qe_get_ticks(), t.front().sent);
  if (t.size() <= kThrottleCount || age <= kThrottleAgeMs) return;
  const long count = long(t.size());
  if (server_state().draw_proto) qe_dll_printf("WAIT: time=%ld, commands=%ld\n", long(age), count);
  char line[96];
  std::snprintf(line, sizeof line, "WAIT: Browser to slow, delay=%d, cmd=%d", int(age), int(count));
  write_server_proto(0, line);
  tsleep(age <= kLongWaitAgeMs ? 6 : 12);
  // Nothing is read while sleeping: the browser is given up on for the oldest.
  if (!t.empty() && (t.size() > kThrottleCount || ticks_since(qe_get_ticks(), t.front().sent) > kGiveUpAgeMs))
    httpd_ack_command(t.front().number, 0);
}

void discard_pending_commands() {
  pending_commands().clear();
  free_if_empty();
}

}  // namespace qe
