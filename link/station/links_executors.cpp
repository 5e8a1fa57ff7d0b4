// The executors' table and the executors that compose their request in
// the request slots themselves.
#include <algorithm>
#include <cstring>

#include "library/events/events.h"
#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/transport/messages.h"
#include "library/vectors/vector.h"
#include "link/station/links_bulk.h"
#include "library/transport/transport.h"
#include "link/frames/frame_format.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_proxy.h"
#include "link/station/links_pump.h"
#include "link/station/links_station.h"
#include "link/station/standin_links_executors.h"

namespace qe::link {
namespace {

int32_t field() { return int32_t(links_get_u32()); }

// Slots 0.. of the current request, then the request.
int32_t compose(int32_t command, std::initializer_list<int32_t> slots) {
  qe_flush();
  _qe_set_cmds_mode(command);
  int i = 0;
  for (int32_t v : slots) _qe_set_modul_data(i++, v);
  return qe_work_modul(int32_t(slots.size()));
}

// Where the server writes return data of the request being composed.
int32_t return_slot(int i) { return _qe_modul_data_ptr(i) ? _qe_server_data(i) : 0; }

int raise_task() {
  const int32_t s0 = field();
  links().result = compose(7, {(s0 & 0xFFFFFF) | links().own_index * kTaskIndexUnit});
  return 0;
}

int32_t field16() { return links_get_u16(); }

// Bytes from return slot 5 to the end of the task's argument area.
long slot5_room() {
  auto* at = static_cast<uint8_t*>(_qe_modul_data_ptr(5));
  uint8_t* end = args_end();
  return at && end > at ? long(end - at) : 0;
}

int get_lmarken() {
  const int32_t s0 = field16(), s1 = field16(), s3 = field16(), s4 = field16();
  links().result = compose(18, {s0, s1, return_slot(5), s3, s4});
  const long n = std::clamp<long>(s4, 0, slot5_room());
  if (const void* p = _qe_return_data_ptr(5)) answer_put_bytes(p, n);
  return 0;
}

int set_lmarken() {
  const int32_t s0 = field16(), s1 = field16(), s3 = field16(), s4 = field16();
  const long n = std::clamp<long>(2L * s4, 0, links().in.left());
  std::vector<uint8_t> data(static_cast<size_t>(n));
  links_get_bytes(data.data(), n);
  qe_flush();
  if (void* slot = _qe_modul_data_ptr(5)) std::memcpy(slot, data.data(), size_t(std::min(n, slot5_room())));
  links().result = compose(98, {s0, s1, return_slot(5), s3, s4});
  return 0;
}

int get_bitmap() {
  const int32_t s0 = field(), s1 = field(), s2 = field();
  field();  // read and not used
  links().result = compose(27, {s0, s1, s2, s2 == 1 ? return_slot(5) : 0});
  return 0;
}

int get_ltext() {
  const int32_t s0 = field16(), s1 = field16(), s2 = field();
  const int32_t s5 = s2 == 2 && links().in.left() >= 4 ? field() : 0;
  links().result = compose(101, {s0, s1, s2, 0, return_slot(8), s5, return_slot(6), return_slot(7)});
  return 0;
}

int set_obj_zoom() {
  int32_t v[5] = {field(), field(), field(), field(), 0};
  const int64_t next = links_peek_u32();
  if (next == 0 || next == -1) v[4] = field();
  links().result = _qe_set_fkt(6, 5, intptr_t(v[0]), intptr_t(v[1]), intptr_t(v[2]), intptr_t(v[3]), intptr_t(v[4]));
  return 0;
}

int clip_cursor() {
  int32_t v[7];
  for (int32_t& x : v) x = field();
  links().result = _qe_set_fkt(74, 7, intptr_t(v[0]), intptr_t(v[1]), intptr_t(v[2]), intptr_t(v[3]), intptr_t(v[4]),
                               intptr_t(v[5]), intptr_t(v[6]));
  return 0;
}

// Elements as the library takes them: a text goes by a handle of its block.
struct ElementPiece {
  std::vector<vector_element> elements;
  std::vector<std::u16string> wide;
  std::vector<std::string> narrow;
  std::vector<int32_t> handles;
  ~ElementPiece() {
    for (int32_t h : handles) qe_vector_handle_remove(h);
  }
};

void build_piece(const BulkTarget& t, ElementPiece& p) {
  const size_t n = t.element_texts.size();
  p.elements.resize(n);
  p.wide.reserve(n);
  p.narrow.reserve(n);
  std::memcpy(p.elements.data(), t.bytes.data(), n * sizeof(vector_element));
  for (size_t k = 0; k < n; ++k) {
    const std::u16string& text = t.element_texts[k];
    const int kind = p.elements[k].code & 0x3f;
    if (text.empty() || (kind != 29 && kind != 10 && kind != 37)) continue;
    const void* block = nullptr;
    if (kind == 29) {
      block = p.wide.emplace_back(text).c_str();
    } else {
      std::string& b = p.narrow.emplace_back();
      for (char16_t c : text) b += char(c);
      block = b.c_str();
    }
    p.elements[k].value1 = qe_vector_handle_add(block);
    p.handles.push_back(p.elements[k].value1);
  }
}

// The elements arrive as bulk records and go to the server as they come:
// the first as request 9, the later ones as changes behind them.
int set_g_obj() {
  const int32_t tree = field(), object = field(), count = field();
  LinksLink& l = links();
  if (count < 1) {
    l.result = _qe_set_fkt(9, 4, intptr_t(tree), intptr_t(object), intptr_t(0), intptr_t(0));
    return 0;
  }
  long sent = 0;
  BulkTarget t{BulkKind::kElements, count};
  t.on_record = [&](BulkTarget& b, long) {
    ElementPiece piece;
    build_piece(b, piece);
    const auto n = intptr_t(piece.elements.size());
    const auto at = reinterpret_cast<intptr_t>(piece.elements.data());
    if (sent == 0)
      l.result = _qe_set_fkt(9, 4, intptr_t(tree), intptr_t(object), at, n);
    else if (n > 0)
      l.result = _qe_set_fkt(73, 6, intptr_t(tree), intptr_t(object), at, n, intptr_t(sent), intptr_t(3));
    sent += long(n);
    b.bytes.clear();
    b.element_texts.clear();
    b.capacity = std::max(0L, long(count) - sent);
  };
  links_receive_bulk(t);
  links_dispatch().elements_total = int32_t(t.total);
  return 0;
}

int get_memlist() {
  const int32_t s0 = field(), s1 = field(), s2 = field(), s4 = field();
  links().result = compose(105, {s0, s1, s2, return_slot(5), s4});
  return 0;
}

// 222 reaches a proxy of this station only, its instance added as for senders.
int send_task_event() {
  const int32_t pid = field(), object = field();
  const int32_t target = (pid & 0xFFFFFF) | links().own_index * kTaskIndexUnit;
  links().result = links_find_proxy(target) > 0 ? qe_send_task_event(target, object) : -1;
  return 0;
}

int read_message() {
  const int32_t id = field(), offset = field(), length = field();
  links().result = -1;
  int32_t writer = -1;
  const long room = std::max(0, qe_sizeof_data() - 32);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<long>(length, 0, room)));
  links().result = qe_read_message(id, buffer.data(), offset, int32_t(buffer.size()), &writer);
  if (request_header* h = _qe_get_modul_addr()) h->batch = writer | int32_t(0x80000000u);
  answer_put32(writer | int32_t(0x80000000u));
  if (links().result > 0) answer_put_bytes(buffer.data(), std::min<long>(links().result, long(buffer.size())));
  return 0;
}

int write_message() {
  const int32_t id = field(), offset = field(), length = field();
  links().result = -1;
  const long n = std::clamp<long>(length, 0, links().in.left());
  std::vector<uint8_t> data(static_cast<size_t>(n));
  links_get_bytes(data.data(), n);
  links().result = qe_write_message(id, data.data(), offset, int32_t(n));
  return 0;
}

}  // namespace

LinksExecutor links_executor(int32_t command) {
  switch (command) {
    case 6: return set_obj_zoom;
    case 7: return raise_task;
    case 74: return clip_cursor;
    case 9: return set_g_obj;
    case 18: return get_lmarken;
    case 27: return get_bitmap;
    case 98: return set_lmarken;
    case 101: return get_ltext;
    case 63: return links_events_command;
    case 105: return get_memlist;
    case 173: return links_set_task_name;
    case 174: return links_deinit_appl;
    case 217: return links_kill_command;
    case 222: return send_task_event;
    case 224: return read_message;
    case 225: return write_message;
    default: return standin_links_executor(command);
  }
}

}  // namespace qe::link
