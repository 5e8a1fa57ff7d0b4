#include "link/objectserver/linkc_forward.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/qe_types.h"
#include "library/trace/trace.h"
#include "library/transport/command_table.h"
#include "link/frames/answered_commands.h"
#include "link/frames/command_layouts.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_answers.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_client_bulk.h"
#include "link/objectserver/standin_linkc_local_copy.h"
#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"

namespace qe::link {

namespace {

constexpr char16_t kReference = 4;
constexpr long kReferenceUnits = 8;
constexpr long kMaxSlots = 14;

int32_t slot(int k) {
  const ForwardState& f = linkc_forward_state();
  return k < f.count && k < kMaxSlots ? int32_t(f.slots[k]) : 0;
}
intptr_t wide_slot(int k) {
  const ForwardState& f = linkc_forward_state();
  return k < f.count && k < kMaxSlots ? f.slots[k] : 0;
}

// The UTF-16 text at the address, terminator included; false when it does not
// end inside the module.
const char* memory_at(intptr_t address, long* room) {
  if (!linkc_forward_state().own_memory) return client_at(linkc_forward_state().task, address, room);
  *room = 1L << 40;  // QeLinkC's own texts end where their terminator is
  return reinterpret_cast<const char*>(address);
}

bool client_text16(intptr_t address, std::u16string* out) {
  long room = 0;
  const char* p = memory_at(address, &room);
  if (!p) return false;
  for (long i = 0; i + 1 < room; i += 2) {
    char16_t u;
    std::memcpy(&u, p + i, 2);
    out->push_back(u);
    if (u == 0) return true;
  }
  return false;
}

void put_text16_units(std::u16string& t) {
  link_translate_references(t.data(), long(t.size()) - 1, linkc_forward_state().task);
  linkc_put(t.data(), long(t.size()) * 2);
}

// Appends the UTF-16 text at byte `at` of the area; its length in units, -1
// when it does not end inside the area.
long area_text16(const char* area, long size, long at) {
  std::u16string t;
  for (long i = at; i >= 0 && i + 1 < size; i += 2) {
    char16_t u;
    std::memcpy(&u, area + i, 2);
    t.push_back(u);
    if (u == 0) {
      put_text16_units(t);
      return long(t.size()) - 1;
    }
  }
  return -1;
}

bool put_field(const LayoutField& f) {
  const int32_t v = slot(f.slot);
  const int32_t task = linkc_forward_state().task;
  switch (f.kind) {
    case FieldKind::kI32: link_put_u32(uint32_t(v)); return true;
    case FieldKind::kI16: link_put_u16(uint16_t(v)); return true;
    case FieldKind::kI8: link_put_u8(uint8_t(v)); return true;
    case FieldKind::kText8: return link_put_text8(wide_slot(f.slot));
    case FieldKind::kText16: return link_put_text16(wide_slot(f.slot));
    case FieldKind::kText16Null: return link_put_text16_or_null(wide_slot(f.slot));
    case FieldKind::kRsc: link_put_u32(uint32_t(rs_map_station(v, task))); return true;
    case FieldKind::kRscId: link_put_u32(uint32_t(rs_map_event_id(v, task))); return true;
    case FieldKind::kZero: link_put_u32(0); return true;
    case FieldKind::kNonZero: link_put_u32(v != 0); return true;
    case FieldKind::kBytes: {
      const long n = f.count_slot < 0 ? f.n : long(f.n) * slot(f.count_slot);
      return n <= 0 || link_put_bytes(wide_slot(f.slot), n);
    }
    case FieldKind::kBytesOrI32:
      if (wide_slot(f.slot) == 0) return link_put_u32(0), true;
      return link_put_bytes(wide_slot(f.slot), f.n);
    case FieldKind::kEnd: break;
  }
  return true;
}

// An element record's text as the station reads it: 8-bit, empty for a word
// that is no address.
bool put_element_text(int32_t word) {
  if (_qe_addr_check(word)) return link_put_text8(word);
  link_put_u8(0);
  return true;
}

// 82: the corners by s12, then the s12 element records at s11, kinds 6 and 10
// with their 8-bit texts.
bool put_move_box() {
  const int32_t n = slot(12);
  for (int k = n <= 0 ? 0 : 4; k < 8; ++k) link_put_u32(uint32_t(slot(k)));
  if (n <= 0) return true;
  const char* records = client_span(linkc_forward_state().task, wide_slot(11), 12L * n);
  if (!records) return false;
  for (int32_t i = 0; i < n; ++i) {
    const char* r = records + 12L * i;
    linkc_put(r, 12);
    int32_t word;
    std::memcpy(&word, r + 4, 4);
    const int kind = r[0] & 0x3f;
    if ((kind == 6 || kind == 10) && word != 0 && !put_element_text(word)) return false;
  }
  return true;
}

// 99: the text's length in units, then the text as chunk frames.
bool put_dialog_text() {
  std::u16string t;
  if (wide_slot(2) != 0 && !client_text16(wide_slot(2), &t)) return false;
  const long units = t.empty() ? 0 : long(t.size()) - 1;
  link_put_u32(uint32_t(units));
  if (units == 0) return true;
  link_translate_references(t.data(), units, linkc_forward_state().task);
  linkc_send_frame();
  linkc_send_chunk_frames(t.data(), 2 * units, server_area().data_size());
  return true;
}

// 138: per entry of the array at s0 (28 bytes): the texts of words 0 and 2,
// words 3 and 4.
bool put_popup_menu() {
  const int32_t n = slot(1);
  if (n <= 0) return true;
  const char* entries = client_span(linkc_forward_state().task, wide_slot(0), 28L * n);
  if (!entries) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t w[5];
    std::memcpy(w, entries + 28L * i, sizeof w);
    for (int k : {0, 2}) {
      if (w[k] == 0) link_put_u16(0);
      else if (!link_put_text16(w[k])) return false;
    }
    link_put_u32(uint32_t(w[3]));
    link_put_u32(uint32_t(w[4]));
  }
  return true;
}

// The fields of bulk rows that depend on slots.
bool put_bulk_fields(int32_t command) {
  if (command == 47) {
    if (slot(6) == 22) link_put_u32(uint32_t(slot(3)));
    return link_put_text16_or_null(wide_slot(5));
  }
  if (command == 102) {
    if (slot(2) != 5 && slot(2) != 16) return link_put_text16_or_null(wide_slot(5));
    link_put_u32(uint32_t(slot(6)));
    link_put_u32(uint32_t(slot(7)));
  }
  return true;
}

// The client's bulk data of the command, when its slots say it sends any.
bool run_bulk_step(int32_t command) {
  const int32_t task = linkc_forward_state().task;
  auto part = [&](BulkData kind, bool first) { return forward_client_bulk(command, task, kind, first); };
  bool sent = true, any = true;
  switch (command) {
    case 3: case 108:
      if (slot(4) < 1) return true;
      sent = part(BulkData::kIdentifiers, true);
      for (BulkData next : {BulkData::kRaw, BulkData::kText}) {
        if (!sent || (next == BulkData::kRaw && slot(6) <= 0)) continue;
        if (task_module* m = server_area().module(task)) m->header.status = 5;
        tsleep(1);
        sent = part(next, false);
      }
      break;
    case 9: any = wide_slot(2) != 0 && slot(3) > 0; sent = !any || part(BulkData::kElements, true); break;
    case 73:
      any = wide_slot(2) != 0 && (slot(5) & 0xff) != 0 && slot(3) > 0;
      sent = !any || part(BulkData::kElements, true);
      break;
    case 47: any = wide_slot(2) != 0; sent = !any || part(BulkData::kText, true); break;
    case 102:
      any = slot(2) == 5 || slot(2) == 16;
      sent = !any || part(BulkData::kText, true);
      break;
    case 160: case 184: sent = part(BulkData::kText, true); break;
    case 129: case 185: case 232: any = slot(3) > 0; sent = !any || part(BulkData::kRaw, true); break;
    default: return true;
  }
  if (!any) return true;
  // A client that stopped between chunks: the station still gets a last,
  // empty record.
  if (!sent) link_put_u32(uint32_t(command)), link_put_u32(0), link_put_u32(0);
  return finish_client_bulk();
}

// 20: the icon by kind; for kind 0 QeLinkC reads the client's icon file
// itself and sends it as kind 1.
bool put_install_icon() {
  constexpr long kIcon = 766;
  const int32_t kind = slot(1) & 15;
  if (kind == 1) return link_put_bytes(wide_slot(5), kIcon);
  if (kind == 2) {
    link_put_u32(uint32_t(rs_map_station(slot(5), linkc_forward_state().task)));
    link_put_u32(uint32_t(slot(6)));
    link_put_u32(uint32_t(slot(7)));
    return true;
  }
  if (kind != 0) return true;
  long room = 0;
  const char* path = client_at(linkc_forward_state().task, wide_slot(5), &room);
  if (!path || !std::memchr(path, 0, size_t(room))) return false;
  std::vector<uint8_t> icon(kIcon, 0);
  if (FILE* file = std::fopen(path, "rb")) {
    (void)std::fread(icon.data(), 1, icon.size(), file);
    std::fclose(file);
  }
  // The kind is the record's first field, behind the command number.
  const uint16_t as_read = uint16_t((slot(1) & ~15) | 1);
  std::memcpy(linkc().send.data() + kLinkcSendHead + linkc_forward_state().record_start + 4, &as_read, 2);
  linkc_put(icon.data(), kIcon);
  return true;
}

// 181: the client's parameter words and its texts (joined, each line ending
// in LF), each as chunk frames. Words go exactly when the station reads them:
// s6 0 or at least 0x20000000.
bool put_para_obj() {
  const int32_t task = linkc_forward_state().task;
  const int32_t n = slot(4);
  const uint32_t flags = uint32_t(slot(6));
  std::vector<uint8_t> words, texts;
  if (n > 0 && (!collect_client_bulk(task, false, true, &words) || !collect_client_bulk(task, true, false, &texts)))
    return true;  // the client went away: the record goes alone
  words.resize(4 * size_t(std::max(n, 0)), 0);
  const long piece = server_area().data_size();
  linkc_send_frame();
  if (n > 0 && (flags == 0 || flags >= 0x20000000u)) linkc_send_chunk_frames(words.data(), long(words.size()), piece);
  if (flags == 0 || (slot(6) != -1 && (flags & 0x10000000u))) {
    std::u16string t(texts.size() / 2, u'\0');
    std::memcpy(t.data(), texts.data(), t.size() * 2);
    link_translate_references(t.data(), long(t.size()), task);
    linkc_send_chunk_frames(t.data(), long(t.size()) * 2, piece);
  }
  return true;
}

// Fields that depend on other slots or on the station.
bool put_codec_fields(int32_t command, LayoutCodec codec) {
  const int32_t task = linkc_forward_state().task;
  switch (codec) {
    case LayoutCodec::kFormDraw: {
      const uint32_t s2 = uint32_t(slot(2)), s3 = uint32_t(slot(3));
      // The record already holds s0, s2, s3: s2 is rewritten in place.
      if (s3 != 0xffffffffu && (s3 & 0x112) == 0x112) {
        const int32_t station = rs_map_station(int32_t(s2 >> 24), task);
        const uint32_t mapped = (s2 & 0x00ffffffu) | (uint32_t(station) << 24);
        std::memcpy(linkc().send.data() + kLinkcSendHead + linkc().write_pos - 8, &mapped, 4);
      }
      return true;
    }
    case LayoutCodec::kEtextValid:
      if (wide_slot(1) == 0) {
        const std::vector<uint8_t> zeros(512);
        linkc_put(zeros.data(), 512);
        return true;
      }
      return link_put_bytes(wide_slot(1), 512);
    case LayoutCodec::kSizeOf:
      if (linkc_forward_state().station_version >= 7302) link_put_u32(uint32_t(slot(0)));
      else link_put_u16(uint16_t(slot(0)));
      return true;
    case LayoutCodec::kPixels: {
      const bool pixels = wide_slot(2) != 0;
      link_put_u32(uint32_t(pixels ? slot(3) : 0));
      link_put_u32(uint32_t(slot(4)));
      return !pixels || slot(3) <= 0 || link_put_bytes(wide_slot(2), 12L * slot(3));
    }
    case LayoutCodec::kWorkArea:
      link_put_u16(uint16_t(slot(0) | ((uint32_t(slot(1)) >> 28) == 4 ? 0x4000 : 0)));
      link_put_u16(uint16_t(slot(1)));
      return true;
    case LayoutCodec::kLtext:
      if (slot(2) == 2) link_put_u32(uint32_t(slot(5)));
      return true;
    case LayoutCodec::kFileList: {
      // The client library leaves the directory at area+32, its patterns
      // behind it; both are read inside the area only.
      long size = 0;
      const char* area = client_area(task, &size);
      if (!area) return false;
      const long dir = area_text16(area, size, 32);
      if (dir < 0) return false;
      return slot(1) <= 0 || area_text16(area, size, 40 + 4 * dir) >= 0;
    }
    case LayoutCodec::kTabs:
      if (uint32_t(slot(1)) >> 16) link_put_u16(uint16_t(uint32_t(slot(1)) >> 16));
      return true;
    case LayoutCodec::kFontSize:
      link_put_u8(slot(4) != 0);
      return true;
    case LayoutCodec::kMoveBox: return put_move_box();
    case LayoutCodec::kDialogText: return put_dialog_text();
    case LayoutCodec::kObjInsert:
      if (slot(1) == 15 || slot(1) == 16) link_put_u32(uint32_t(slot(5))), link_put_u32(uint32_t(slot(6)));
      return true;
    case LayoutCodec::kAreaPath: {
      if (command == 205 && slot(1) != -1) return true;
      long size = 0;
      const char* area = client_area(task, &size);
      return area && area_text16(area, size, 44) >= 0;
    }
    case LayoutCodec::kPopupMenu: return put_popup_menu();
    case LayoutCodec::kInstallIcon: return put_install_icon();
    case LayoutCodec::kParaObj: return put_para_obj();
    case LayoutCodec::kTaskIcon:
      if (slot(0) == 0) return link_put_text8(wide_slot(1));
      if (slot(0) == 1) return link_put_bytes(wide_slot(1), 766);
      if (slot(0) == 2) {
        link_put_u32(uint32_t(rs_map_station(slot(1), task)));
        link_put_u32(uint32_t(slot(2)));
        link_put_u32(uint32_t(slot(3)));
      }
      return true;
    case LayoutCodec::kBulk: return put_bulk_fields(command);
    case LayoutCodec::kBitmap: {
      if (wide_slot(3) == 0) return true;
      const long n = std::labs(long(slot(4)));
      const char* bitmap = client_span(task, wide_slot(3), n);
      if (!bitmap) return false;
      ForwardState& f = linkc_forward_state();
      if (slot(4) < 0) f.forward_bitmaps = false;
      const bool no_ack = f.no_ack;
      f.no_ack = no_ack || slot(2) < 0;
      linkc_send_bulk_block(command, bitmap, n);
      f.no_ack = no_ack;
      return true;
    }
    default: break;
  }
  return true;
}

// A reply to a station's request: the result, the error number after -1,
// the row's fields and, for 165 and 248, the data as chunk frames.
bool put_reply(int32_t command, const CommandLayout& row) {
  const int32_t result = slot(0);
  link_put_u32(uint32_t(result));
  if (result == -1) link_put_u32(uint32_t(link_error_number(linkc_forward_state().error)));
  for (const LayoutField& f : row.request) {
    if (f.kind == FieldKind::kEnd) break;
    if (!put_field(f)) return false;
  }
  if (command == 212) {
    const auto* first = reinterpret_cast<const FileListEntry*>(wide_slot(4));
    const auto* second = reinterpret_cast<const FileListEntry*>(wide_slot(5));
    const std::u16string list = format_file_list(first, first ? slot(2) : 0, second, second ? slot(3) : 0);
    link_put_u32(uint32_t(list.size()));
    linkc_send_frame();
    linkc_send_chunk_frames(list.data(), long(list.size()) * 2, server_area().data_size());
  }
  if ((command == 165 || command == 248) && result > 0) {
    // One frame of s0 bytes could pass the header's 99,999: pieces instead.
    link_put_u32(0);
    const intptr_t data = wide_slot(command == 165 ? 11 : 2);
    linkc_send_frame();
    linkc_send_chunk_frames(reinterpret_cast<const void*>(data), result, server_area().data_size());
  }
  return true;
}

bool put_fields(int32_t command) {
  const CommandLayout* row = command_layout(command);
  if (row && row->codec == LayoutCodec::kReply) return put_reply(command, *row);
  if (!row || row->all_slots) {
    for (int k = 0; k < linkc_forward_state().count && k < kMaxSlots; ++k) link_put_u32(uint32_t(slot(k)));
    return true;
  }
  for (const LayoutField& f : row->request) {
    if (f.kind == FieldKind::kEnd) break;
    if (!put_field(f)) return false;
  }
  return put_codec_fields(command, row->codec);
}

bool waits_for_answer(int32_t command) {
  const CommandLayout* row = command_layout(command);
  if (command == 173) return (linkc_settings().flags & 0x80) != 0;
  if (command == 116) return slot(4) == 0;
  if (row && row->answered) return true;
  return command != 20 && linkc_command_awaits_answer(command);
}

const char* command_name(int32_t command) {
  return command >= 0 && command < 256 && command_name_table[size_t(command)] ? command_name_table[size_t(command)]
                                                                               : "";
}

void log_request(int32_t command) {
  const LinkcLink& l = linkc();
  const ForwardState& f = linkc_forward_state();
  const long ms = long(qe_get_ticks() - l.start_ms);
  if (command >= 300) return link_log("QeLinkC: write_to(cmd=%ld)\n", long(command));
  const task_entry* e = server_area().entry(f.task);
  if (!e) return link_log("%ld: QeLinkC: write_to(cmd=%s)\n", ms, command_name(command));
  char name[128];
  entry_name(*e, name, sizeof name);
  std::string line(f.count <= 0 ? 1 : 0, ')');
  char part[32];
  for (int k = 0; k < f.count; ++k) {
    std::snprintf(part, sizeof part, k + 1 < f.count ? "%ld," : "%ld)", long(f.slots[k]));
    line += part;
  }
  link_log("%ld: %s(%ld): (%ld) %s(%s\n", ms, name, long(e->pid), long(command), command_name(command), line.c_str());
}

// Receives frames until the awaited command's; the result, the frame left
// at the answer's fields. False in `answered` when the wait ended otherwise.
int32_t await_answer(int32_t command, bool* answered) {
  LinkcLink& l = linkc();
  linkc_forward_state().queued = 0;
  linkc_send_frame();
  const int32_t before = l.awaited_answer;
  l.awaited_answer = command;
  int32_t result = 0;
  *answered = false;
  while (!l.ending) {
    int32_t task_word = 0;
    const int32_t got = linkc_next_item(&task_word, 0);
    if (got == 174) link_get_u32();  // its one word, before the comparison
    if (got == 0) {  // the station killed the task
      result = int32_t(link_get_u32());
      break;
    }
    if (got == command) {
      *answered = true;
      break;
    }
  }
  l.awaited_answer = before;
  return result;
}

}  // namespace

std::u16string format_file_list(const FileListEntry* first, int32_t n1, const FileListEntry* second, int32_t n2) {
  std::u16string out;
  auto add = [&](const FileListEntry& e) {
    if (e.name) out += e.name;
    out += u',';
    if (e.detail) out += e.detail;
    out += u',';
    char values[80];
    std::snprintf(values, sizeof values, "%ld,%ld,%ld,%ld,%ld\n", long(e.values[0]), long(e.values[1]),
                  long(e.values[2]), long(e.values[3]), long(e.values[4]));
    for (const char* c = values; *c; ++c) out += char16_t(*c);
  };
  for (int32_t i = 0; i < n1; ++i) add(first[i]);
  for (int32_t i = 0; i < n2; ++i) add(second[i]);
  return out;
}

ForwardState& linkc_forward_state() {
  static ForwardState s;
  return s;
}

void link_put_u32(uint32_t v) { linkc_put(&v, 4); }
void link_put_u16(uint16_t v) { linkc_put(&v, 2); }
void link_put_u8(uint8_t v) { linkc_put(&v, 1); }

bool link_put_text8(intptr_t s) {
  if (!_qe_addr_check(s)) return link_put_u32(uint32_t(s)), true;
  long room = 0;
  const char* p = memory_at(s, &room);
  const void* end = !p ? nullptr : linkc_forward_state().own_memory ? p + std::strlen(p) : std::memchr(p, 0, size_t(room));
  if (!end) return false;
  linkc_put(p, long(static_cast<const char*>(end) - p) + 1);
  return true;
}

bool link_put_text16(intptr_t s) {
  if (!_qe_addr_check(s)) return link_put_u32(uint32_t(s)), true;
  std::u16string t;
  if (!client_text16(s, &t)) return false;
  put_text16_units(t);
  return true;
}

bool link_put_text16_or_null(intptr_t s) {
  if (!_qe_addr_check(s)) return link_put_u32(uint32_t(s)), true;
  std::u16string t;
  if (!client_text16(s, &t)) return false;
  if (t[0] == 0) return link_put_u32(0), true;
  put_text16_units(t);
  return true;
}

bool link_put_bytes(intptr_t address, long n) {
  if (n == -1) {
    std::u16string t;
    if (!client_text16(address, &t)) return false;
    put_text16_units(t);
    return true;
  }
  const char* p = linkc_forward_state().own_memory ? reinterpret_cast<const char*>(address)
                                                   : client_span(linkc_forward_state().task, address, n);
  if (!p || n < 0) return false;
  linkc_put(p, n);
  return true;
}

void link_translate_references(char16_t* text, long units, int32_t task) {
  const bool tasks = (linkc_settings().flags & 0x80) != 0;
  for (long i = 0; i + kReferenceUnits - 1 < units; ++i) {
    if (text[i] != kReference) continue;
    const int32_t station = rs_map_station(int32_t(text[i + 1]) - '0', task);
    // An unknown resource keeps its number: the station reports it missing.
    if (station != -1) text[i + 1] = char16_t('0' + station);
    if (station == -5 && tasks) {
      if (const task_entry* e = server_area().entry(int32_t(text[i + 2]) - '0'))
        text[i + 2] = char16_t('0' + e->wake_window);
    }
    i += kReferenceUnits - 1;
  }
}

int32_t linkc_forward_request(int32_t command, int32_t task, int32_t count, const intptr_t* words) {
  const int own_error = errno;  // a reply's failure, before anything here changes it
  const task_entry* e = server_area().entry(task);
  if (e && e->pid == -1) return -1;
  intptr_t s[kMaxSlots] = {};
  std::copy(words, words + std::clamp<int32_t>(count, 0, kMaxSlots), s);
  LinkcLink& l = linkc();
  if (l.ending) return 0;
  if ((command == 4 || command == 174 || command == 217 || command == 219) && e)
    qe_write_proto_ctrl(44, nullptr, &command, 4);
  ForwardState& f = linkc_forward_state();
  f.task = task, f.slots = s, f.count = std::min<int32_t>(count, kMaxSlots);
  f.error = own_error;
  // Replies (from QeLinkC's file service) and the announcement of a client
  // (173) carry QeLinkC's own addresses.
  const CommandLayout* row = command_layout(command);
  f.own_memory = command == 173 || (row && row->codec == LayoutCodec::kReply);
  if (l.debug) log_request(command);
  // A frame carries the records of one task.
  if (l.write_pos > 0 && e && l.task_word != e->pid) linkc_send_frame();
  if (e) l.task_word = e->pid;
  if (command == 217) f.killed = true;
  const long start = l.write_pos;
  f.record_start = start;
  const int32_t sent_as = command == 229 && !l.new_numbering ? 212 : command;
  link_put_u32(uint32_t(sent_as));
  if (!put_fields(command)) {
    l.write_pos = start;
    f.slots = nullptr;
    return fail_request(kWrongAddress, __LINE__);
  }
  if (row && row->codec == LayoutCodec::kBulk && !run_bulk_step(command)) {
    f.slots = nullptr;
    return 0;  // the session ended
  }
  // 173, 174 and the 219 probe answer whoever forwards them.
  const bool forced = command == 4 || command == 173 || command == 174 || command == 219;
  if (!l.answer_mode && !forced) {
    linkc_send_frame();
    linkc_apply_local_copy(command, task, s, 0);
    f.slots = nullptr;
    return 0;
  }
  if (!waits_for_answer(command)) {
    ++f.queued;
    linkc_apply_local_copy(command, task, s, 0);
    f.slots = nullptr;
    return 0;
  }
  bool answered = false;
  int32_t result = await_answer(sent_as, &answered);
  if (answered && command == 173) result = int32_t(link_get_u32());  // the station's task number
  if (answered && command != 173 && command != 219) {
    result = int32_t(link_get_u32());
    if (command == 105 && result != -1) result &= 0xffff;  // the station's 16-bit count
    client_set_result(task, result);
    if (l.debug)
      link_log("    %ld: received answer, %ld bytes, ret=%ld\n", long(qe_get_ticks() - l.start_ms),
               long(l.in.length), long(result));
    result = linkc_read_answer(command, task, s, result);
    linkc_apply_local_copy(command, task, s, result);
    // The station's own error record stays there: the client gets a fresh one.
    if (result == int32_t(QE_FAILURE)) {
      int32_t args[kMaxSlots];
      for (int k = 0; k < kMaxSlots; ++k) args[k] = int32_t(s[k]);
      fill_error_record(command, 0, f.count, args, 0);
    }
  }
  f.slots = nullptr;
  return result;
}

}  // namespace qe::link
