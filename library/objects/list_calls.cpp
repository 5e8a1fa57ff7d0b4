// List, table and mark calls: lines travel as text lists in chunks, marks in
// pieces of 1,024 bytes through the argument area, long list texts through the
// task's own "qe_ltext%ld".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/resources/resources.h"
#include "library/images/image_request.h"
#include "library/objects/lists.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"

namespace qe::objects {
namespace {

constexpr int32_t kAppendPosition = 100000000;
constexpr int kMarkChunk = 1024;
constexpr uint32_t kMarkSlot = 5;
constexpr uint32_t kTabSlot = 5;
constexpr uint32_t kElementTextSlot = 11;
constexpr uint32_t kLtextMarkSlot = 8;
constexpr uint32_t kLtextTextSlot = 11;
// Slot 10 carries the list's size, so the image list's text goes behind it.
constexpr uint32_t kImageListTextSlot = 11;

bool is_text_pointer(const void* p) { return p && is_pointer(reinterpret_cast<intptr_t>(p)); }

std::u16string widen(const char* text) {
  qe_wchar* w = alloc_wcs_from_ansi(text);
  std::u16string out = w ? w : u"";
  qe_free(w);
  return out;
}

// Copies 16-bit text inline from `slot`, cut where the area ends; the bytes used.
size_t put_units(ArgumentArea& area, uint32_t slot, const qe_wchar* text) {
  const size_t from = size_t{4} * slot;
  if (from + 2 > area.bytes.size()) return 0;
  const size_t room = (area.bytes.size() - from) / 2 - 1;
  size_t n = 0;
  while (text && n < room && text[n]) ++n;
  std::memcpy(area.bytes.data() + from, text, n * 2);
  std::memset(area.bytes.data() + from + n * 2, 0, 2);
  return n * 2 + 2;
}

// The row-by-row numbers as the tab text: TAB between numbers, LF between rows.
std::string tab_values_to_text(const int32_t* values, int rows, int per_row) {
  std::string text;
  char number[16];
  for (int r = 0; r < rows; ++r) {
    if (r) text += '\n';
    for (int k = 0; k < per_row; ++k) {
      if (k) text += '\t';
      std::snprintf(number, sizeof number, "%ld", long(values[size_t(r) * size_t(per_row) + size_t(k)]));
      text += number;
    }
  }
  return text;
}

// 8-bit lines (count -1: one text) as 16-bit copies, freed with the holder.
struct WideLines {
  std::vector<std::u16string> texts;
  std::vector<const qe_wchar*> pointers;
  const void* lines = nullptr;

  WideLines(const void* given, int count) : lines(given) {
    if (!is_text_pointer(given)) return;
    if (count == -1) {
      texts.push_back(widen(static_cast<const char*>(given)));
      lines = texts[0].c_str();
      return;
    }
    auto* narrow = static_cast<const char* const*>(given);
    texts.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) texts.push_back(widen(narrow[i] ? narrow[i] : ""));
    for (const auto& t : texts) pointers.push_back(t.c_str());
    lines = pointers.data();
  }
};

// The text of a long list reply from the task's "qe_ltext%ld", deleted afterwards.
int32_t read_long_text(qe_wchar* buffer, int32_t length) {
  char name[32];
  std::snprintf(name, sizeof name, "qe_ltext%ld", long(qe_get_task_table_id()));
  const auto* view = static_cast<const qe_wchar*>(qe_shared_memory_open(name));
  if (!view) return -1;
  // The module bounds what is read, whatever length the answer names.
  const size_t room = qe::image::module_size(name) / 2;
  size_t n = 0;
  while (n < size_t(length) && n + 1 < room && view[n]) ++n;
  std::memcpy(buffer, view, n * 2);
  buffer[n] = 0;
  qe_shared_memory_close(name);
  qe_free_shared_memory(name);
  return length;
}

}  // namespace

void pull_list_events(int tree, int object) {
  if (qe_catch_events(2)) qe_add_events_to_queue(qe_rs_name(), tree, object, 4);
}

}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_set_listW(int tree, int object, const void* lines, int count, int position, const qe_wchar* text,
                        int kind) {
  if (count == -1 && is_text_pointer(lines) && !*static_cast<const qe_wchar*>(lines)) {
    count = 0;
    lines = nullptr;
  }
  if (!lines && count < 0) count = 0;
  qe_flush();
  if (reinterpret_cast<intptr_t>(lines) == -1 || count == 0) lines = nullptr;
  const intptr_t text_slot = text_to_slot(9, text);
  const int32_t answer = _qe_set_fkt(QE_CMD_set_list, 9, intptr_t(tree), intptr_t(object),
                                     reinterpret_cast<intptr_t>(lines), intptr_t(count), intptr_t(position), text_slot,
                                     intptr_t(kind), intptr_t(-1), intptr_t(-1));
  if (kind < 10 || (kind >= 20 && kind <= 22)) pull_list_events(tree, object);
  return answer;
}

QE_API int qe_set_listA(int tree, int object, const void* lines, int count, int position, const char* text,
                        int kind) {
  WideLines wide(lines, count);
  const std::u16string t = is_text_pointer(text) ? widen(text) : u"";
  return qe_set_listW(tree, object, wide.lines, count, position,
                      is_text_pointer(text) ? t.c_str() : reinterpret_cast<const qe_wchar*>(text), kind);
}

QE_API int qe_change_listW(int tree, int object, int kind, const void* lines, int count, int position, int a,
                           int b) {
  if (kind >= 1 && kind <= 4 && count == 0) return -1;
  if (kind >= 1 && kind <= 3 && !lines) return -1;
  if (kind == QE_LIST_CHANGE_POS) {
    send(QE_CMD_obj_scroll, 5, tree, object, 0, a, 0);
    qe_set_pos(tree, object, b);
    return 0;
  }
  int list_kind = 20;
  if (kind == QE_LIST_REPLACE_LINES) list_kind = 21;
  if (kind == QE_LIST_APPEND_LINES) position = kAppendPosition;
  if (kind == QE_LIST_DEL_LINES) {
    list_kind = 22;
    lines = nullptr;
  }
  char pair[32];
  std::snprintf(pair, sizeof pair, "%ld,%ld", long(a), long(b));
  const std::u16string text = widen(pair);
  return qe_set_listW(tree, object, lines, count, position, text.c_str(), list_kind);
}

QE_API int qe_change_listA(int tree, int object, int kind, const void* lines, int count, int position, int a,
                           int b) {
  const bool convert = is_text_pointer(lines) && kind != 0 && kind != 4;
  WideLines wide(convert ? lines : nullptr, count);
  return qe_change_listW(tree, object, kind, convert ? wide.lines : lines, count, position, a, b);
}

QE_API int qe_set_linfo(int tree, int object, int a, int b, int c) {
  return send(QE_CMD_set_linfo_obj, 5, tree, object, a, b, c);
}

QE_API int qe_set_tabs(int tree, int object, int a, int n, const int32_t* tabs) {
  const size_t bytes = size_t(std::max(n, 0)) * 4;
  qe_queue_alloc(int32_t(bytes + 40));
  auto area = current_area();
  if (!area) return -1;
  if (tabs && bytes && 4 * kTabSlot + bytes <= area->bytes.size())
    std::memcpy(area->bytes.data() + 4 * kTabSlot, tabs, bytes);
  return send(QE_CMD_set_tabs, 5, tree, object, a, n, slot_address(*area, kTabSlot));
}

QE_API int qe_get_tabs(int tree, int object, int32_t* first, int32_t** tabs) {
  if (tabs) *tabs = nullptr;
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int32_t n = send(QE_CMD_get_tabs, 4, tree, object, slot_address(*area, 2), slot_address(*area, 4));
  if (failed(n) || n <= 0 || !tabs) return failed(n) ? -1 : n;
  if (first) copy_reply(*area, 2, first, 4);
  auto* out = static_cast<int32_t*>(qe_calloc(n, 4));
  if (out) copy_reply(*area, 4, out, size_t(n) * 4);
  *tabs = out;
  return n;
}

QE_API int qe_set_tab_ext(int tree, int object, int kind, const void* values, int rows, int per_row) {
  if (kind == QE_TAB_TEMPLATE || kind == QE_TAB_VALIDITY) return qe_set_listA(tree, object, values, rows, 0, nullptr, kind);
  if (!values) {
    qe_set_listA(tree, object, nullptr, -1, 0, nullptr, kind);
    return -1;
  }
  if (rows <= 0) rows = 1;
  const std::string text = tab_values_to_text(static_cast<const int32_t*>(values), rows, std::max(per_row, 0));
  return qe_set_listA(tree, object, text.c_str(), -1, 0, nullptr, kind);
}

QE_API int qe_set_tab_elementW(int tree, int object, int a, int b, const qe_wchar* text1, int c, int d, int e,
                               int f, const qe_wchar* text2, const qe_wchar* text3) {
  qe_queue_alloc(int32_t(text_reservation(0) + 4 * kElementTextSlot));
  auto area = current_area();
  if (!area) return -1;
  // The texts one behind the other from slot 11; ids pass as they are.
  uint32_t slot = kElementTextSlot;
  intptr_t sent[3];
  const qe_wchar* texts[3] = {text1, text2, text3};
  for (int k = 0; k < 3; ++k) {
    const intptr_t v = reinterpret_cast<intptr_t>(texts[k]);
    if (!is_text_pointer(texts[k])) {
      sent[k] = v == -1 ? -1 : 0;
      continue;
    }
    sent[k] = slot_address(*area, slot);
    size_t length = 0;
    while (texts[k][length]) ++length;
    put_units(*area, slot, texts[k]);
    slot += uint32_t((length + 8) / 2);
  }
  return send(QE_CMD_set_tab_element, 11, tree, object, a, b, sent[0], c, d, e, f, sent[1], sent[2]);
}

QE_API int qe_set_tab_elementA(int tree, int object, int a, int b, const char* text1, int c, int d, int e, int f,
                               const char* text2, const char* text3) {
  const char* given[3] = {text1, text2, text3};
  std::u16string wide[3];
  const qe_wchar* sent[3];
  for (int k = 0; k < 3; ++k) {
    if (is_text_pointer(given[k])) wide[k] = widen(given[k]);
    sent[k] = is_text_pointer(given[k]) ? wide[k].c_str() : reinterpret_cast<const qe_wchar*>(given[k]);
  }
  return qe_set_tab_elementW(tree, object, a, b, sent[0], c, d, e, f, sent[1], sent[2]);
}

QE_API int qe_set_lmarks(int tree, int object, const uint8_t* marks, int length) {
  if (!marks || length <= 0) return -1;
  int32_t answer = 0;
  for (int offset = 0; offset < length; offset += kMarkChunk) {
    const int n = std::min(kMarkChunk, length - offset);
    qe_queue_alloc(n + 20 + int32_t(4 * kMarkSlot));
    auto area = current_area();
    if (!area || 4 * kMarkSlot + size_t(n) > area->bytes.size()) return -1;
    std::memcpy(area->bytes.data() + 4 * kMarkSlot, marks + offset, size_t(n));
    answer = send(QE_CMD_set_lmarken, 5, tree, object, slot_address(*area, kMarkSlot), offset, n);
    if (failed(answer)) return -1;
  }
  return answer;
}

QE_API int qe_get_lmarks(int tree, int object, uint8_t* buffer, int length) {
  qe_flush();
  int32_t answer = 0;
  for (int offset = 0; offset < length; offset += kMarkChunk) {
    const int n = std::min(kMarkChunk, length - offset);
    auto area = current_area();
    if (!area) return -1;
    answer = send(QE_CMD_get_lmarken, 5, tree, object, slot_address(*area, kMarkSlot), offset, n);
    if (failed(answer)) return -1;
    if (buffer) copy_reply(*area, kMarkSlot, buffer + offset, size_t(std::clamp(answer, 0, n)));
  }
  return answer;
}

QE_API int qe_set_mark(int tree, int object, int a, int b) { return send(QE_CMD_set_marke, 4, tree, object, a, b); }

QE_API int qe_get_ltext_info(int tree, int object, int32_t* o1, int32_t* o2, int32_t* o3, int32_t* o4, int32_t* o5,
                             int32_t* o6, int32_t* o7, int32_t* o8, int32_t* o9, int32_t* o10, int32_t* o11) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const ArgumentArea& a = *area;
  const int32_t answer = send(QE_CMD_get_ltext_info, 13, tree, object, slot_address(a, 2), slot_address(a, 3),
                              slot_address(a, 4), slot_address(a, 5), slot_address(a, 6), slot_address(a, 7),
                              slot_address(a, 8), slot_address(a, 9), slot_address(a, 10), slot_address(a, 11),
                              slot_address(a, 12));
  int32_t* outs[11] = {o1, o2, o3, o4, o5, o6, o7, o8, o9, o10, o11};
  for (uint32_t k = 0; k < 11; ++k)
    if (outs[k]) copy_reply(a, k + 2, outs[k], 4);
  return answer;
}

QE_API int qe_get_ltextW(int tree, int object, int kind, qe_wchar* buffer, uint8_t* marks, int mark_length,
                         int32_t* o1, int32_t* o2) {
  if (mark_length > qe_sizeof_data() - 100) {
    qe_get_lmarks(tree, object, marks, mark_length);
    mark_length = 0;
  }
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const bool with_marks = mark_length > 0;
  const int32_t n = send(QE_CMD_get_ltext, 8, tree, object, kind, 0, with_marks ? slot_address(*area, kLtextMarkSlot) : 0,
                         with_marks ? mark_length : 0, slot_address(*area, 6), slot_address(*area, 7));
  if (o1) copy_reply(*area, 6, o1, 4);
  if (o2) copy_reply(*area, 7, o2, 4);
  if (with_marks && marks) copy_reply(*area, kLtextMarkSlot, marks, size_t(mark_length));
  if (failed(n)) return -1;
  if (n <= 0 || !buffer) return n;
  const size_t from = 4 * kLtextMarkSlot + size_t(with_marks ? mark_length : 0);
  qe_wchar first = 0;
  if (from + 2 <= area->bytes.size()) std::memcpy(&first, area->bytes.data() + from, 2);
  if (!first) return read_long_text(buffer, n);
  // The text stops at its length or where the area ends.
  size_t k = 0;
  for (; k < size_t(n) && from + 2 * k + 2 <= area->bytes.size(); ++k) {
    std::memcpy(&first, area->bytes.data() + from + 2 * k, 2);
    if (!first) break;
    buffer[k] = first;
  }
  buffer[k] = 0;
  return n;
}

QE_API int qe_get_ltextA(int tree, int object, int kind, char* buffer, uint8_t* marks, int mark_length,
                         int32_t* o1, int32_t* o2) {
  int32_t lengths[3] = {};
  qe_get_ltext_info(tree, object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &lengths[0],
                    &lengths[1], &lengths[2], nullptr);
  const int32_t length = kind >= 0 && kind <= 2 ? lengths[kind] : -1;
  if (length <= 0) return -1;
  std::vector<qe_wchar> wide(size_t(length) + 1, 0);
  const int n = qe_get_ltextW(tree, object, kind, wide.data(), marks, mark_length, o1, o2);
  if (n > 0 && buffer) {
    char* narrow = alloc_ansi_from_unicode(wide.data());
    std::strcpy(buffer, narrow ? narrow : "");
    qe_free(narrow);
  }
  return n;
}

QE_API int qe_change_ltextW(int tree, int object, int kind, int a, int b, const qe_wchar* text) {
  if (kind == 5 || kind == 16) qe_flush();
  qe_queue_alloc(int32_t(text_reservation(0) + 4 * kLtextTextSlot));
  auto area = current_area();
  if (!area) return -1;
  const qe_wchar* sent = is_text_pointer(text) ? text : u"";
  put_units(*area, kLtextTextSlot, sent);
  // The bulk kinds send the whole text in chunks from the caller's own copy.
  if (kind == 5 || kind == 16) pass_pointer(kLtextTextSlot, sent);
  return send(QE_CMD_change_ltext, 11, tree, object, kind, a, b, slot_address(*area, kLtextTextSlot), -1, -1, 0, 0, 0);
}

QE_API int qe_change_ltextA(int tree, int object, int kind, int a, int b, const char* text) {
  const std::u16string wide = is_text_pointer(text) ? widen(text) : u"";
  return qe_change_ltextW(tree, object, kind, a, b, wide.c_str());
}

QE_API int qe_set_line_distance(int tree, int object, int a, int b) {
  return send(QE_CMD_set_line_distance, 4, tree, object, a, b);
}

QE_API int qe_set_image_listW(int tree, int object, const int32_t* values, const qe_wchar* const* list, int count,
                              const void* const* images, int image_count, const qe_wchar* text, int d, int e, int f) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  int32_t sent_text = reinterpret_cast<intptr_t>(text) == -1 ? -1 : 0;
  if (is_text_pointer(text)) {
    put_units(*area, kImageListTextSlot, text);
    sent_text = int32_t(slot_address(*area, kImageListTextSlot));
  }
  const int32_t size = list && count > 0 ? qe_sizeof_list(list, count) : 0;
  const int32_t answer =
      send(QE_CMD_set_image_list, 11, tree, object, reinterpret_cast<intptr_t>(values), reinterpret_cast<intptr_t>(list),
           count, reinterpret_cast<intptr_t>(images), image_count, sent_text, int32_t(uint32_t(e) << 16 | (d & 0xffff)),
           f, size);
  pull_list_events(tree, object);
  return answer;
}

QE_API int qe_set_image_listA(int tree, int object, const int32_t* values, const char* const* list, int count,
                              const void* const* images, int image_count, const char* text, int d, int e, int f) {
  std::vector<std::u16string> texts;
  std::vector<const qe_wchar*> lines;
  for (int i = 0; list && i < count; ++i) texts.push_back(list[i] ? widen(list[i]) : u"");
  for (int i = 0; list && i < count; ++i) lines.push_back(list[i] ? texts[size_t(i)].c_str() : nullptr);
  const std::u16string t = is_text_pointer(text) ? widen(text) : u"";
  return qe_set_image_listW(tree, object, values, list && count > 0 ? lines.data() : nullptr, count, images,
                            image_count, is_text_pointer(text) ? t.c_str() : reinterpret_cast<const qe_wchar*>(text),
                            d, e, f);
}

QE_API int qe_get_line_distance(int tree, int object, int32_t* a, int32_t* b) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_line_distance, 4, tree, object, slot_address(*area, 2), slot_address(*area, 3));
  if (answer == -1 || failed(answer)) return -1;
  if (a) copy_reply(*area, 2, a, 4);
  if (b) copy_reply(*area, 3, b, 4);
  return answer;
}

}  // extern "C"
