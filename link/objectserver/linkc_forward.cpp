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
#include "library/trace/trace_internal.h"
#include "library/transport/command_table.h"
#include "link/frames/answered_commands.h"
#include "link/frames/command_layouts.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_answers.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_row_encoders.h"
#include "link/objectserver/linkc_local_copy.h"
#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_execute.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"

namespace qe::link {

constexpr char16_t kReference = 4;
constexpr long kReferenceUnits = 8;
constexpr long kMaxSlots = 14;

int32_t forwarded_slot(int k) {
  const ForwardState& f = linkc_forward_state();
  return k < f.count && k < kMaxSlots ? int32_t(f.slots[k]) : 0;
}
intptr_t forwarded_word(int k) {
  const ForwardState& f = linkc_forward_state();
  return k < f.count && k < kMaxSlots ? f.slots[k] : 0;
}

// The UTF-16 text at the address, terminator included; false when it does not
// end inside the module.
static const char* memory_at(intptr_t address, long* room) {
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
  const int32_t v = forwarded_slot(f.slot);
  const int32_t task = linkc_forward_state().task;
  switch (f.kind) {
    case FieldKind::kI32: link_put_u32(uint32_t(v)); return true;
    case FieldKind::kI16: link_put_u16(uint16_t(v)); return true;
    case FieldKind::kI8: link_put_u8(uint8_t(v)); return true;
    case FieldKind::kText8: return link_put_text8(forwarded_word(f.slot));
    case FieldKind::kText16: return link_put_text16(forwarded_word(f.slot));
    case FieldKind::kText16Null: return link_put_text16_or_null(forwarded_word(f.slot));
    case FieldKind::kRsc: link_put_u32(uint32_t(rs_map_station(v, task))); return true;
    case FieldKind::kRscId: link_put_u32(uint32_t(rs_map_event_id(v, task))); return true;
    case FieldKind::kZero: link_put_u32(0); return true;
    case FieldKind::kNonZero: link_put_u32(v != 0); return true;
    case FieldKind::kBytes: {
      const long n = f.count_slot < 0 ? f.n : long(f.n) * forwarded_slot(f.count_slot);
      return n <= 0 || link_put_bytes(forwarded_word(f.slot), n);
    }
    case FieldKind::kBytesOrI32:
      if (forwarded_word(f.slot) == 0) return link_put_u32(0), true;
      return link_put_bytes(forwarded_word(f.slot), f.n);
    case FieldKind::kEnd: break;
  }
  return true;
}

// Fields that depend on other slots or on the station.
static bool put_codec_fields(int32_t command, LayoutCodec codec) {
  const int32_t task = linkc_forward_state().task;
  switch (codec) {
    case LayoutCodec::kFormDraw: {
      const uint32_t s2 = uint32_t(forwarded_slot(2)), s3 = uint32_t(forwarded_slot(3));
      // The record already holds s0, s2, s3: s2 is rewritten in place.
      if (s3 != 0xffffffffu && (s3 & 0x112) == 0x112) {
        const int32_t station = rs_map_station(int32_t(s2 >> 24), task);
        const uint32_t mapped = (s2 & 0x00ffffffu) | (uint32_t(station) << 24);
        std::memcpy(linkc().send.data() + kLinkcSendHead + linkc().write_pos - 8, &mapped, 4);
      }
      return true;
    }
    case LayoutCodec::kEtextValid:
      if (forwarded_word(1) == 0) {
        const std::vector<uint8_t> zeros(512);
        linkc_put(zeros.data(), 512);
        return true;
      }
      return link_put_bytes(forwarded_word(1), 512);
    case LayoutCodec::kSizeOf:
      if (linkc_forward_state().station_version >= 7302) link_put_u32(uint32_t(forwarded_slot(0)));
      else link_put_u16(uint16_t(forwarded_slot(0)));
      return true;
    case LayoutCodec::kPixels: {
      const bool pixels = forwarded_word(2) != 0;
      link_put_u32(uint32_t(pixels ? forwarded_slot(3) : 0));
      link_put_u32(uint32_t(forwarded_slot(4)));
      return !pixels || forwarded_slot(3) <= 0 || link_put_bytes(forwarded_word(2), 12L * forwarded_slot(3));
    }
    case LayoutCodec::kWorkArea:
      link_put_u16(uint16_t(forwarded_slot(0) | ((uint32_t(forwarded_slot(1)) >> 28) == 4 ? 0x4000 : 0)));
      link_put_u16(uint16_t(forwarded_slot(1)));
      return true;
    case LayoutCodec::kLtext:
      if (forwarded_slot(2) == 2) link_put_u32(uint32_t(forwarded_slot(5)));
      return true;
    case LayoutCodec::kFileList: {
      // The client library leaves the directory at area+32, its patterns
      // behind it; both are read inside the area only.
      long size = 0;
      const char* area = client_area(task, &size);
      if (!area) return false;
      const long dir = area_text16(area, size, 32);
      if (dir < 0) return false;
      return forwarded_slot(1) <= 0 || area_text16(area, size, 40 + 4 * dir) >= 0;
    }
    case LayoutCodec::kTabs:
      if (uint32_t(forwarded_slot(1)) >> 16) link_put_u16(uint16_t(uint32_t(forwarded_slot(1)) >> 16));
      return true;
    case LayoutCodec::kFontSize:
      link_put_u8(forwarded_slot(4) != 0);
      return true;
    case LayoutCodec::kMoveBox: return put_move_box();
    case LayoutCodec::kDialogText: return put_dialog_text();
    case LayoutCodec::kObjInsert:
      if (forwarded_slot(1) == 15 || forwarded_slot(1) == 16) link_put_u32(uint32_t(forwarded_slot(5))), link_put_u32(uint32_t(forwarded_slot(6)));
      return true;
    case LayoutCodec::kAreaPath: {
      if (command == 205 && forwarded_slot(1) != -1) return true;
      long size = 0;
      const char* area = client_area(task, &size);
      return area && area_text16(area, size, 44) >= 0;
    }
    case LayoutCodec::kPopupMenu: return put_popup_menu();
    case LayoutCodec::kInstallIcon: return put_install_icon();
    case LayoutCodec::kParaObj: return put_para_obj();
    case LayoutCodec::kObjCopy: {
      if (forwarded_slot(5) == 0) return true;
      const std::vector<uint16_t> names = linkc_local_names(forwarded_slot(0), forwarded_slot(1), forwarded_slot(2));
      if (forwarded_slot(2) != -1) return link_put_u16(names.empty() ? 0 : names[0]), true;
      link_put_u16(uint16_t(names.size()));
      for (uint16_t n : names) link_put_u16(n);
      return true;
    }
    case LayoutCodec::kTaskIcon:
      if (forwarded_slot(0) == 0) return link_put_text8(forwarded_word(1));
      if (forwarded_slot(0) == 1) return link_put_bytes(forwarded_word(1), 766);
      if (forwarded_slot(0) == 2) {
        link_put_u32(uint32_t(rs_map_station(forwarded_slot(1), task)));
        link_put_u32(uint32_t(forwarded_slot(2)));
        link_put_u32(uint32_t(forwarded_slot(3)));
      }
      return true;
    case LayoutCodec::kBulk: return put_bulk_fields(command);
    case LayoutCodec::kRsLoad: return put_rs_load();
    case LayoutCodec::kBitmap: {
      if (forwarded_word(3) == 0) return true;
      ForwardState& f = linkc_forward_state();
      if (!f.forward_bitmaps) {  // switched off: the record says no bitmap follows
        const uint32_t none = 0;
        std::memcpy(linkc().send.data() + kLinkcSendHead + linkc().write_pos - 4, &none, 4);
        return true;
      }
      const long n = std::labs(long(forwarded_slot(4)));
      const char* bitmap = client_span(task, forwarded_word(3), n);
      if (!bitmap) return false;
      if (forwarded_slot(4) < 0) f.forward_bitmaps = false;
      const bool no_ack = f.no_ack;
      f.no_ack = no_ack || forwarded_slot(2) < 0;
      linkc_send_bulk_block(command, bitmap, n);
      f.no_ack = no_ack;
      return true;
    }
    default: break;
  }
  return true;
}

static bool put_fields(int32_t command) {
  const CommandLayout* row = command_layout(command);
  if (row && row->codec == LayoutCodec::kReply) return put_reply(command, *row);
  if (!row || row->all_slots) {
    for (int k = 0; k < linkc_forward_state().count && k < kMaxSlots; ++k) link_put_u32(uint32_t(forwarded_slot(k)));
    return true;
  }
  for (const LayoutField& f : row->request) {
    if (f.kind == FieldKind::kEnd) break;
    // The station changes these objects: the local copy learns they are its.
    if ((command == 104 || command == 123) && f.slot == 1 && f.kind == FieldKind::kI32) {
      linkc_mark_local_object(forwarded_slot(0), forwarded_slot(1));
      continue;
    }
    if (!put_field(f)) return false;
  }
  return put_codec_fields(command, row->codec);
}

static bool waits_for_answer(int32_t command) {
  const CommandLayout* row = command_layout(command);
  if (command == 173) return (linkc_settings().flags & 0x80) != 0;
  if (command == 116) return forwarded_slot(4) == 0;
  if (row && row->answered) return true;
  return command != 20 && linkc_command_awaits_answer(command);
}

static const char* command_name(int32_t command) {
  return command >= 0 && command < 256 && command_name_table[size_t(command)] ? command_name_table[size_t(command)]
                                                                               : "";
}

static void log_request(int32_t command) {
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
static int32_t await_answer(int32_t command, bool* answered) {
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
  if (end == p) linkc_mark_empty_text(1);
  return true;
}

bool link_put_text16(intptr_t s) {
  if (!_qe_addr_check(s)) return link_put_u32(uint32_t(s)), true;
  std::u16string t;
  if (!client_text16(s, &t)) return false;
  put_text16_units(t);
  if (t.size() == 1) linkc_mark_empty_text(2);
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
  if ((command == 4 || command == 174 || command == 217 || command == 219) && e) {
    const int32_t words[3] = {command, 0, 0};
    trace_words(44, nullptr, words, 3);
  }
  ForwardState& f = linkc_forward_state();
  f.answered = false;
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
  // The file list's reply goes to an older station as 229.
  const int32_t sent_as = command == 229 && !l.new_numbering ? 212
                          : command == 212 && f.own_memory && !l.new_numbering ? 229
                                                                               : command;
  link_put_u32(uint32_t(sent_as));
  if (!put_fields(command)) {
    l.write_pos = start;
    linkc_drop_empty_texts_from(start);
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
  f.answered = answered;
  if (answered && command == 173) result = int32_t(link_get_u32());  // the station's task number
  if (answered && command != 173 && command != 219) {
    result = int32_t(link_get_u32());
    // The station's 16-bit count; a refusal stays one.
    if (command == 105 && result != -1 && result != int32_t(0xff439eb2u)) result &= 0xffff;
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
