// Command handlers of resources, trees and pools. Client words that name
// texts or reply buffers are pseudo addresses resolved inside the requesting
// task's own module; nothing else is ever written for a client.
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "pools.h"
#include "resources.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "tree_ops.h"

namespace qe {

size_t client_room(const Call& c, int32_t address) {
  auto* p = static_cast<char*>(c.resolve(address, 1));
  if (!p) return 0;
  ServerArea& a = server_area();
  char* end = reinterpret_cast<char*>(a.module(c.task)) + a.module_size();
  return static_cast<size_t>(end - p);
}

bool client_text(const Call& c, int32_t address, std::string* out) {
  if (!_qe_addr_check(address)) return false;
  size_t room = client_room(c, address);
  auto* p = static_cast<const char*>(c.resolve(address, room ? room : 1));
  if (!p) return false;
  const void* nul = std::memchr(p, 0, room);
  if (!nul) return false;
  out->assign(p, static_cast<const char*>(nul));
  return true;
}

bool client_wide(const Call& c, int32_t address, std::u16string* out) {
  const size_t room = client_room(c, address);
  const auto* p = static_cast<const unsigned char*>(room >= 2 ? c.resolve(address, room) : nullptr);
  if (!p) return false;
  out->clear();
  for (size_t i = 0; i + 1 < room; i += 2) {
    const char16_t unit = char16_t(p[i] | p[i + 1] << 8);
    if (!unit) return true;
    out->push_back(unit);
  }
  return false;
}

namespace {

int32_t bad_address(int line) {
  error_word = (kResourceModule << 24) | ((line & 0xffff) << 8) | kWrongAddress;
  return -1;
}

}  // namespace

namespace handlers {

int32_t rs_rename(Call& c) {
  std::string new_name, old_name;
  if (!client_text(c, c.arg[1], &new_name)) {
    error_word = 0x0F0F3B01;
    return -1;
  }
  bool by_name = _qe_addr_check(c.arg[0]);
  if (by_name && !client_text(c, c.arg[0], &old_name)) return bad_address(__LINE__);
  return rs_rename_to(c.arg[0], by_name ? old_name.c_str() : nullptr, new_name.c_str());
}

int32_t rs_change(Call& c) {
  if (!_qe_addr_check(c.arg[0])) return qe::rs_change(c.arg[0]);
  std::string name;
  if (!client_text(c, c.arg[0], &name)) return bad_address(__LINE__);
  return rs_change_name(name.c_str());
}

// A client releases only what its own task holds: another task's resource,
// or its own named with another task's index, is refused and left as it is.
int32_t rs_free(Call& c) {
  const int32_t n = c.arg[0] == -1 ? current_rsc() : c.arg[0];
  if ((c.arg[1] != -1 && c.arg[1] != c.task) || !task_holds_rsc(n, c.task)) return -1;
  return qe::rs_free(n, c.task);
}

int32_t rs_name(Call&) { return current_rsc(); }

int32_t rs_creat(Call& c) {
  std::string name;
  if (!client_text(c, c.arg[0], &name)) {
    error_word = 0x0F099401;
    return -1;
  }
  return qe::rs_creat(name.c_str(), c.arg[1], c.arg[2]);
}

int32_t get_rsc_info(Call& c) {
  if (c.arg[1] == 0) return get_rsc_info_words(c.arg[0], nullptr, false);
  int32_t words[25];
  int32_t r = get_rsc_info_words(c.arg[0], words, true);
  if (r < 0) return r;
  void* out = c.resolve(c.arg[1], sizeof words);
  if (!out) return bad_address(__LINE__);
  std::memcpy(out, words, sizeof words);
  return 0;
}

int32_t get_rsc_string(Call& c) {
  int32_t n = c.arg[0] == -1 ? current_rsc() : c.arg[0];
  const rsc_rec* r = rsc_slot(n);
  if (!r || !r->name || !r->name[0]) return -1;
  size_t len = std::strlen(r->name) + 1;
  void* out = c.resolve(c.arg[1], len);
  if (!out) return bad_address(__LINE__);
  std::memcpy(out, r->name, len);
  return r->share_count;
}

int32_t get_language(Call& c) {
  const rsc_rec* r = rsc_slot(c.arg[0]);
  return r ? r->language : server_state().language;
}

int32_t obj_state(Call& c) { return qe::obj_state(c.arg[0], c.arg[1], c.arg[2]); }

int32_t obj_synchronize(Call& c) { return qe::obj_synchronize(c.arg[0], c.arg[1], c.arg[2], c.arg[3]); }

int32_t obj_insert(Call& c) {
  std::string name;
  const char* n = nullptr;
  if (_qe_addr_check(c.arg[4])) {
    if (!client_text(c, c.arg[4], &name)) return bad_address(__LINE__);
    n = name.c_str();
  }
  return qe::obj_insert(c.arg[0], c.arg[1], c.arg[2], c.arg[3], n, c.arg[5], c.arg[6]);
}

int32_t obj_delete(Call& c) { return qe::obj_delete(c.arg[0], c.arg[1], c.arg[2]); }

int32_t obj_copy(Call& c) {
  return qe::obj_copy(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4], c.arg[5], -1);
}

int32_t pool_copy(Call& c) {
  int32_t flags = c.count > 4 ? c.arg[4] : 0;
  return qe::pool_copy(c.arg[0], c.arg[1], c.arg[2], c.arg[3], flags);
}

int32_t pool_used(Call& c) {
  int32_t n = qe::pool_used(c.arg[0], c.arg[1], nullptr, 0);
  if (n <= 0 || !_qe_addr_check(c.arg[2])) return n;
  // Only as many entries as fit the task's own area are written.
  int32_t room = static_cast<int32_t>(client_room(c, c.arg[2]) / 4);
  std::vector<int32_t> list(static_cast<size_t>(n));
  qe::pool_used(c.arg[0], c.arg[1], list.data(), n);
  int32_t k = n < room ? n : room;
  if (k > 0) std::memcpy(c.resolve(c.arg[2], static_cast<size_t>(k) * 4), list.data(), static_cast<size_t>(k) * 4);
  return n;
}

}  // namespace handlers
}  // namespace qe
