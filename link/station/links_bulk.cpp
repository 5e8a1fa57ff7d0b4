// Bulk transfers at the station.
#include "link/station/links_bulk.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

constexpr int32_t kChunk = 216;
constexpr int32_t kChunkWait = int32_t(0x80000401);
constexpr int32_t kBulkWait = int32_t(0x80000801);
constexpr int32_t kStationReplies = 240;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

uint32_t word_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void set_word(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A frame set aside while a transfer runs.
struct SavedFrame {
  std::vector<uint8_t> data;
  FrameCursor cursor;
  bool held = false;
};

void set_aside(SavedFrame& s) {
  LinksLink& l = links();
  s.data.assign(l.receive.begin(), l.receive.begin() + std::min<long>(l.in.length, long(l.receive.size())));
  s.cursor = l.in;
  s.held = true;
  l.in.pos = l.in.length;
}

void restore(SavedFrame& s) {
  if (!s.held) return;
  LinksLink& l = links();
  std::copy(s.data.begin(), s.data.end(), l.receive.begin());
  l.in = s.cursor;
  l.in.data = l.receive.data();
}

// A text after an element: at most what the record holds, cut at its end
// when it has no terminator.
std::u16string element_text(FrameCursor& in, bool wide) {
  std::u16string t;
  if (wide) {
    while (in.left() >= 2) {
      const char16_t c = char16_t(in.get_u16());
      if (c == 0) break;
      t += c;
    }
  } else {
    while (in.left() >= 1) {
      const uint8_t c = uint8_t(in.get_u8());
      if (c == 0) break;
      t += char16_t(c);
    }
  }
  return t;
}

void take_elements(BulkTarget& t, FrameCursor& in, long count, bool swap) {
  for (long k = 0; k < count && in.left() >= kElementBytes; ++k) {
    uint8_t e[kElementBytes];
    in.get_bytes(e, kElementBytes);
    const int kind = e[0] & 0x3f;
    const bool texted = kind == 6 || kind == 10 || kind == 29 || kind == 37;
    std::u16string text;
    if (texted && word_at(e + 4) != 0) {
      text = element_text(in, kind == 6 || kind == 29);
      if (kind == 6 || kind == 29) e[0] = 29;
    }
    if (kind == 25) {
      uint32_t size = word_at(e + 8);
      if (swap) size = swap32(size);
      set_word(e + 8, size);
      t.total += std::abs(int64_t(int32_t(size)));
      set_word(e + 4, 0);
    } else if (kind == 6 || kind == 29) {
      if (swap) set_word(e + 8, swap32(word_at(e + 8)));
    } else if (swap) {
      set_word(e + 4, swap32(word_at(e + 4)));
      set_word(e + 8, swap32(word_at(e + 8)));
    }
    if (long(t.element_texts.size()) >= t.capacity) continue;  // the excess is dropped
    t.bytes.insert(t.bytes.end(), e, e + kElementBytes);
    t.element_texts.push_back(std::move(text));
  }
}

void take_text16(BulkTarget& t, FrameCursor& in, long units) {
  for (long k = 0; k < units && in.left() >= 2; ++k) {
    char16_t c = char16_t(in.get_u16());
    if (c == 13) c = 10;
    if (long(t.text.size()) < t.capacity) t.text += c;
  }
}

void take_bytes(BulkTarget& t, FrameCursor& in, long n) {
  n = std::min(n, in.left());
  const long room = std::max(0L, t.capacity - long(t.bytes.size()));
  const long keep = std::min(n, room);
  t.bytes.insert(t.bytes.end(), in.data + in.pos, in.data + in.pos + keep);
  in.pos += n;
}

// The collected bytes: a total, then lengths each followed by its bytes.
void split_length_texts(BulkTarget& t) {
  const std::vector<uint8_t>& b = t.bytes;
  size_t at = 4;
  while (at + 4 <= b.size()) {
    uint32_t n = word_at(&b[at]);
    if (links().swap) n = swap32(n);
    at += 4;
    const size_t take = std::min<size_t>(n, b.size() - at);
    t.length_texts.emplace_back(b.begin() + long(at), b.begin() + long(at + take));
    at += take;
  }
}

}  // namespace

long links_receive_bulk(BulkTarget& t) {
  LinksLink& l = links();
  LinksDispatch& d = links_dispatch();
  SavedFrame saved;
  d.transfer = true;
  long last = 0;
  uint32_t more = 1;
  while (more != 0) {
    int32_t task = 0;
    int32_t c = links_next_command(&task, kBulkWait);
    if (c >= kStationReplies && !saved.held) {
      set_aside(saved);
      c = links_next_command(&task, kBulkWait);
    }
    if (c == -1 || l.shutting_down) {
      d.transfer = false;
      return -1;
    }
    FrameCursor& in = l.in;
    last = int32_t(in.get_u32());
    more = in.get_u32();
    const long count = std::max(0L, last);
    const long first_element = long(t.element_texts.size());
    switch (t.kind) {
      case BulkKind::kText16: take_text16(t, in, count); break;
      case BulkKind::kElements: take_elements(t, in, count, l.swap); break;
      case BulkKind::kListUnits: take_bytes(t, in, count * 2); break;
      default: take_bytes(t, in, count); break;
    }
    // QeLinkC packs as many chunk records into a frame as fit: the next one
    // follows right after this record's data.
    if (t.on_record) t.on_record(t, first_element);
  }
  if (t.kind == BulkKind::kLengthTexts) split_length_texts(t);
  if (t.acknowledge) {
    const uint8_t ack = 0;
    links_write_raw(l.send_socket, &ack, 1);
  }
  restore(saved);
  d.transfer = false;
  const long stored = t.kind == BulkKind::kText16 ? long(t.text.size()) * 2
                      : t.kind == BulkKind::kElements ? long(t.bytes.size())
                                                      : long(t.bytes.size());
  return last + stored;
}

long links_take_elements(BulkTarget& t, long count) {
  const size_t before = t.element_texts.size();
  take_elements(t, links().in, count, links().swap);
  return long(t.element_texts.size() - before);
}

long links_receive_bulk_lines(const std::function<void(const std::vector<std::u16string>&)>& entries) {
  BulkTarget t;
  t.kind = BulkKind::kListUnits;
  t.capacity = 1L << 30;
  std::u16string open;
  bool after_cr = false;
  t.on_record = [&](BulkTarget& target, long) {
    std::vector<std::u16string> lines;
    for (size_t i = 0; i + 1 < target.bytes.size(); i += 2) {
      char16_t c;
      std::memcpy(&c, &target.bytes[i], 2);
      if (links().swap) c = char16_t((c >> 8) | (c << 8));
      if (c == 10 && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == 13;
      if (c == 10 || c == 13) {
        lines.push_back(open);
        open.clear();
      } else if (c != 0) {
        open += c;
      }
    }
    target.bytes.clear();
    if (!lines.empty()) entries(lines);
  };
  const long n = links_receive_bulk(t);
  if (!open.empty()) entries({open});
  return n;
}

long links_receive_chunks(void* address, long capacity) {
  auto* out = static_cast<uint8_t*>(address);
  long total = 0;
  for (;;) {
    int32_t task = 0;
    if (links_next_command(&task, kChunkWait) != kChunk) return -1;
    FrameCursor& in = links().in;
    const uint32_t more = in.get_u32();
    const long n = std::max(0L, std::min(in.left(), capacity - total));
    in.get_bytes(out + total, n);
    // What arrived beyond the capacity counts, though it was dropped.
    total += in.left() + n;
    in.pos = in.length;
    if (more == 0) return total;
  }
}

long links_receive_chunks_into(std::vector<uint8_t>& out, long most) {
  long total = 0;
  for (;;) {
    int32_t task = 0;
    if (links_next_command(&task, kChunkWait) != kChunk) return -1;
    FrameCursor& in = links().in;
    const uint32_t more = in.get_u32();
    const long keep = std::max(0L, std::min(in.left(), most - long(out.size())));
    out.insert(out.end(), in.data + in.pos, in.data + in.pos + keep);
    total += in.left();
    in.pos = in.length;
    if (more == 0) return total;
  }
}

long links_receive_chunks_to_file(int fd) {
  long total = 0;
  for (;;) {
    int32_t task = 0;
    if (links_next_command(&task, kChunkWait) != kChunk) return -1;
    FrameCursor& in = links().in;
    const uint32_t more = in.get_u32();
    const long n = in.left();
    if (n > 0 && ::write(fd, in.data + in.pos, size_t(n)) == ssize_t(n)) total += n;
    in.pos = in.length;
    if (more == 0) return total;
  }
}

void links_send_bulk(const void* address, long size, int) {
  const auto* p = static_cast<const uint8_t*>(address);
  const long slice = std::max(1L, links().chunk);
  long at = 0;
  do {
    const long n = std::min(slice, size - at);
    links_send_frame(kChunk, -1, p + at, std::max(0L, n), at + n < size ? 1 : 0);
    at += std::max(0L, n);
  } while (at < size);
}

void links_swap32(void* values, long n) {
  auto* p = static_cast<uint8_t*>(values);
  for (long i = 0; i < n; ++i) set_word(p + 4 * i, swap32(word_at(p + 4 * i)));
}

void links_swap16(void* values, long n) {
  auto* p = static_cast<uint8_t*>(values);
  for (long i = 0; i < n; ++i) std::swap(p[2 * i], p[2 * i + 1]);
}

void links_swap_objects(void* records, long n) {
  auto* base = static_cast<uint8_t*>(records);
  for (long k = 0; k < n; ++k) {
    uint8_t* o = base + 80 * k;
    links_swap16(o, 2);  // type and name
    links_swap32(o + 4, 1);
    links_swap32(o + 16, 1);
    links_swap16(o + 32, 1);
    uint16_t type;
    std::memcpy(&type, o, 2);
    if (type == 10 || type == 20 || type == 33) {
      links_swap32(o + 56, 1);
      links_swap16(o + 60, 2);
    } else {
      links_swap32(o + 48, 2);
      links_swap16(o + 56, 4);
    }
    links_swap16(o + 64, 2);
  }
}

}  // namespace qe::link
