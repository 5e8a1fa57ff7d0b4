// The executors' table and the executors that compose their request in
// the request slots themselves.
#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/events/queue_event.h"
#include "library/objects/objects.h"
#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/transport/messages.h"
#include "library/vectors/vector.h"
#include "link/station/links_answers.h"
#include "link/station/links_bulk.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_connect.h"
#include "library/transport/transport.h"
#include "link/frames/frame_format.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_files.h"
#include "link/station/links_resources.h"
#include "link/station/links_frames.h"
#include "link/station/links_proxy.h"
#include "link/station/links_pump.h"
#include "link/station/links_station.h"
#include "link/station/links_family.h"
#include "link/station/links_special.h"

namespace qe::link {
namespace {

constexpr int32_t kFailure = int32_t(0xff439eb2);
constexpr int kLtextSlot = 8;
constexpr long kFontRecord = 304;  // widths table and metrics
constexpr int32_t kFontQueue = 344;
constexpr int kShapeSlot = 60;
constexpr long kShapeElements = 150;
constexpr int16_t kGraphicBox = 21;
// The transfer texts' objects for elements, and for a drawing above 10,000 bytes.
constexpr int kTransferElements = 27, kTransferDrawing = 17;
constexpr long kLargeDrawing = 10000;
constexpr long kElementBytes = 12;
constexpr size_t kObjectBytes = 80;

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

// Bytes from slot i of the request being composed to the end of the task's
// argument area.
long slot_room(int i) {
  auto* at = static_cast<uint8_t*>(_qe_modul_data_ptr(i));
  uint8_t* end = args_end();
  return at && end > at ? long(end - at) : 0;
}
long slot5_room() { return slot_room(5); }

// Bytes from return slot i to the end of the argument area.
long return_room(int i) {
  auto* at = static_cast<uint8_t*>(_qe_return_data_ptr(i));
  uint8_t* end = args_end();
  return at && end > at ? long(end - at) : 0;
}

int32_t return_word(int i) {
  int32_t v = 0;
  if (return_room(i) >= 4) std::memcpy(&v, _qe_return_data_ptr(i), 4);
  return v;
}

// n bytes of return slot i into the answer, zeros past the area: the object
// server reads exactly n.
void answer_return_bytes(int i, long n) {
  if (n <= 0) return;
  std::vector<uint8_t> b(static_cast<size_t>(n), 0);
  if (const long room = std::min(n, return_room(i)); room > 0) std::memcpy(b.data(), _qe_return_data_ptr(i), size_t(room));
  answer_put_bytes(b.data(), n);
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
  const long n = std::clamp<long>(s4, 0, links().in.left());  // s4 mark bytes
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
  int32_t s5 = s2 == 2 && links().in.left() >= 4 ? field() : 0;
  qe_flush();
  s5 = int32_t(std::clamp<long>(s5, 0, slot_room(kLtextSlot)));  // marks never reach past the area
  links().result = compose(101, {s0, s1, s2, 0, return_slot(8), s5, return_slot(6), return_slot(7)});
  const std::string long_name = "qe_ltext" + std::to_string(qe_get_task_table_id());
  const bool long_text = display_module_size(long_name.c_str()) > 0;
  const std::vector<uint8_t> values = links_ltext_answer(
      s2, s5, links().result, static_cast<const uint8_t*>(_qe_return_data_ptr(0)), return_room(0), long_text);
  answer_put_bytes(values.data(), long(values.size()));
  return 0;
}

int get_font_size() {
  const int32_t height = int8_t(links_get_u8()), font = int8_t(links_get_u8());
  const bool table = links_get_u8() != 0;
  qe_flush();
  qe_queue_alloc(kFontQueue);
  links().result = _qe_set_fkt(68, 5, intptr_t(height), intptr_t(font), intptr_t(return_slot(2)), intptr_t(return_slot(3)),
                               intptr_t(table ? return_slot(5) : 0));
  if (table) {
    answer_return_bytes(5, kFontRecord);
  } else {
    answer_put32(return_word(2));
    answer_put32(return_word(3));
  }
  return 0;
}

// One record of a moved shape: 12 bytes, an 8-bit text after kinds 6 and
// 10 whose word is set.
struct ShapeElement {
  uint8_t bytes[kElementBytes];
  std::string text;
};

std::vector<ShapeElement> shape_elements(int32_t n) {
  FrameCursor& in = links().in;
  std::vector<ShapeElement> out;
  for (int32_t k = 0; k < n && in.left() >= kElementBytes; ++k) {
    ShapeElement e;
    in.get_bytes(e.bytes, kElementBytes);
    const int kind = e.bytes[0] & 0x3f;
    int32_t word;
    std::memcpy(&word, e.bytes + 4, 4);
    if ((kind == 6 || kind == 10) && word != 0)
      while (in.left() >= 1) {
        const char c = char(in.get_u8());
        if (c == 0) break;
        e.text += c;
      }
    // A text word only says that a text follows; the other words are values.
    if (links().swap) links_swap32(e.bytes + ((kind == 6 || kind == 10) ? 8 : 4), (kind == 6 || kind == 10) ? 1 : 2);
    if (long(out.size()) < kShapeElements) out.push_back(std::move(e));
  }
  return out;
}

// The element records go into return slot 60 with their texts behind them,
// each element's word the text's address.
int move_box() {
  const int32_t n = field();
  int32_t v[8] = {};
  for (int k = n <= 0 ? 0 : 4; k < 8; ++k) v[k] = field();
  const std::vector<ShapeElement> shape = n > 0 ? shape_elements(n) : std::vector<ShapeElement>{};
  qe_flush();
  int32_t records = 0, count = 0;
  if (!shape.empty()) {
    auto* slot = static_cast<uint8_t*>(_qe_modul_data_ptr(kShapeSlot));
    const long room = slot_room(kShapeSlot);
    const long fit = std::min<long>(long(shape.size()), room / kElementBytes);
    long text_at = fit * kElementBytes;
    for (long k = 0; k < fit; ++k) {
      uint8_t* e = slot + k * kElementBytes;
      std::memcpy(e, shape[size_t(k)].bytes, kElementBytes);
      const std::string& text = shape[size_t(k)].text;
      const int kind = e[0] & 0x3f;
      if (kind != 6 && kind != 10) continue;
      int32_t word = 0;
      text_at = (text_at + 3) / 4 * 4;
      if (!text.empty() && text_at + long(text.size()) + 1 <= room) {
        std::memcpy(slot + text_at, text.c_str(), text.size() + 1);
        word = _qe_server_data(kShapeSlot + int(text_at / 4));
        text_at += long(text.size()) + 1;
      }
      std::memcpy(e + 4, &word, 4);
    }
    records = fit > 0 ? return_slot(kShapeSlot) : 0;
    count = int32_t(fit);
  }
  links().result = _qe_set_fkt(82, 13, intptr_t(v[0]), intptr_t(v[1]), intptr_t(v[2]), intptr_t(v[3]), intptr_t(v[4]),
                               intptr_t(v[5]), intptr_t(v[6]), intptr_t(v[7]), intptr_t(return_slot(8)),
                               intptr_t(return_slot(9)), intptr_t(0), intptr_t(records), intptr_t(count));
  answer_put32(return_word(8));
  answer_put32(return_word(9));
  return 0;
}

// Both arrays in one request: the types at return slot 5, the numbers
// behind half the count.
int get_obj_typs() {
  const int32_t pool = field(), start = field();
  const int32_t asked = field();
  qe_flush();
  const int32_t most = std::max(0, (qe_sizeof_data() - 40) / 4);
  const int32_t n = std::clamp(asked, 0, most);
  const int second = (n + 1) / 2 + 5;
  links().result = _qe_set_fkt(180, 5, intptr_t(pool), intptr_t(return_slot(5)), intptr_t(return_slot(second)),
                               intptr_t(start), intptr_t(n));
  const int32_t r = links().result;
  const long got = r > 0 && r != kFailure ? std::min(r, n) : 0;
  answer_return_bytes(5, 2 * got);
  answer_return_bytes(second, 2 * got);
  return 0;
}

bool graphic_box(int32_t tree, int32_t object) {
  uint8_t desc[kObjectBytes] = {};
  if (qe_get_obj_desc(tree, object, desc) < 0) return false;
  int16_t type;
  std::memcpy(&type, desc, 2);
  return type == kGraphicBox;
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

BulkTarget element_target(long count) {
  BulkTarget t;
  t.kind = BulkKind::kElements;
  t.capacity = count;
  return t;
}

void build_piece(const BulkTarget& t, ElementPiece& p) {
  const size_t n = t.element_texts.size();
  p.elements.resize(n);
  p.wide.reserve(n);
  p.narrow.reserve(n);
  if (n > 0) std::memcpy(p.elements.data(), t.bytes.data(), n * sizeof(vector_element));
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
  const long bytes = long(count) * kElementBytes;
  links_transfer_show(bytes, bytes > kLargeDrawing ? kTransferDrawing : kTransferElements);
  long sent = 0;
  BulkTarget t = element_target(count);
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
  links_transfer_end();
  links_dispatch().elements_total = int32_t(t.total);
  return 0;
}

// Elements inline (w >= 1) or as bulk records handed over as they come,
// each piece behind the ones before it.
int change_g_obj() {
  LinksLink& l = links();
  const int32_t tree = field(), object = field(), count = field(), start = field(), mode = field();
  const int32_t w = l.in.left() >= 4 ? field() : 0;
  const int32_t version = links_connect().link_version;
  if (version >= 6300 && version <= 6400 && !graphic_box(tree, object)) {
    l.in.pos = l.in.length;
    const uint8_t ack = 0;
    links_write_raw(l.send_socket, &ack, 1);
    return 0;
  }
  auto send = [&](const ElementPiece& piece, int32_t at) {
    const auto n = intptr_t(piece.elements.size());
    l.result = _qe_set_fkt(73, 6, intptr_t(tree), intptr_t(object), reinterpret_cast<intptr_t>(piece.elements.data()),
                           n, intptr_t(at), intptr_t(mode));
  };
  if ((mode & 0xff) == 0 || count < 1) {
    l.result = _qe_set_fkt(73, 6, intptr_t(tree), intptr_t(object), intptr_t(0), intptr_t(count), intptr_t(start),
                           intptr_t(mode));
    return 0;
  }
  if (w >= 1) {
    BulkTarget t = element_target(count);
    links_take_elements(t, count);
    ElementPiece piece;
    build_piece(t, piece);
    send(piece, start);
    return 0;
  }
  const long bytes = long(count) * kElementBytes;
  links_transfer_show(bytes, bytes > kLargeDrawing ? kTransferDrawing : kTransferElements);
  long sent = 0;
  BulkTarget t = element_target(count);
  t.on_record = [&](BulkTarget& b, long) {
    ElementPiece piece;
    build_piece(b, piece);
    if (!piece.elements.empty()) send(piece, start + int32_t(sent));
    sent += long(piece.elements.size());
    b.bytes.clear();
    b.element_texts.clear();
    b.capacity = std::max(0L, long(count) - sent);
  };
  links_receive_bulk(t);
  links_transfer_end();
  links_dispatch().elements_total = int32_t(t.total);
  return 0;
}

int get_memlist() {
  const int32_t s0 = field(), s1 = field(), s2 = field(), s4 = field();
  links().result = compose(105, {s0, s1, s2, return_slot(5), s4});
  return 0;
}

// 222 reaches a proxy of this station only, its instance added as for
// senders. A proxy's process id is a redirected one, which the library would
// send on to a link: the event goes into its queue here, and the event pump
// takes it to the object server.
int send_task_event() {
  const int32_t pid = field(), object = field();
  const int32_t target = (pid & 0xFFFFFF) | links().own_index * kTaskIndexUnit;
  const int32_t proxy = links_find_proxy(target);
  if (proxy <= 0) {
    links().result = -1;
    return 0;
  }
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = object;
  e.from = links_station().own_pid;
  links().result = queue_client_event(proxy, e);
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
  const std::vector<uint8_t> values = links_message_answer(links().result, writer, buffer.data(), long(buffer.size()));
  answer_put_bytes(values.data(), long(values.size()));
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

std::vector<uint8_t> links_ltext_answer(int32_t kind, int32_t marks, int32_t result, const uint8_t* area, long room,
                                        bool long_text) {
  std::vector<uint8_t> b;
  if (!area) room = 0;
  auto put32 = [&](int32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
  };
  auto word = [&](long at) {
    int32_t v = 0;
    if (at + 4 <= room) std::memcpy(&v, area + at, 4);
    return v;
  };
  const long mark_bytes = std::max(marks, 0);
  const long text_at = 4L * kLtextSlot + mark_bytes;
  if (kind == 2) {
    for (long i = 0; i < mark_bytes; ++i) b.push_back(4L * kLtextSlot + i < room ? area[4L * kLtextSlot + i] : 0);
    put32(word(4L * kLtextSlot - 8));
    put32(word(4L * kLtextSlot - 4));
  }
  // The server puts the text behind the marks, or into the task's
  // "qe_ltext<task>" when it does not fit there (an empty first unit): -1
  // and the text inline, or its length and the chunk frames after the
  // answer. Without that object no chunk frames follow: 0.
  const bool inline_text = result > 0 && result != kFailure && text_at + 2 <= room && (area[text_at] | area[text_at + 1]);
  if (result <= 0 || result == kFailure || (!inline_text && !long_text)) {
    put32(0);
  } else if (!inline_text) {
    put32(result);
  } else {
    put32(-1);
    long end = text_at;
    while (end + 2 <= room && (area[end] | area[end + 1]) != 0) end += 2;
    b.insert(b.end(), area + text_at, area + end);
    b.insert(b.end(), {0, 0});
  }
  return b;
}

std::vector<uint8_t> links_message_answer(int32_t result, int32_t writer, const uint8_t* data, long n) {
  std::vector<uint8_t> b(4);
  const int32_t sender = writer | int32_t(0x80000000u);
  std::memcpy(b.data(), &sender, 4);
  if (result > 0 && data) b.insert(b.end(), data, data + std::min<long>(result, n));
  return b;
}

LinksExecutor links_executor(int32_t command) {
  switch (command) {
    case 6: return set_obj_zoom;
    case 7: return raise_task;
    case 74: return clip_cursor;
    case 68: return get_font_size;
    case 73: return change_g_obj;
    case 82: return move_box;
    case 180: return get_obj_typs;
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
    case 41: return links_rs_free;
    case 43: return links_rs_load;
    case 168: return links_rs_save;
    case 169: return links_rs_creat;
    default:
      if (LinksExecutor run = links_file_executor(command)) return run;
      if (LinksExecutor run = links_special_executor(command)) return run;
      return links_family_executor(command);
  }
}

}  // namespace qe::link
