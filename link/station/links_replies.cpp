#include "link/station/links_replies.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/transport/transport.h"
#include "link/station/links_frames.h"
#include "link/station/links_requests.h"
#include "link/station/links_station.h"
#include "link/station/links_bulk.h"
#include "link/station/links_pump.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr int32_t kChunk = 216;
constexpr int32_t kChunkWait = int32_t(0x80000401);
constexpr long kBulkHeader = 8;
constexpr size_t kNameUnits = 64;  // the program's half of the name field
constexpr int32_t kCommTransfer = 19;  // the serial line shows a transfer

void put_word(const ReplyCaller& who, size_t at, int32_t v) {
  if (at + 4 <= who.size) std::memcpy(who.args + at, &v, 4);
}

void take_words(const ReplyCaller& who, size_t from, size_t to) {
  for (size_t at = from; at <= to; at += 4) put_word(who, at, int32_t(links_get_u32()));
}

void take_text(const ReplyCaller& who, size_t at) {
  if (at + 2 > who.size) return;
  std::vector<char16_t> text((who.size - at) / 2);
  const long n = links_get_text16(text.data(), long(text.size()));
  std::memcpy(who.args + at, text.data(), size_t(std::max(n, 1L)) * 2);
}

// Chunk data collected as it arrives, up to `limit` bytes: a count claimed
// by the reply alone never sizes the buffer.
std::vector<uint8_t> collect_chunks(long limit) {
  std::vector<uint8_t> data;
  for (;;) {
    int32_t task = 0;
    if (links_next_command(&task, kChunkWait) != kChunk) return data;
    FrameCursor& in = links().in;
    const uint32_t more = in.get_u32();
    const long n = std::max(0L, std::min(in.left(), limit - long(data.size())));
    data.insert(data.end(), in.data + in.pos, in.data + in.pos + n);
    in.pos = in.length;
    if (more == 0) return data;
  }
}

void swap_units(uint8_t* p, long bytes) {
  for (long i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
}

// Data that the argument area holds from `at` arrives there; more goes
// through the bulk module with the out word at `out` (none when negative).
// The bytes that arrived, never more than `count`.
long take_data(int32_t t, const ReplyCaller& who, long count, size_t at, long out, bool swap, bool bulk_only) {
  if (count <= 0) return 0;
  const long room = long(who.size) - long(at);
  if (!bulk_only && count <= room) {
    const long got = std::clamp(links_receive_chunks(who.args + at, count), 0L, count);
    if (swap) swap_units(who.args + at, got);
    return got;
  }
  CommLinkRecord* comm = links().comm;
  const int32_t before = comm ? comm->state : 0;
  links_set_comm_state(kCommTransfer);
  std::vector<uint8_t> data = collect_chunks(count);
  links_set_comm_state(before);
  if (swap) swap_units(data.data(), long(data.size()));
  int32_t* out_word = out >= 0 && size_t(out) + 4 <= who.size ? reinterpret_cast<int32_t*>(who.args + out) : nullptr;
  int32_t mark = 0;
  if (!links_deliver_bulk(t, data.data(), long(data.size()), out_word ? &mark : nullptr)) return 0;
  if (out_word) std::memcpy(out_word, &mark, 4);
  return long(data.size());
}

// QeLinkC puts a word 0 before the data of a read; the data follows as
// chunk frames.
void skip_data_mark(int32_t result) {
  if (result > 0 && links().in.left() >= 4) links_get_u32();
}

}  // namespace

ReplyCaller reply_caller(int32_t t) {
  ReplyCaller who;
  who.module = api_task_module(t);
  const task_entry* table = qe_get_task_table();
  if (!who.module || !table || t <= 0 || t >= qe_get_max_tasks()) return ReplyCaller{};
  who.args = reinterpret_cast<uint8_t*>(who.module) + sizeof(task_module) + qe_sizeof_event();
  who.size = size_t(std::max(0, qe_sizeof_data()));
  for (size_t i = 0; i < kNameUnits && table[t].name[i]; ++i) who.name += char(table[t].name[i]);
  return who;
}

int32_t links_caller_pid(int32_t t) {
  const task_entry* table = qe_get_task_table();
  return table && t > 0 && t < qe_get_max_tasks() ? table[t].pid : 0;
}

RequestSource request_source(int32_t t, const ReplyCaller& who, int32_t sent) {
  RequestSource s{who.args, who.size, nullptr, 0, 0};
  s.pid = links_caller_pid(t);
  if (sent == 243) links_bulk_close(t);
  if (sent != 188 && sent != 242) return s;
  if (uint8_t* view = links_bulk_module(t, 0)) {
    s.bulk = view + kBulkHeader;
    s.bulk_size = size_t(links_bulk_capacity(t, view));
    std::memset(view + 4, 0, 4);
  }
  return s;
}

void links_store_reply(int32_t sent, int32_t t, const ReplyCaller& who) {
  int32_t asked = 0;
  if (who.size >= 16) std::memcpy(&asked, who.args + 12, 4);
  const int32_t result = int32_t(links_get_u32());
  who.module->header.count = result;
  if ((sent == 241 || sent == 252 || sent == 188) && result != -1 && result != -2) links_bulk_module(t, 0);
  if (sent == kRshutdown) links_get_u32();
  if (result == -1 && sent != 247) put_word(who, 0, int32_t(links_get_u32()));
  // A started program leaves no stale error number behind.
  else if (sent == 206 || sent == 207) put_word(who, 0, 0);
  const bool swap = links().swap;
  switch (sent) {
    case 249: take_words(who, 8, 12); take_text(who, 16); break;
    case 198: take_text(who, 8); break;
    case 254: take_words(who, 8, 40); break;
    case 212: case 229: {
      take_words(who, 24, 28);
      const int32_t n = int32_t(links_get_u32());
      if (n < 1) break;
      // The units that arrived, whatever the count claimed.
      const long units = take_data(t, who, 2L * n, 44, 40, swap, false) / 2;
      who.module->header.count = int32_t(units);
      break;
    }
    case 165: {
      take_words(who, 8, 40);
      skip_data_mark(result);
      const long got = take_data(t, who, result, 0, -1, false, true);
      if (result > 0) who.module->header.count = int32_t(got);
      break;
    }
    case 248: {
      // Never more than the caller asked for, whatever the reply claims.
      skip_data_mark(result);
      const int32_t count = std::min(result, std::max(asked, 0));
      const long got = take_data(t, who, count, 20, 16, false, false);
      if (result > 0) who.module->header.count = int32_t(got);
      break;
    }
    default: break;
  }
}

}  // namespace qe::link
