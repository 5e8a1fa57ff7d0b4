#include "link/objectserver/linkc_client_memory.h"

#include <cstring>

#include "library/qe_types.h"
#include "server/core/api_area_server.h"

namespace qe::link {

char* client_at(int32_t task, int64_t pseudo, long* room) {
  ServerArea& a = server_area();
  char* m = reinterpret_cast<char*>(a.module(task));
  if (!m) return nullptr;
  const int64_t off = pseudo - QE_PSEUDO_BASE;
  const int64_t lo = m - a.base(), hi = lo + a.module_size();
  if (off < lo || off >= hi) return nullptr;
  *room = long(hi - off);
  return a.base() + off;
}

char* client_span(int32_t task, int64_t pseudo, long n) {
  long room = 0;
  char* p = client_at(task, pseudo, &room);
  return p && n >= 0 && n <= room ? p : nullptr;
}

bool client_store(int32_t task, int64_t pseudo, int32_t v) {
  char* p = client_span(task, pseudo, 4);
  if (p) std::memcpy(p, &v, 4);
  return p != nullptr;
}

char* client_area(int32_t task, long* size) {
  ServerArea& a = server_area();
  *size = a.module(task) ? a.data_size() : 0;
  return a.module(task) ? a.arguments(task) : nullptr;
}

void client_set_result(int32_t task, int32_t result) {
  if (task_module* m = server_area().module(task)) m->header.count = result;
}

bool client_text16(int32_t task, int64_t pseudo, std::u16string* out) {
  long room = 0;
  const char* p = client_at(task, pseudo, &room);
  for (long i = 0; p && i + 1 < room; i += 2) {
    char16_t u;
    std::memcpy(&u, p + i, 2);
    if (u == 0) return true;
    out->push_back(u);
  }
  return false;
}

}  // namespace qe::link
