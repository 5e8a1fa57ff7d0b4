// Edit fields and their valid-character sets, edit and list events, combo
// boxes, spin controls, parameter objects and register cards.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"

namespace qe::objects {
namespace {

constexpr uint32_t kEtextSlot = 5;
constexpr uint32_t kValidSlot = 2;
constexpr size_t kValidEntries = 256;
constexpr uint32_t kSpinTextSlot = 5;
constexpr size_t kSpinAUnits = 100;
constexpr size_t kComboTextUnits = 1000;
constexpr int32_t kRegisterKinds = int32_t(1u << 31), kRegisterChars = 1 << 30, kRegisterValues = 1 << 29,
                  kRegisterTexts = 1 << 28;

bool is_text_pointer(const void* p) { return p && is_pointer(reinterpret_cast<intptr_t>(p)); }

size_t length(const qe_wchar* t) {
  size_t n = 0;
  while (t && t[n]) ++n;
  return n;
}

std::u16string widen(const char* text) {
  qe_wchar* w = alloc_wcs_from_ansi(text);
  std::u16string out = w ? w : u"";
  qe_free(w);
  return out;
}

qe_wchar* copy_wide(const std::u16string& s) {
  auto* out = static_cast<qe_wchar*>(qe_alloc(long((s.size() + 1) * 2)));
  if (out) std::memcpy(out, s.c_str(), (s.size() + 1) * 2);
  return out;
}

// A 16-bit block replaced by its 8-bit form in a new block: one unit may need three bytes.
char* narrowed(void* wide) {
  if (!wide) return nullptr;
  char* out = alloc_ansi_from_unicode(static_cast<const qe_wchar*>(wide));
  qe_free(wide);
  return out;
}

void narrow_list(void** list, int n) {
  for (int i = 0; list && i < n; ++i) list[i] = narrowed(list[i]);
}

// 16-bit text of a reply slot, at most `max` units, no further than the area.
std::u16string reply_units(const ArgumentArea& area, uint32_t slot, size_t max = SIZE_MAX) {
  std::u16string out;
  for (size_t at = size_t{4} * slot; at + 1 < area.bytes.size() && out.size() < max; at += 2) {
    qe_wchar c;
    std::memcpy(&c, area.bytes.data() + at, 2);
    if (!c) break;
    out += c;
  }
  return out;
}

void put_units(ArgumentArea& area, uint32_t slot, const qe_wchar* text, size_t n) {
  std::memcpy(area.bytes.data() + 4 * slot, text, n * 2);
  std::memset(area.bytes.data() + 4 * slot + n * 2, 0, 2);
}

// 8-bit lines as owned 16-bit copies with a pointer array.
struct WideList {
  std::vector<std::u16string> texts;
  std::vector<const qe_wchar*> pointers;
  explicit WideList(const char* const* list, int count) {
    for (int i = 0; list && i < count; ++i) texts.push_back(list[i] ? widen(list[i]) : u"");
    for (int i = 0; list && i < count; ++i) pointers.push_back(list[i] ? texts[size_t(i)].c_str() : nullptr);
  }
  const qe_wchar* const* data() const { return pointers.empty() ? nullptr : pointers.data(); }
};

// `added`: the entry's text, formatted already; null for none.
int combo_ctrl(int tree, int object, const std::u16string* added_text, int flags, int index) {
  qe_wchar** entries = nullptr;
  int n = 0;
  if (qe_get_combo_boxW(tree, object, &entries, &n, nullptr, nullptr, nullptr) < 0) return -1;
  int result = -1;
  if (flags & QE_COMBO_BOX_DELETE) {
    if (index >= 0 && index < n) {
      qe_free(entries[index]);
      std::move(entries + index + 1, entries + n, entries + index);
      entries[n - 1] = nullptr;
      result = qe_set_combo_boxW(tree, object, entries, n - 1, nullptr, nullptr, nullptr) < 0 ? -1 : index;
    }
    qe_free_list(entries, n);
    return result;
  }
  if (!added_text || added_text->empty()) {
    qe_free_list(entries, n);
    return -1;
  }
  const std::u16string& added = *added_text;
  if (flags & QE_COMBO_BOX_INSERT) {
    if (index < 0) index = 0;
    if (index >= n) flags |= QE_COMBO_BOX_APPEND;
  }
  const bool append = (flags & QE_COMBO_BOX_APPEND) != 0;
  std::vector<const qe_wchar*> list;
  int placed_at = -1;
  for (int i = 0; i < n; ++i) {
    if (!append && placed_at < 0 && int(list.size()) == index) {
      placed_at = int(list.size());
      list.push_back(added.c_str());
    }
    if (entries[i] && added == entries[i]) continue;
    list.push_back(entries[i] ? entries[i] : u"");
  }
  if (append || (placed_at < 0 && (flags & QE_COMBO_BOX_INSERT))) {
    placed_at = int(list.size());
    list.push_back(added.c_str());
  }
  const int written = qe_set_combo_boxW(tree, object, list.data(), int(list.size()), nullptr, nullptr, nullptr);
  result = written < 0 ? -1 : placed_at < 0 ? index : placed_at;
  qe_free_list(entries, n);
  return result;
}

}  // namespace
}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_set_etextW(int tree, int object, const qe_wchar* value, const qe_wchar* templ, const qe_wchar* classes) {
  if (!value || !templ || !classes) return -1;
  const size_t l1 = length(value), l2 = length(templ), l3 = length(classes);
  const size_t needed = 2 * (l1 + l2 + l3) + 80;
  qe_queue_alloc(int32_t(std::min<size_t>(needed, INT32_MAX)));
  auto area = current_area();
  if (!area || size_t(area->queued) + needed > size_t(area->data_size)) return -1;
  const uint32_t k2 = kEtextSlot + uint32_t((l1 + 4) / 4 * 2), k3 = k2 + uint32_t((l2 + 4) / 4 * 2);
  if (4 * size_t(k3) + 2 * l3 + 2 > area->bytes.size()) return -1;
  put_units(*area, kEtextSlot, value, l1);
  put_units(*area, k2, templ, l2);
  put_units(*area, k3, classes, l3);
  return send(QE_CMD_set_etext, 5, tree, object, slot_address(*area, kEtextSlot), slot_address(*area, k2),
              slot_address(*area, k3));
}

QE_API int qe_set_etextA(int tree, int object, const char* value, const char* templ, const char* classes) {
  if (!value || !templ || !classes) return -1;
  const std::u16string a = widen(value), b = widen(templ), c = widen(classes);
  return qe_set_etextW(tree, object, a.c_str(), b.c_str(), c.c_str());
}

QE_API int qe_get_etextW(int tree, int object, qe_wchar* value, qe_wchar* templ, qe_wchar* classes) {
  const uint32_t d = uint32_t(std::max(qe_sizeof_data(), 0));
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const uint32_t slots[3] = {kEtextSlot, d / 16, d / 8};
  const int32_t answer = send(QE_CMD_get_etext, 5, tree, object, slot_address(*area, slots[0]),
                              slot_address(*area, slots[1]), slot_address(*area, slots[2]));
  qe_wchar* outs[3] = {value, templ, classes};
  for (int k = 0; k < 3; ++k) {
    if (!outs[k]) continue;
    const std::u16string t = reply_units(*area, slots[k]);
    std::memcpy(outs[k], t.c_str(), (t.size() + 1) * 2);
  }
  return answer;
}

QE_API int qe_get_etextA(int tree, int object, char* value, char* templ, char* classes) {
  const uint32_t d = uint32_t(std::max(qe_sizeof_data(), 0));
  std::vector<qe_wchar> w[3];
  for (auto& b : w) b.assign(d / 2 + 1, 0);
  const int answer = qe_get_etextW(tree, object, w[0].data(), w[1].data(), w[2].data());
  char* outs[3] = {value, templ, classes};
  for (int k = 0; k < 3; ++k) {
    if (!outs[k]) continue;
    char* a = alloc_ansi_from_unicode(w[k].data());
    std::strcpy(outs[k], a ? a : "");
    qe_free(a);
  }
  return answer;
}

QE_API int qe_set_etext_validW(int cls, const qe_wchar* chars) {
  qe_queue_alloc(600);
  auto area = current_area();
  if (!area) return -1;
  if (chars && 4 * kValidSlot + 2 * kValidEntries <= area->bytes.size())
    std::memcpy(area->bytes.data() + 4 * kValidSlot, chars, 2 * kValidEntries);
  return send(QE_CMD_set_etext_valid, 2, cls & 0xffff, chars ? int32_t(slot_address(*area, kValidSlot)) : 0);
}

QE_API int qe_set_etext_validA(int cls, const char* chars) {
  std::vector<qe_wchar> set(kValidEntries, 0);
  for (size_t i = 0; chars && i < kValidEntries; ++i) set[i] = qe_wchar(int16_t(int8_t(chars[i])));
  return qe_set_etext_validW(int(int8_t(cls)), chars ? set.data() : nullptr);
}

QE_API int qe_get_etext_validW(int cls, qe_wchar* buffer) {
  if (!buffer) return -1;
  qe_queue_alloc(600);
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_etext_valid, 2, cls & 0xffff, slot_address(*area, kValidSlot));
  if (answer == 0) copy_reply(*area, kValidSlot, buffer, 2 * kValidEntries);
  return answer;
}

QE_API int qe_get_etext_validA(int cls, char* buffer) {
  if (!buffer) return -1;
  std::vector<qe_wchar> set(kValidEntries, 0);
  const int answer = qe_get_etext_validW(cls, set.data());
  for (size_t i = 0; i < kValidEntries; ++i) buffer[i] = char(set[i] & 0xff);
  return answer;
}

QE_API int qe_get_etext_event(int32_t* key, int32_t* pos, int32_t* flag) {
  const Qe_event& e = current_event();
  if (e.button == 0) return -1;
  if (key) *key = e.button;
  if (pos) *pos = (e.source_pos & 0xfff) == 0xfff ? -1 : e.source_pos & 0xfff;
  if (flag) *flag = (e.source_pos >> 14) & 1;
  return e.source_pos == -1 ? 0 : (e.source_pos >> 15) & 1;
}

QE_API int qe_getc(void) {
  Qe_event& e = current_event();
  const int key = e.button;
  e.button = -1;
  return key;
}

QE_API int qe_unget_key(int tree, int object, ...) {
  va_list ap;
  va_start(ap, object);
  const int32_t key = va_arg(ap, int32_t);
  va_end(ap);
  return qe_unget_keys(tree, object, &key, 1);
}

QE_API int qe_get_list_event(int, int, int32_t* source_pos, int32_t* selected_pos, int32_t* dest_id, int32_t* dest_rsc,
                             int32_t* dest_tree, int32_t* dest_name, int32_t* dest_pos) {
  Qe_event e;
  qe_get_event_info(&e);
  if (source_pos) *source_pos = e.source_pos;
  if (selected_pos) *selected_pos = e.doubleclick ? e.source_pos : -1;
  if (dest_id) *dest_id = e.dest_id;
  if (dest_rsc) *dest_rsc = e.dest_rsc;
  if (dest_tree) *dest_tree = e.dest_tree;
  if (dest_name) *dest_name = e.dest_name;
  if (dest_pos) *dest_pos = e.dest_pos;
  return 0;
}

QE_API int qe_get_combo_boxW(int tree, int object, qe_wchar*** list, int* count, qe_wchar** value, qe_wchar** templ,
                             qe_wchar** classes) {
  qe_write_protoA("\fqe_get_combo_box(%d,%d,0x%x,%d,0x%x,0x%x,0x%x)", tree, object,
                  unsigned(reinterpret_cast<uintptr_t>(list)), count ? *count : 0,
                  unsigned(reinterpret_cast<uintptr_t>(value)), unsigned(reinterpret_cast<uintptr_t>(templ)),
                  unsigned(reinterpret_cast<uintptr_t>(classes)));
  int result = 0;
  if (list) {
    *list = nullptr;
    result = qe_get_para_objW(tree, object, list, nullptr, count, nullptr);
    if (result == -1) return -1;
  }
  if (value || templ || classes) {
    std::vector<qe_wchar> buffer(3 * kComboTextUnits, 0);
    // Each text into its third of the buffer, cut there.
    std::vector<qe_wchar> whole[3];
    const uint32_t d = uint32_t(std::max(qe_sizeof_data(), 0));
    for (auto& w : whole) w.assign(d / 2 + 1, 0);
    result = qe_get_etextW(tree, object, whole[0].data(), whole[1].data(), whole[2].data());
    qe_wchar** outs[3] = {value, templ, classes};
    for (int k = 0; k < 3; ++k) {
      if (!outs[k]) continue;
      std::u16string t(whole[k].data());
      if (t.size() >= kComboTextUnits) t.resize(kComboTextUnits - 1);
      *outs[k] = copy_wide(t);
    }
  }
  qe_write_protoA("\x9dqe_get_combo_box() = %d", result);
  return result;
}

QE_API int qe_get_combo_boxA(int tree, int object, char*** list, int* count, char** value, char** templ,
                             char** classes) {
  int n = 0;
  qe_wchar** wide = nullptr;
  qe_wchar* texts[3] = {};
  const int result = qe_get_combo_boxW(tree, object, list ? &wide : nullptr, &n, value ? &texts[0] : nullptr,
                                       templ ? &texts[1] : nullptr, classes ? &texts[2] : nullptr);
  narrow_list(reinterpret_cast<void**>(wide), n);
  if (list) *list = reinterpret_cast<char**>(wide);
  if (count) *count = n;
  char** outs[3] = {value, templ, classes};
  for (int k = 0; k < 3; ++k)
    if (outs[k]) *outs[k] = narrowed(texts[k]);
  return result;
}

QE_API int qe_set_combo_boxW(int tree, int object, const qe_wchar* const* list, int count, const qe_wchar* value,
                             const qe_wchar* templ, const qe_wchar* classes) {
  qe_write_protoA("\fqe_set_combo_box(%d,%d,0x%x,%d,0x%x,0x%x,0x%x)", tree, object,
                  unsigned(reinterpret_cast<uintptr_t>(list)), count, unsigned(reinterpret_cast<uintptr_t>(value)),
                  unsigned(reinterpret_cast<uintptr_t>(templ)), unsigned(reinterpret_cast<uintptr_t>(classes)));
  int result = 0;
  if (reinterpret_cast<intptr_t>(list) != -1) {
    result = qe_set_para_objW(tree, object, list, nullptr, count, 0);
    if (result == -1) return -1;
  }
  if (is_text_pointer(value)) {
    if (is_text_pointer(templ) && is_text_pointer(classes)) result = qe_set_etextW(tree, object, value, templ, classes);
    else result = qe_set_text_unformatedW(tree, object, value, -1);
  }
  return result;
}

QE_API int qe_set_combo_boxA(int tree, int object, const char* const* list, int count, const char* value,
                             const char* templ, const char* classes) {
  const bool keep = reinterpret_cast<intptr_t>(list) == -1;
  WideList wide(keep ? nullptr : list, count);
  const char* given[3] = {value, templ, classes};
  std::u16string texts[3];
  const qe_wchar* sent[3];
  for (int k = 0; k < 3; ++k) {
    if (is_text_pointer(given[k])) texts[k] = widen(given[k]);
    sent[k] = is_text_pointer(given[k]) ? texts[k].c_str() : reinterpret_cast<const qe_wchar*>(given[k]);
  }
  const qe_wchar* const* l = keep ? reinterpret_cast<const qe_wchar* const*>(list) : wide.data();
  return qe_set_combo_boxW(tree, object, l, count, sent[0], sent[1], sent[2]);
}

QE_API int qe_combo_box_ctrlW(int tree, int object, const qe_wchar* text, int flags, int index, ...) {
  if (flags & QE_COMBO_BOX_DELETE) return combo_ctrl(tree, object, nullptr, flags, index);
  if (!is_text_pointer(text)) return combo_ctrl(tree, object, nullptr, flags, index);
  std::u16string added = text;
  if (qe_text_formatingW(text)) {
    std::vector<qe_wchar> out(20001);
    va_list ap;
    va_start(ap, index);
    if (format_units(out.data(), 20000, 0, text, ap) >= 0) added = out.data();
    va_end(ap);
  }
  return combo_ctrl(tree, object, &added, flags, index);
}

QE_API int qe_combo_box_ctrlA(int tree, int object, const char* text, int flags, int index, ...) {
  if ((flags & QE_COMBO_BOX_DELETE) || !is_text_pointer(text)) return combo_ctrl(tree, object, nullptr, flags, index);
  std::u16string added;
  if (qe_text_formatingA(text)) {
    std::string out(4000, '\0');
    va_list ap;
    va_start(ap, index);
    const int n = std::vsnprintf(out.data(), out.size(), text, ap);
    va_end(ap);
    out.resize(n < 0 ? 0 : std::min<size_t>(size_t(n), out.size() - 1));
    added = widen(n < 0 ? text : out.c_str());
  } else {
    added = widen(text);
  }
  return combo_ctrl(tree, object, &added, flags, index);
}

QE_API int qe_set_spin_controlW(int tree, int object, int maximum, int value, const qe_wchar* text) {
  const intptr_t address = text_to_slot(kSpinTextSlot, text);
  return _qe_set_fkt(QE_CMD_set_spin_control, 5, intptr_t(tree), intptr_t(object), intptr_t(maximum),
                     intptr_t(value), address);
}

QE_API int qe_set_spin_controlA(int tree, int object, int maximum, int value, const char* text) {
  const std::u16string wide = is_text_pointer(text) ? widen(text) : u"";
  return qe_set_spin_controlW(tree, object, maximum, value,
                              is_text_pointer(text) ? wide.c_str() : reinterpret_cast<const qe_wchar*>(text));
}

namespace {
int read_spin(int tree, int object, int32_t* count, int32_t* position, std::u16string* text, size_t max) {
  qe_queue_alloc(500);
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_spin_control, 5, tree, object, slot_address(*area, 2),
                              slot_address(*area, 3), slot_address(*area, kSpinTextSlot));
  if (answer == -1 || failed(answer)) return -1;
  *text = reply_units(*area, kSpinTextSlot, max);
  if (count) copy_reply(*area, 2, count, 4);
  if (position) copy_reply(*area, 3, position, 4);
  return answer;
}
}  // namespace

QE_API int qe_get_spin_controlW(int tree, int object, int32_t* count, int32_t* position, qe_wchar* buffer) {
  std::u16string text;
  const int r = read_spin(tree, object, count, position, &text, SIZE_MAX);
  if (r != -1 && buffer) std::memcpy(buffer, text.c_str(), (text.size() + 1) * 2);
  return r;
}

QE_API int qe_get_spin_controlA(int tree, int object, int32_t* count, int32_t* position, char* buffer) {
  std::u16string text;
  // The 16-bit copy holds 100 units: 99 and the terminator.
  const int r = read_spin(tree, object, count, position, &text, kSpinAUnits - 1);
  if (r != -1 && buffer) {
    char* a = alloc_ansi_from_unicode(text.c_str());
    std::strcpy(buffer, a ? a : "");
    qe_free(a);
  }
  return r;
}

QE_API int qe_set_para_objW(int tree, int object, const qe_wchar* const* list, const int32_t* values, int count,
                            int current) {
  if (!list && count != 0) return -1;
  if (count < 0) return -1;
  for (int i = 0; list && i < count; ++i)
    if (!list[i]) return -1;
  static const qe_wchar* const kNoLines[1] = {u""};
  std::vector<int32_t> zeros;
  if (!values) {
    zeros.assign(size_t(count) + 1, 0);
    values = zeros.data();
  }
  qe_flush();
  const int32_t answer =
      send(QE_CMD_set_para_obj, 8, tree, object, count ? reinterpret_cast<intptr_t>(list ? list : kNoLines) : 0,
           reinterpret_cast<intptr_t>(values), count, current, 0, 0);
  pull_list_events(tree, object);
  return answer;
}

QE_API int qe_set_para_objA(int tree, int object, const char* const* list, const int32_t* values, int count,
                            int current) {
  if (!list || count == 0) return qe_set_para_objW(tree, object, nullptr, values, list ? 0 : count, current);
  for (int i = 0; i < count; ++i)
    if (!list[i]) return -1;
  WideList wide(list, count);
  return qe_set_para_objW(tree, object, wide.data(), values, count, current);
}

QE_API int qe_get_para_objW(int tree, int object, qe_wchar*** list, int32_t** values, int* count, int* pos) {
  qe_write_protoA("\fqe_get_para_obj(%d,%d,0x%x,0x%x,0x%x,0x%x)", tree, object,
                  unsigned(reinterpret_cast<uintptr_t>(list)), unsigned(reinterpret_cast<uintptr_t>(values)),
                  unsigned(reinterpret_cast<uintptr_t>(count)), unsigned(reinterpret_cast<uintptr_t>(pos)));
  if (list) *list = nullptr;
  if (values) *values = nullptr;
  int n = 0;
  qe_wchar** lines = qe_get_textlistW(tree, object, &n);
  if (list) *list = lines;
  else qe_free_list(lines, n);
  if (n > 0 && values) {
    auto* v = static_cast<int32_t*>(qe_calloc(n, 4));
    for (int start = 0; v && start < n;) {
      void* data = nullptr;
      const int32_t answer = qe_get_memlist(1, tree, object, start, &data);
      if (answer <= 0 || failed(answer) || !data) break;
      const int take = std::min(answer, n - start);
      std::memcpy(v + start, data, size_t(take) * 4);
      start += take;
    }
    *values = v;
  }
  if (pos) *pos = qe_get_pos(tree, object);
  if (count) *count = n;
  qe_write_protoA("\x9dqe_get_para_obj() = %d", n);
  return n;
}

QE_API int qe_get_para_objA(int tree, int object, char*** list, int32_t** values, int* count, int* pos) {
  qe_wchar** wide = nullptr;
  int n = 0;
  const int r = qe_get_para_objW(tree, object, list ? &wide : nullptr, values, &n, pos);
  if (r == -1) return -1;
  narrow_list(reinterpret_cast<void**>(wide), n);
  if (list) *list = reinterpret_cast<char**>(wide);
  if (count) *count = n;
  return r;
}

QE_API int qe_set_registerW(int tree, int object, const qe_wchar* const* texts, int32_t* values, const int32_t* kinds,
                            const qe_wchar* chars, int count, int current) {
  const int n = count < 1 ? 1 : count;
  const bool given_texts = count >= 1 && texts, given_values = count >= 1 && values;
  for (int i = 0; given_texts && i < n; ++i)
    if (!texts[i]) return -1;
  std::vector<const qe_wchar*> page_texts(size_t(n), u"");
  for (int i = 0; given_texts && i < n; ++i) page_texts[size_t(i)] = texts[i];
  std::vector<int32_t> own(size_t(n), 0);
  int32_t* words = given_values ? values : own.data();
  for (int i = 0; i < n; ++i) {
    int32_t w = words[i] & 0xfff;
    if (kinds) w |= (kinds[i] & 0xf) << 12;
    if (chars) w |= int32_t(uint32_t(uint16_t(chars[i])) << 16);
    words[i] = w;
  }
  const int32_t presence = (kinds ? kRegisterKinds : 0) | (chars ? kRegisterChars : 0) |
                           (given_values ? kRegisterValues : 0) | (given_texts ? kRegisterTexts : 0);
  qe_flush();
  const int32_t answer = send(QE_CMD_set_para_obj, 8, tree, object, reinterpret_cast<intptr_t>(page_texts.data()),
                              reinterpret_cast<intptr_t>(words), n, current, presence, 0);
  for (int i = 0; i < n; ++i) words[i] &= 0xfff;
  return answer;
}

QE_API int qe_set_registerA(int tree, int object, const char* const* texts, int32_t* values, const int32_t* kinds,
                            const char* chars, int count, int current) {
  for (int i = 0; texts && i < count; ++i)
    if (!texts[i]) return -1;
  WideList wide(texts && count ? texts : nullptr, count);
  std::vector<qe_wchar> wide_chars;
  for (int i = 0; chars && i < std::max(count, 1); ++i) wide_chars.push_back(qe_wchar(uint8_t(chars[i])));
  return qe_set_registerW(tree, object, texts && count ? wide.data() : nullptr, values, kinds,
                          chars ? wide_chars.data() : nullptr, count, current);
}

QE_API int qe_get_registerW(int tree, int object, qe_wchar*** texts, int32_t** values, int32_t** kinds,
                            qe_wchar** chars, int* count, int* pos) {
  qe_write_protoA("\fqe_get_register(%d,%d,0x%x,0x%x,0x%x,0x%x,0x%x,0x%x)", tree, object,
                  unsigned(reinterpret_cast<uintptr_t>(texts)), unsigned(reinterpret_cast<uintptr_t>(values)),
                  unsigned(reinterpret_cast<uintptr_t>(kinds)), unsigned(reinterpret_cast<uintptr_t>(chars)),
                  unsigned(reinterpret_cast<uintptr_t>(count)), unsigned(reinterpret_cast<uintptr_t>(pos)));
  int32_t* words = nullptr;
  int n = 0;
  const int r = qe_get_para_objW(tree, object, texts, &words, &n, pos);
  if (kinds) *kinds = nullptr;
  if (chars) *chars = nullptr;
  if (kinds && n > 0) *kinds = static_cast<int32_t*>(qe_calloc(n, 4));
  if (chars && n > 0) *chars = static_cast<qe_wchar*>(qe_calloc(n + 1, 2));
  for (int i = 0; words && i < n; ++i) {
    if (kinds && *kinds) (*kinds)[i] = (words[i] >> 12) & 0xf;
    if (chars && *chars) (*chars)[i] = qe_wchar(uint32_t(words[i]) >> 16);
    words[i] &= 0xfff;
  }
  if (count) *count = n;
  if (values) *values = words;
  else qe_free(words);
  return r;
}

QE_API int qe_get_registerA(int tree, int object, char*** texts, int32_t** values, int32_t** kinds, char** chars,
                            int* count, int* pos) {
  qe_wchar** wide = nullptr;
  qe_wchar* wide_chars = nullptr;
  int n = 0;
  const int r = qe_get_registerW(tree, object, texts ? &wide : nullptr, values, kinds, chars ? &wide_chars : nullptr,
                                 &n, pos);
  narrow_list(reinterpret_cast<void**>(wide), n);
  if (texts) *texts = reinterpret_cast<char**>(wide);
  if (chars) *chars = narrowed(wide_chars);
  if (count) *count = n;
  return r;
}

}  // extern "C"
