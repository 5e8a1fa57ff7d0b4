#include "link/objectserver/linkc_answers.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/frames/command_layouts.h"
#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_bulk.h"
#include "library/core/modules.h"
#include "server/core/api_area_server.h"

namespace qe::link {

namespace {

struct Answer {
  int32_t task;
  const intptr_t* s;
  int32_t result;
};

bool applies(AnswerWhen w, int32_t result) {
  switch (w) {
    case AnswerWhen::kAlways: return true;
    case AnswerWhen::kFailed: return result == -1;
    case AnswerWhen::kNotFailed: return result != -1;
    case AnswerWhen::kPositive: return result > 0;
    case AnswerWhen::kZero: return result == 0;
  }
  return false;
}

void swap_units(uint8_t* p, long n, int unit) {
  if (!linkc().swap || unit < 2) return;
  for (long i = 0; i + unit <= n; i += unit) std::reverse(p + i, p + i + unit);
}

// n bytes of the frame into the client's memory at `address`, at most `room`;
// a block the frame does not hold whole is not copied.
void bytes_into(char* out, long room, long n, int unit) {
  FrameCursor& in = linkc().in;
  if (n <= 0 || in.left() < n) return;
  std::vector<uint8_t> block(static_cast<size_t>(n));
  in.get_bytes(block.data(), n);
  swap_units(block.data(), n, unit);
  if (out) std::memcpy(out, block.data(), size_t(std::min(n, room)));
}

void text16_into(char* out, long room) {
  std::vector<char16_t> t(static_cast<size_t>(linkc().in.left() / 2 + 1));
  const long units = link_get_text16(t.data(), long(t.size()));
  if (!out || room < 2) return;
  const long fit = std::min(units, room / 2);
  std::memcpy(out, t.data(), size_t(fit) * 2);
  if (fit < units) std::memset(out + 2 * (fit - 1), 0, 2);  // cut, still terminated
}

void text8_into(char* out, long room) {
  std::vector<char> t(static_cast<size_t>(linkc().in.left() + 1));
  const long n = link_get_text8(t.data(), long(t.size()));
  if (!out || room < 1) return;
  const long fit = std::min(n, room - 1);
  std::memcpy(out, t.data(), size_t(fit));
  out[fit] = 0;
}

char* slot_memory(const Answer& a, int k, long* room) {
  *room = 0;
  return client_at(a.task, a.s[k], room);
}

void read_field(const Answer& a, const AnswerField& f) {
  long room = 0;
  switch (f.kind) {
    case AnswerPlace::kToSlot: client_store(a.task, a.s[f.slot], int32_t(link_get_u32())); return;
    case AnswerPlace::kByteToSlot: client_store(a.task, a.s[f.slot], linkc().in.get_u8()); return;
    case AnswerPlace::kText16To: {
      char* out = slot_memory(a, f.slot, &room);
      text16_into(out, room);
      return;
    }
    case AnswerPlace::kText8To: {
      char* out = slot_memory(a, f.slot, &room);
      text8_into(out, room);
      return;
    }
    case AnswerPlace::kBytesTo: {
      char* out = slot_memory(a, f.slot, &room);
      bytes_into(out, room, f.n, f.unit);
      return;
    }
    case AnswerPlace::kText16Area: {
      long size = 0;
      char* area = client_area(a.task, &size);
      text16_into(area && size > f.n ? area + f.n : nullptr, size - f.n);
      return;
    }
    case AnswerPlace::kEnd: return;
  }
}

// Result bytes (at most `limit`) into the argument area at `at`.
void area_bytes(const Answer& a, long at, long n, long limit, int unit) {
  long size = 0;
  char* area = client_area(a.task, &size);
  const long room = std::min(limit, size - at);
  bytes_into(area && room > 0 ? area + at : nullptr, std::max(room, 0L), std::min(n, linkc().in.left()), unit);
}

// 105: by the kind in s0, into area+20; kinds 8 to 10 and the lists -976
// and -960 as the station sends them.
void read_memory_list(const Answer& a) {
  const long n = a.result;
  if (n <= 0) return;
  const int32_t kind = int32_t(a.s[0]), list = int32_t(a.s[1]);
  const long all = 1L << 30;
  switch (kind) {
    case 0: {
      static constexpr int32_t kNarrow[] = {-1000, -1001, -1008, -992, -1024, -976, -960};
      if (std::find(std::begin(kNarrow), std::end(kNarrow), list) == std::end(kNarrow)) {
        area_bytes(a, 20, 2 * n, all, 2);
        long size = 0;
        char* area = client_area(a.task, &size);
        if (area && 20 + 2 * n + 2 <= size) std::memset(area + 20 + 2 * n, 0, 2);
        return;
      }
      const long got = std::min(n, linkc().in.left());
      area_bytes(a, 20, got, all, 0);
      long size = 0;
      char* area = client_area(a.task, &size);
      if (area && 20 + got < size) area[20 + got] = 0;
      return;
    }
    case 1: case 15: area_bytes(a, 20, 4 * n, all, 4); return;
    case 3: area_bytes(a, 20, 100 * n, all, 4); return;
    case 5: case 6: case 7: area_bytes(a, 20, 80 * n, all, 0); return;
    case 8: case 11: area_bytes(a, 20, 2 * n, all, 2); return;
    case 9: case 10: area_bytes(a, 20, n, all, 0); return;
    default: return;
  }
}

void publish(const char* name, const std::vector<uint8_t>& data, long extra);

// 27: a small bitmap into the client's buffer at s3, a larger one into "BMP<pid>".
void read_bitmap(const Answer& a) {
  const long n = a.result;
  if (n <= 0 || int32_t(a.s[2]) == 7) return;
  std::vector<uint8_t> data;
  linkc_receive_growing(&data, n);
  if (n <= 1800 && a.s[2] != 0 && a.s[3] != 0) {
    if (char* out = client_span(a.task, a.s[3], long(data.size()))) std::memcpy(out, data.data(), data.size());
    return;
  }
  if (const task_entry* e = server_area().entry(a.task)) {
    char name[32];
    std::snprintf(name, sizeof name, "BMP%ld", long(e->pid));
    publish(name, data, 0);
  }
}

void read_codec(const Answer& a, LayoutCodec codec) {
  const int32_t r = a.result;
  long room = 0;
  switch (codec) {
    case LayoutCodec::kMarks: area_bytes(a, 20, r, 1L << 30, 0); return;
    case LayoutCodec::kRead: area_bytes(a, 20, r, std::max<long>(int32_t(a.s[3]), 0), 0); return;
    case LayoutCodec::kAllocColors: {
      // Never more colours than the client asked for.
      const long n = 4L * std::min<long>(std::max(r, 0), std::max<long>(int32_t(a.s[1]), 0));
      char* out = client_span(a.task, a.s[2], n);
      bytes_into(out, out ? n : 0, n, 4);
      return;
    }
    case LayoutCodec::kPixels:
    {
      if (int32_t(a.s[4]) != 0 || int32_t(a.s[3]) <= 0) return;
      char* out = slot_memory(a, 2, &room);
      bytes_into(out, std::min(room, 12L * int32_t(a.s[3])), 12L * int32_t(a.s[3]), 4);
      return;
    }
    case LayoutCodec::kTabs: {
      const uint32_t top = uint32_t(a.s[1]) >> 24;
      if (r > 0) area_bytes(a, 16, 4L * r, 1L << 30, top == 5 || top == 6 ? 0 : 4);
      return;
    }
    case LayoutCodec::kFontSize:
      if (int32_t(a.s[4]) == 0) {
        client_store(a.task, a.s[2], int32_t(link_get_u32()));
        client_store(a.task, a.s[3], int32_t(link_get_u32()));
      } else {
        area_bytes(a, 20, 48, 48, 4);
        area_bytes(a, 68, 256, 256, 0);
      }
      return;
    case LayoutCodec::kMouseInfo: {
      uint32_t v = link_get_u32();
      if (int32_t(a.s[0]) == 4096 && (v & 0xffff) != 0xffff) {
        const int32_t local = rs_map_local(int32_t(v & 0xffff));
        if (local >= 0) v = (v & 0xffff0000u) | (uint32_t(local) & 0xffff);
      }
      client_store(a.task, a.s[4], int32_t(v));
      client_store(a.task, a.s[5], int32_t(link_get_u32()));
      client_store(a.task, a.s[6], int32_t(link_get_u32()));
      return;
    }
    case LayoutCodec::kObjTypes:
      for (int k : {1, 2}) {
        char* out = slot_memory(a, k, &room);
        bytes_into(out, room, 2L * std::max(r, 0), 2);
      }
      return;
    case LayoutCodec::kMessage: {
      if (r == -1) return;
      const int32_t sender = int32_t(link_get_u32());
      if (r <= 0) return;
      client_store(a.task, a.s[4], sender);
      char* out = slot_memory(a, 1, &room);
      const long n = std::min<long>(r, linkc().in.left());
      bytes_into(out, std::min(room, std::max<long>(int32_t(a.s[3]), 0)), n, 0);
      return;
    }
    case LayoutCodec::kMemList: read_memory_list(a); return;
    case LayoutCodec::kGetBitmap: read_bitmap(a); return;
    case LayoutCodec::kRscInfo: {
      if (r == -1) return;
      uint8_t rec[100] = {};
      if (linkc().in.left() < 96) return;
      linkc().in.get_bytes(rec, 96);
      swap_units(rec, 96, 4);
      uint16_t high;
      std::memcpy(&high, rec + 94, 2);
      const uint32_t wide = high;
      std::memset(rec + 94, 0, 2);
      std::memcpy(rec + 96, &wide, 4);
      if (char* out = client_span(a.task, a.s[1], 100)) std::memcpy(out, rec, 100);
      return;
    }
    default: return;
  }
}

// Shared memory the client opens by name, holding what arrived.
void publish(const char* name, const std::vector<uint8_t>& data, long extra) {
  qe_free_shared_memory(name);
  if (void* m = qe_create_shared_memory(name, long(data.size()) + extra, 0))
    std::memcpy(m, data.data(), data.size());
}

void read_long_text(const Answer& a) {
  long size = 0;
  char* area = client_area(a.task, &size);
  const long s5 = std::max<long>(int32_t(a.s[5]), 0);
  if (int32_t(a.s[2]) == 2) {
    const long n = std::min(s5, linkc().in.left());
    area_bytes(a, 32, n, size, 0);
    client_store(a.task, a.s[6], int32_t(link_get_u32()));
    client_store(a.task, a.s[7], int32_t(link_get_u32()));
  }
  const int32_t n = int32_t(link_get_u32());
  const long at = 32 + s5;  // behind the mark bytes, as the library reads it
  const bool fits = area && at + 2 <= size;
  if (n == -1) {
    text16_into(fits ? area + at : nullptr, size - at);
  } else if (n > 0) {
    if (fits) std::memset(area + at, 0, 2);
    std::vector<uint8_t> text;
    linkc_receive_growing(&text, 2L * n);
    swap_units(text.data(), long(text.size()), 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      char16_t u;
      std::memcpy(&u, &text[i], 2);
      if (u == 13) u = 10, std::memcpy(&text[i], &u, 2);
    }
    // The client reads it from its own task's object.
    char name[32];
    std::snprintf(name, sizeof name, "qe_ltext%ld", long(a.task));
    publish(name, text, 200);
  }
}

// 229's answer, also as 212 from an older station: the list's unit count
// replaces the result.
int32_t read_file_list(const Answer& a) {
  if (a.result == -1) return -1;
  const int32_t count = int32_t(link_get_u32());
  client_set_result(a.task, count);
  if (count <= 0) return count;
  std::vector<uint8_t> list;
  linkc_receive_growing(&list, 2L * count);
  swap_units(list.data(), long(list.size()), 2);
  long size = 0;
  char* area = client_area(a.task, &size);
  if (area && 2L * count <= size - 44) {
    std::memcpy(area + 44, list.data(), list.size());
  } else if (const task_entry* e = server_area().entry(a.task)) {
    char name[32];
    std::snprintf(name, sizeof name, "QeLink_%ld", long(e->pid));
    publish(name, list, 0);
  }
  return count;
}

}  // namespace

void linkc_receive_growing(std::vector<uint8_t>* out, long limit) {
  for (;;) {
    int32_t task = 0;
    if (linkc_next_item(&task, 1) != kChunkFrameCommand) return;
    FrameCursor& in = linkc().in;
    const uint32_t more = in.get_u32();
    const long n = std::min(in.left(), limit - long(out->size()));
    const size_t at = out->size();
    out->resize(at + size_t(std::max(n, 0L)));
    in.get_bytes(out->data() + at, std::max(n, 0L));
    in.pos = in.length;
    if (!more) return;
  }
}

int32_t linkc_read_answer(int32_t command, int32_t task, const intptr_t* slots, int32_t result) {
  const CommandLayout* row = command_layout(command);
  if (!row) return result;
  const Answer a{task, slots, result};
  for (const AnswerField& f : row->answer) {
    if (f.kind == AnswerPlace::kEnd) break;
    if (applies(f.when, result)) read_field(a, f);
  }
  if (row->codec == LayoutCodec::kLtext) read_long_text(a);
  if (row->codec == LayoutCodec::kFileList) return read_file_list(a);
  read_codec(a, row->codec);
  return result;
}

}  // namespace qe::link
