// List queries: the lines, selection and marked lines of a list as one text,
// the list's lengths, its mark bytes and its tab stops.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "client_args.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/text/edit/clipboard.h"
#include "server/text/lists/list_texts.h"
#include "server/text/edit/clipboard.h"
#include "text_queries.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kNotAList = 0x0F0AD602;
// Room a text in the reply keeps free behind it, in units.
constexpr size_t kReplySpare = 20;
constexpr size_t kLongTextMin = 65000;
// The reply text starts at argument slot 8.
constexpr size_t kReplyTextSlot = 8;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

list_rec* list_of(const obj_rec* r) {
  RscGlobals& g = rsc();
  if (r->typ != QE_L_BOX || r->structur < 0 || r->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[r->structur];
}

int32_t lines_of(const list_rec* l) { return l && l->lines ? l->line_count : 0; }

bool marked(const list_rec* l, int32_t i) { return l->marks && (l->marks[i / 8] >> (i % 8)) & 1; }

size_t line_length(const list_rec* l, int32_t i) { return l->lines[i] ? wlen(l->lines[i]) : 0; }

std::u16string joined(const list_rec* l, bool marked_only) {
  std::u16string out;
  bool first = true;
  for (int32_t i = 0; i < lines_of(l); ++i) {
    if (marked_only && !marked(l, i)) continue;
    if (!first) out += u'\n';
    first = false;
    if (l->lines[i]) out += l->lines[i];
  }
  return out;
}

// The eleven information words of a list.
void ltext_info(const obj_rec* r, const list_rec* l, int32_t out[11]) {
  const int32_t n = lines_of(l);
  auto inside = [n](int32_t line) { return line >= 0 && line < n; };
  TextSelection s;
  get_text_selection(r, &s);
  out[0] = l->current;
  out[1] = inside(l->current) ? s.cursor_column : 0;
  out[2] = s.start_line;
  out[3] = inside(s.start_line) ? s.start_column : 0;
  out[4] = s.end_line;
  out[5] = inside(s.end_line) ? s.end_column : 0;
  out[6] = r->event_mode;
  int64_t all = 0, marks = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t len = int64_t(line_length(l, i)) + 1;
    all += len;
    if (marked(l, i)) marks += len;
  }
  out[7] = int32_t(std::min<int64_t>(all, INT32_MAX));
  out[8] = s.characters;
  out[9] = int32_t(std::min<int64_t>(marks, INT32_MAX));
  std::u16string clip;
  out[10] = clipboard_paste(nullptr, &clip);
}

// A long text for the client: the task's own "qe_ltext%ld", read and deleted by it.
bool long_text_module(int32_t task, const std::u16string& text) {
  char name[32];
  std::snprintf(name, sizeof name, "qe_ltext%ld", long(task));
  const size_t units = std::max(text.size(), kLongTextMin);
  auto* view = static_cast<char16_t*>(qe_create_shared_memory(name, long(units * 2 + kReplySpare), 0));
  if (!view) return false;
  std::memcpy(view, text.data(), text.size() * 2);
  view[text.size()] = 0;
  qe_shared_memory_close(name);
  return true;
}

}  // namespace

namespace handlers {

int32_t get_ltext(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  list_rec* l = list_of(r);
  if (!l) return fail(kNotAList);
  const int32_t type = c.arg[2], text_at = c.arg[3], marks_at = c.arg[4], size = c.arg[5];
  int32_t info[11];
  ltext_info(r, l, info);
  for (int k = 0; k < 2; ++k)
    if (_qe_addr_check(c.arg[6 + k]) && !c.reply(c.arg[6 + k], info[k])) return fail_request(kWrongAddress, __LINE__);

  std::u16string text;
  size_t marks_copied = 0;
  uint8_t* marks_out = nullptr;
  if (type == 0) {
    text = joined(l, false);
  } else if (type == 1) {
    text = ltext_selected_text(r);
  } else if (type == 2) {
    if (_qe_addr_check(marks_at) && size > 0) {
      marks_copied = std::min<size_t>({size_t(size), size_t(mark_bytes(lines_of(l))), client_room(c, marks_at)});
      marks_out = static_cast<uint8_t*>(c.resolve(marks_at, marks_copied ? marks_copied : 1));
      if (!marks_out) return fail_request(kWrongAddress, __LINE__);
      if (l->marks) std::memcpy(marks_out, l->marks, marks_copied);
      else std::memset(marks_out, 0, marks_copied);
    }
    text = joined(l, true);
    if (l->marks) std::memset(l->marks, 0, size_t(mark_bytes(l->line_count)));
  } else {
    return 0;
  }
  if (text.empty()) {
    if (marks_out) std::memset(marks_out, 0, marks_copied);
    return 0;
  }
  // The text argument, else the reply behind the mark bytes, else the long-text module.
  char16_t* place = nullptr;
  size_t room = 0;
  if (_qe_addr_check(text_at)) {
    room = client_room(c, text_at) / 2;
    place = room ? static_cast<char16_t*>(c.resolve(text_at, room * 2)) : nullptr;
    if (!place) return fail_request(kWrongAddress, __LINE__);
  } else {
    // Behind the mark bytes the caller asked for, whether or not this kind sends them.
    const size_t offset = kReplyTextSlot * 4 + (_qe_addr_check(marks_at) ? size_t(std::max(size, 0)) : 0);
    if (c.args && offset < c.room) {
      place = reinterpret_cast<char16_t*>(c.args + offset);
      room = (c.room - offset) / 2;
    }
  }
  // Behind odd mark counts the place is not aligned: bytes are copied.
  const char16_t zero = 0;
  if (place && text.size() + kReplySpare <= room) {
    std::memcpy(place, text.data(), text.size() * 2);
    std::memcpy(place + text.size(), &zero, 2);
  } else {
    if (place && room) std::memcpy(place, &zero, 2);
    if (!long_text_module(c.task, text)) return fail_request(kWrongAddress, __LINE__);
  }
  return int32_t(std::min<size_t>(text.size(), INT32_MAX));
}

int32_t get_ltext_info(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  const list_rec* l = list_of(r);
  if (!l) return fail(kNotAList);
  int32_t info[11];
  ltext_info(r, l, info);
  for (int k = 0; k < 11; ++k)
    if (_qe_addr_check(c.arg[2 + k]) && !c.reply(c.arg[2 + k], info[k])) return fail_request(kWrongAddress, __LINE__);
  return 0;
}

int32_t get_lmarken(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  const uint8_t* marks = nullptr;
  int32_t lines = 0;
  if (r->typ == QE_L_BOX) {
    const list_rec* l = list_of(r);
    marks = l ? l->marks : nullptr;
    lines = lines_of(l);
  } else if (r->typ == QE_I_BOX) {
    int32_t n = 0;
    const ltext_rec* t = ltext_table(&n);
    t = t && r->structur >= 0 && r->structur < n ? &t[r->structur] : nullptr;
    marks = t ? t->marks : nullptr;
    lines = t && t->lines ? t->line_count : 0;
  } else {
    return fail(0x070A0202);
  }
  if (!marks) return 0;
  int32_t offset = c.arg[3], length = c.arg[4];
  if (offset % 1024 != 0 || offset < 0) {
    length = offset;
    offset = 0;
  }
  const int32_t have = mark_bytes(lines);
  length = std::max(0, std::min(length, have - offset));
  if (length == 0) return 0;
  void* out = c.resolve(c.arg[2], size_t(length));
  if (!out) return fail_request(kWrongAddress, __LINE__);
  std::memcpy(out, marks + offset, size_t(length));
  return length;
}

int32_t get_tabs(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1] & 0xFFFFFF);
  if (!r) return -1;
  const list_rec* l = list_of(r);
  if (!l) return fail(kNotAList);
  const int32_t table = int32_t(uint32_t(c.arg[1]) >> 24), out = c.arg[3];
  if (!_qe_addr_check(out)) return fail(0x0709BA01);
  if (_qe_addr_check(c.arg[2]) && !c.reply(c.arg[2], (r->handle >> 17) & 1)) return fail_request(kWrongAddress, __LINE__);
  const int32_t columns = l->tab_count;
  if (columns <= 0) return 0;
  if (table == 5 || table == 6) {
    const char16_t* h = row_texts(*l, table - 5) && row_text_count(*l, table - 5) > 0 ? row_texts(*l, table - 5)[0] : nullptr;
    const std::u16string text = h ? h : u"";
    const size_t bytes = (text.size() + 1) * 2;
    void* place = c.resolve(out, bytes);
    if (!place) return fail_request(kWrongAddress, __LINE__);
    std::memcpy(place, text.c_str(), bytes);
    return int32_t((text.size() * 2 + 8) / 4);
  }
  const int32_t* values = table >= 1 && table <= 4 ? cell_table(*l, table - 1) : l->tabs;
  void* place = c.resolve(out, size_t(columns) * 4);
  if (!place) return fail_request(kWrongAddress, __LINE__);
  if (values) std::memcpy(place, values, size_t(columns) * 4);
  else std::memset(place, 0, size_t(columns) * 4);
  return columns;
}

}  // namespace handlers
}  // namespace qe
