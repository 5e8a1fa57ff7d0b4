#include "link/objectserver/linkc_client_bulk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "library/core/heap.h"
#include "library/transport/bulk.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/objects/task_registration.h"

namespace qe::link {

namespace {

// The length of the text at p, terminator included, within n bytes.
long text_bytes(const uint8_t* p, long n, bool wide) {
  const long step = wide ? 2 : 1;
  for (long i = 0; i + step <= n; i += step)
    if (p[i] == 0 && (!wide || p[i + 1] == 0)) return i + step;
  return -1;
}

// Elements as the client library packs them (text padded to 4 bytes) go
// without padding; a texted kind whose word is no address gets an empty text,
// as the station reads one for every non-zero word.
void append_elements(const uint8_t* chunk, int32_t items, long bytes) {
  long at = 0;
  for (int32_t i = 0; i < items && at + 12 <= bytes; ++i) {
    const uint8_t* e = chunk + at;
    linkc_put(e, 12);
    at += 12;
    int32_t word;
    std::memcpy(&word, e + 4, 4);
    const int kind = e[0] & 0x3f;
    if (word == 0 || (kind != 6 && kind != 10 && kind != 29 && kind != 37)) continue;
    const bool wide = kind == 6 || kind == 29;
    const long n = _qe_addr_check(word) ? text_bytes(chunk + at, bytes - at, wide) : -1;
    if (n < 0) {
      const uint8_t empty[2] = {0, 0};
      linkc_put(empty, wide ? 2 : 1);
      continue;
    }
    linkc_put(chunk + at, n);
    at = (at + n + 3) / 4 * 4;
  }
}

}  // namespace

void append_bulk_chunk(int32_t command, BulkData kind, const uint8_t* chunk, int32_t items, long bytes,
                       bool more, int32_t task) {
  items = std::max(items, 0);
  const long count = kind == BulkData::kIdentifiers ? 4L * items : items;
  link_put_u32(uint32_t(command));
  link_put_u32(uint32_t(count));
  link_put_u32(more ? 1 : 0);
  switch (kind) {
    case BulkData::kElements: append_elements(chunk, items, bytes); break;
    case BulkData::kIdentifiers:
      for (int32_t i = 0; i < items && 4L * (i + 1) <= bytes; ++i) {
        int32_t id;
        std::memcpy(&id, chunk + 4 * i, 4);
        link_put_u32(uint32_t(rs_map_event_id(id, task)));
      }
      break;
    case BulkData::kText: {
      std::vector<char16_t> t(size_t(std::min<long>(items, bytes / 2)));
      std::memcpy(t.data(), chunk, t.size() * 2);
      link_translate_references(t.data(), long(t.size()), task);
      linkc_put(t.data(), long(t.size()) * 2);
      break;
    }
    case BulkData::kRaw: linkc_put(chunk, std::min<long>(items, bytes)); break;
  }
}

namespace {

// Runs the chunk handshake of one part for the task, as the server's
// request loop would for its own current request.
bool take_part(int32_t task, bool first_part, const std::function<bool(const uint8_t*, int32_t, long, bool)>& take) {
  ServerArea& a = server_area();
  if (!a.module(task)) return false;
  Call& call = current_call();
  const Call saved = call;
  call = Call();
  call.task = task;
  call.args = a.arguments(task);
  call.room = size_t(a.data_size());
  const auto* control = reinterpret_cast<const int32_t*>(call.args + 4 * kChunkControlSlot);
  const bool ok = receive_chunked_phase(first_part, [&](const uint8_t* chunk, int32_t items, size_t room) {
    return take(chunk, items, long(room), __atomic_load_n(&control[1], __ATOMIC_ACQUIRE) == 1);
  });
  call = saved;
  return ok;
}

}  // namespace

bool forward_client_bulk(int32_t command, int32_t task, BulkData kind, bool first_part) {
  LinkcLink& l = linkc();
  const long data_size = server_area().data_size();
  return take_part(task, first_part, [&](const uint8_t* chunk, int32_t items, long room, bool more) {
    append_bulk_chunk(command, kind, chunk, items, room, more, task);
    if (long(l.send.size()) - kLinkcSendHead - l.write_pos <= data_size) linkc_send_frame();
    return !l.ending;
  });
}

bool collect_client_bulk(int32_t task, bool texts, bool first_part, std::vector<uint8_t>* out) {
  return take_part(task, first_part, [&](const uint8_t* chunk, int32_t items, long room, bool) {
    long n = texts ? text_bytes(chunk, room, true) - 2 : 4L * std::max(items, 0);
    n = std::clamp(n, 0L, room);
    out->insert(out->end(), chunk, chunk + n);
    return true;
  });
}

bool finish_client_bulk() {
  linkc_send_frame();
  return linkc_forward_state().no_ack || linkc_read_ack(kReasonClientBulkAck);
}

}  // namespace qe::link
