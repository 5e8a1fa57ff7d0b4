#include "link/objectserver/linkc_row_encoders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_bulk.h"
#include "link/objectserver/linkc_client_bulk.h"
#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "server/core/api_area_server.h"

namespace qe::link {

namespace {

// An element record's text as the station reads it: 8-bit, empty for a word
// that is no address.
bool put_element_text(int32_t word) {
  if (_qe_addr_check(word)) return link_put_text8(word);
  link_put_u8(0);
  return true;
}

}  // namespace

// 82: the corners by s12, then the s12 element records at s11, kinds 6 and 10
// with their 8-bit texts.
bool put_move_box() {
  const int32_t n = forwarded_slot(12);
  for (int k = n <= 0 ? 0 : 4; k < 8; ++k) link_put_u32(uint32_t(forwarded_slot(k)));
  if (n <= 0) return true;
  const char* records = client_span(linkc_forward_state().task, forwarded_word(11), 12L * n);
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
  if (forwarded_word(2) != 0 && !client_text16(forwarded_word(2), &t)) return false;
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
  const int32_t n = forwarded_slot(1);
  if (n <= 0) return true;
  const char* entries = client_span(linkc_forward_state().task, forwarded_word(0), 28L * n);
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
    if (forwarded_slot(6) == 22) link_put_u32(uint32_t(forwarded_slot(3)));
    return link_put_text16_or_null(forwarded_word(5));
  }
  if (command == 102) {
    if (forwarded_slot(2) != 5 && forwarded_slot(2) != 16) return link_put_text16_or_null(forwarded_word(5));
    link_put_u32(uint32_t(forwarded_slot(6)));
    link_put_u32(uint32_t(forwarded_slot(7)));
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
      if (forwarded_slot(4) < 1) return true;
      sent = part(BulkData::kIdentifiers, true);
      for (BulkData next : {BulkData::kRaw, BulkData::kText}) {
        if (!sent || (next == BulkData::kRaw && forwarded_slot(6) <= 0)) continue;
        if (task_module* m = server_area().module(task)) m->header.status = 5;
        tsleep(1);
        sent = part(next, false);
      }
      break;
    case 9: any = forwarded_word(2) != 0 && forwarded_slot(3) > 0; sent = !any || part(BulkData::kElements, true); break;
    case 73:
      any = forwarded_word(2) != 0 && (forwarded_slot(5) & 0xff) != 0 && forwarded_slot(3) > 0;
      sent = !any || part(BulkData::kElements, true);
      break;
    case 47: any = forwarded_word(2) != 0; sent = !any || part(BulkData::kText, true); break;
    case 102:
      any = forwarded_slot(2) == 5 || forwarded_slot(2) == 16;
      sent = !any || part(BulkData::kText, true);
      break;
    case 160: case 184: sent = part(BulkData::kText, true); break;
    case 129: case 185: case 232: any = forwarded_slot(3) > 0; sent = !any || part(BulkData::kRaw, true); break;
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
  const int32_t kind = forwarded_slot(1) & 15;
  if (kind == 1) return link_put_bytes(forwarded_word(5), kIcon);
  if (kind == 2) {
    link_put_u32(uint32_t(rs_map_station(forwarded_slot(5), linkc_forward_state().task)));
    link_put_u32(uint32_t(forwarded_slot(6)));
    link_put_u32(uint32_t(forwarded_slot(7)));
    return true;
  }
  if (kind != 0) return true;
  long room = 0;
  const char* path = client_at(linkc_forward_state().task, forwarded_word(5), &room);
  if (!path || !std::memchr(path, 0, size_t(room))) return false;
  std::vector<uint8_t> icon(kIcon, 0);
  if (FILE* file = std::fopen(path, "rb")) {
    (void)std::fread(icon.data(), 1, icon.size(), file);
    std::fclose(file);
  }
  // The kind is the record's first field, behind the command number.
  const uint16_t as_read = uint16_t((forwarded_slot(1) & ~15) | 1);
  std::memcpy(linkc().send.data() + kLinkcSendHead + linkc_forward_state().record_start + 4, &as_read, 2);
  linkc_put(icon.data(), kIcon);
  return true;
}

// 181: the client's parameter words and its texts (joined, each line ending
// in LF), each as chunk frames. Words go exactly when the station reads them:
// s6 0 or at least 0x20000000.
bool put_para_obj() {
  const int32_t task = linkc_forward_state().task;
  const int32_t n = forwarded_slot(4);
  const uint32_t flags = uint32_t(forwarded_slot(6));
  std::vector<uint8_t> words, texts;
  if (n > 0 && (!collect_client_bulk(task, false, true, &words) || !collect_client_bulk(task, true, false, &texts)))
    return true;  // the client went away: the record goes alone
  words.resize(4 * size_t(std::max(n, 0)), 0);
  const long piece = server_area().data_size();
  linkc_send_frame();
  if (n > 0 && (flags == 0 || flags >= 0x20000000u)) linkc_send_chunk_frames(words.data(), long(words.size()), piece);
  if (flags == 0 || (forwarded_slot(6) != -1 && (flags & 0x10000000u))) {
    std::u16string t(texts.size() / 2, u'\0');
    std::memcpy(t.data(), texts.data(), t.size() * 2);
    link_translate_references(t.data(), long(t.size()), task);
    linkc_send_chunk_frames(t.data(), long(t.size()) * 2, piece);
  }
  return true;
}

// A reply to a station's request: the result, the error number after -1,
// the row's fields and, for 165 and 248, the data as chunk frames.
bool put_reply(int32_t command, const CommandLayout& row) {
  const int32_t result = forwarded_slot(0);
  link_put_u32(uint32_t(result));
  if (result == -1) link_put_u32(uint32_t(link_error_number(linkc_forward_state().error)));
  for (const LayoutField& f : row.request) {
    if (f.kind == FieldKind::kEnd) break;
    if (!put_field(f)) return false;
  }
  if (command == 212) {
    const auto* first = reinterpret_cast<const FileListEntry*>(forwarded_word(4));
    const auto* second = reinterpret_cast<const FileListEntry*>(forwarded_word(5));
    const std::u16string list = format_file_list(first, first ? forwarded_slot(2) : 0, second, second ? forwarded_slot(3) : 0);
    link_put_u32(uint32_t(list.size()));
    linkc_send_frame();
    linkc_send_chunk_frames(list.data(), long(list.size()) * 2, server_area().data_size());
  }
  if ((command == 165 || command == 248) && result > 0) {
    // One frame of s0 bytes could pass the header's 99,999: pieces instead.
    link_put_u32(0);
    const intptr_t data = forwarded_word(command == 165 ? 11 : 2);
    linkc_send_frame();
    linkc_send_chunk_frames(reinterpret_cast<const void*>(data), result, server_area().data_size());
  }
  return true;
}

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

}  // namespace qe::link
