// Memory lists: texts, values and object descriptions of a resource handed out
// one data area at a time. The client asks again from the index the answer names.
#include "memory_lists.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "resources.h"
#include "screen_lists.h"
#include "server/core/api_area_server.h"
#include "server/core/dialog_box.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/text/edit/clipboard.h"
#include "trees.h"
#include "value_queries.h"
#include "view_records.h"

namespace qe {
namespace {

int32_t list_error(int line, int32_t number) {
  error_word = (kGetModule << 24) | ((line & 0xffff) << 8) | number;
  return -1;
}

constexpr int32_t kMaxTexts = 2000;
constexpr int16_t kNextIndexVersion = 7000;

// A list taken from a source: texts (8-bit sources keep their bytes in the
// low half of each unit) or 4-byte values.
struct Source {
  bool narrow = false;
  int32_t first = 0;  // index of texts[0]: a list's lines are taken from the page's start on
  std::vector<std::u16string> texts;
  std::vector<int32_t> values;
};

std::u16string wide(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string bytes(const char* s, size_t max) {
  std::u16string out;
  for (size_t i = 0; s && i < max && s[i]; ++i) out += char16_t(static_cast<uint8_t>(s[i]));
  return out;
}

bool pool_source(int32_t source, int32_t* kind, bool* names) {
  struct Row {
    int32_t source, kind;
    bool names;
  };
  static constexpr Row rows[] = {{-1024, -2, true}, {-1023, -2, false}, {-1008, -3, true}, {-1007, -3, false},
                                 {-992, -4, true},  {-991, -4, false},  {-976, -6, true},  {-975, -6, false},
                                 {-960, -7, true}};
  for (const Row& r : rows)
    if (r.source == source) {
      *kind = r.kind;
      *names = r.names;
      return true;
    }
  return false;
}

void take_pool(int32_t kind, bool names, Source* out) {
  pool_entry* pool = nullptr;
  int32_t n = 0;
  if (!get_pool(kind, &pool, &n) || !pool) return;
  const bool text_data = kind == -2 || kind == -6;
  out->narrow = names || !text_data;
  for (int32_t i = 0; i < n; ++i) {
    const pool_entry& e = pool[i];
    if (names) out->texts.push_back(bytes(e.name, sizeof e.name));
    else if (text_data) out->texts.push_back(wide(static_cast<const char16_t*>(e.data)));
    else out->texts.push_back(bytes(static_cast<const char*>(e.data), size_t(std::abs(e.size))));
  }
}

// The list of an object; false with the error word when the object or its list is missing.
bool take_object(int32_t mode, int32_t tree, int32_t number, int32_t start, Source* out) {
  const obj_rec* r = find_obj(tree, number);
  if (!r) return false;
  const RscGlobals& g = rsc();
  if (r->typ == QE_L_BOX && r->structur >= 0 && r->structur < g.list_count && g.lists) {
    const list_rec& l = g.lists[r->structur];
    if (l.line_count > 0 && !l.lines && mode <= 2) return list_error(0x0409, 2), false;
    out->first = std::clamp(start, 0, std::max(l.line_count, 0));
    for (int32_t i = out->first; l.lines && i < l.line_count; ++i) out->texts.push_back(wide(l.lines[i]));
  } else if (is_state_type(r->typ) && r->structur >= 0 && r->structur < g.state_desc_count) {
    const state_desc& d = g.state_descs[r->structur];
    for (int32_t i = 0; i < d.count; ++i) {
      if (mode == 1) {
        const state_entry* e = get_state_entry(r, i);
        out->values.push_back(e ? *e : 0);
      } else {
        char16_t** t = get_entry_text(r, i);
        out->texts.push_back(wide(t ? *t : nullptr));
      }
    }
  } else if (r->typ == QE_G_BOX) {
    int32_t size = 0;
    void* list = gbox_element_list(r, &size);
    checked_free(list);
  } else if (r->typ == QE_I_BOX) {
    int32_t n = 0;
    const ltext_rec* t = ltext_table(&n);
    if (r->structur >= 0 && r->structur < n && mode == 0)
      for (int32_t i = 0; t[r->structur].lines && i < t[r->structur].line_count; ++i)
        out->texts.push_back(wide(t[r->structur].lines[i]));
  }
  return true;
}

// Texts from `start`, each with LF, then a zero character; the number written.
int32_t write_texts(const Source& s, int32_t start, uint8_t* out, size_t room) {
  const size_t unit = s.narrow ? 1 : 2;
  size_t used = 0;
  int32_t n = 0;
  auto put = [&](char16_t c) {
    if (unit == 1) out[used] = static_cast<uint8_t>(c);
    else std::memcpy(out + used, &c, 2);
    used += unit;
  };
  for (size_t i = size_t(std::max(start - s.first, 0)); i < s.texts.size(); ++i, ++n) {
    const std::u16string& t = s.texts[i];
    if (used + (t.size() + 2) * unit > room) break;
    for (char16_t c : t) put(c);
    put(u'\n');
  }
  if (used + unit <= room) put(0);
  return n;
}

int32_t write_values(const Source& s, int32_t start, uint8_t* out, size_t room) {
  int32_t n = 0;
  for (size_t i = size_t(std::max(start, 0)); i < s.values.size() && size_t(n + 1) * 4 <= room; ++i, ++n)
    std::memcpy(out + size_t(n) * 4, &s.values[i], 4);
  return n;
}

bool wanted(int32_t mode, const obj_rec* r, bool head) {
  if (head || mode == 5) return true;
  if (mode == 6) return (r->flag_d & 0x03) != 0;
  return (r->stat & 0x10) != 0;
}

// Records of the trees in `heads` from running index `start`: a count in the
// low half and the next index in the high half.
int32_t write_records(int32_t mode, const std::vector<obj_rec*>& heads, int32_t start, uint8_t* out, size_t room) {
  const bool was = test_state_flag(kFlagMemlist) != 0;
  set_state_flag(kFlagMemlist);
  int32_t index = 0, n = 0, next = start;
  bool full = false;
  for (obj_rec* head : heads) {
    for (obj_rec* r = head; r->typ != QE_END_OF_TREE && !full; ++r, ++index) {
      if (index < start) continue;
      if (wanted(mode, r, r == head)) {
        if (size_t(n + 1) * sizeof(Object) > room) {
          full = true;
          break;
        }
        Object o;
        describe_object(r, &o);
        std::memcpy(out + size_t(n) * sizeof(Object), &o, sizeof o);
        ++n;
      }
      next = index + 1;
    }
    if (full) break;
  }
  if (!full && mode != 5 && size_t(n) * sizeof(Object) + 4 <= room) {
    const int32_t end = -1;
    std::memcpy(out + size_t(n) * sizeof(Object), &end, 4);
  }
  if (!was) clear_state_flag(kFlagMemlist);
  return (n & 0xffff) | int32_t(uint32_t(next & 0xffff) << 16);
}

// The clipboard's text from unit `start`, as many units as fit.
int32_t write_clipboard(int32_t start, uint8_t* out, size_t room) {
  std::u16string text;
  (void)clipboard_paste(nullptr, &text);
  if (start < 0 || size_t(start) >= text.size()) return 0;
  const size_t n = std::min(text.size() - size_t(start), room / 2);
  std::memcpy(out, text.data() + start, n * 2);
  return int32_t(n);
}

// A page of dialogue section `number` from unit `start`, 0-terminated in the room.
int32_t write_dialog_text(int32_t task, int32_t number, int32_t start, uint8_t* out, size_t room) {
  std::vector<char16_t> page(room / 2);
  const int32_t r = read_dialog_text(-1, number, page.data(), int32_t(page.size()), task, start);
  std::memcpy(out, page.data(), page.size() * 2);
  return r;
}

// The per-line numbers of a list from its scroll position on; never beyond its lines.
int32_t write_line_numbers(int32_t tree, int32_t number, uint8_t* out, size_t room) {
  const obj_rec* r = find_obj(tree, number);
  if (!r) return -1;
  const RscGlobals& g = rsc();
  if (r->typ != QE_L_BOX || r->structur < 0 || r->structur >= g.list_count || !g.lists) return 0;
  const list_rec& l = g.lists[r->structur];
  if (!l.index_map || l.line_count <= 0) return 0;
  const int32_t from = std::max(r->v_pos, 0);
  int32_t count = l.line_count;
  if (r->v_length > 0) count -= r->v_length - 1;
  count = std::max(0, std::min(count, l.line_count - from));
  count = std::min<int32_t>(count, int32_t(room / 4));
  std::memcpy(out, l.index_map + from, size_t(count) * 4);
  return count;
}

}  // namespace

obj_rec* collect_group_objs(obj_rec* object, int32_t page, obj_rec* buffer, int32_t* count) {
  if (!object || !count) return buffer;
  obj_rec* head = tree_head(object);
  if (!buffer) {
    buffer = static_cast<obj_rec*>(qe_alloc(-long(kGroupRecords * sizeof(obj_rec))));
    if (!buffer) return nullptr;
    buffer[0] = *head;
    *count = 1;
  }
  for (obj_rec* r = object; r->typ != QE_END_OF_TREE; ++r) {
    if (r->refer_to_obj != object->name || r->refer_to_nr != page) continue;
    // Beyond the buffer's records nothing more is taken.
    if (*count >= kGroupRecords) break;
    buffer[(*count)++] = *r;
    if (r->typ == QE_REGISTER) collect_group_objs(r, cur_state_index(r), buffer, count);
  }
  return buffer;
}

namespace handlers {

int32_t get_memlist(Call& c) {
  const int32_t mode = c.arg[0], source = c.arg[1], sub = c.arg[2], start = c.arg[4];
  if (!_qe_addr_check(c.arg[3])) return 0;
  const size_t room = client_room(c, c.arg[3]);
  const int32_t usable = server_area().data_size() - (mode == 8 ? 28 : 24);
  const size_t limit = std::min(room, size_t(std::max(usable, 0)));
  auto* out = static_cast<uint8_t*>(limit ? c.resolve(c.arg[3], limit) : nullptr);
  if (!out) return list_error(__LINE__, kWrongAddress);

  if (mode == 5 || mode == 6 || mode == 7) {
    std::vector<obj_rec*> heads;
    if (source == -1) {
      const RscGlobals& g = rsc();
      for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
        if (g.trees[t]) heads.push_back(g.trees[t]);
    } else {
      obj_rec* head = find_obj(source, -1);
      if (!head) return -1;
      heads.push_back(head);
    }
    // Clients before protocol version 7000 read no next index: a start at the
    // end of the walk must answer plain 0 for them to stop.
    const task_entry* e = server_area().entry(c.task);
    if ((mode == 6 || mode == 7) && start > 0 && e && e->version < kNextIndexVersion) {
      int32_t records = 0;
      for (obj_rec* head : heads) records += tree_records(head) - 1;
      if (records == start) return 0;
    }
    return write_records(mode, heads, start, out, limit);
  }
  if (mode == 13 || mode == 14) return write_screen_records(mode, source, sub, start, out, limit);
  if (mode == 11) return write_clipboard(start, out, limit);
  if (mode == 8) return write_dialog_text(c.task, source, start, out, limit);
  if (mode == 15) return write_line_numbers(source, sub, out, limit);
  if (mode == 3) return write_view_record(source, sub, out, limit);
  if (mode != 0 && mode != 1) return 0;  // the other kinds belong to other parts

  Source s;
  int32_t kind;
  bool names;
  const RscGlobals& g = rsc();
  if (source == -4096) {
    obj_rec* head = find_obj(sub, -1);
    if (!head) return -1;
    if (start == 0) head = tree_head(sort_tree(head));
    for (obj_rec* r = head; r->typ != QE_END_OF_TREE && int32_t(s.texts.size()) < kMaxTexts; ++r)
      s.texts.push_back(r->text < 0 ? std::u16string() : wide(get_obj_text_ptr(r)));
  } else if (source == -3840) {
    for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
      s.texts.push_back(g.trees[t] ? wide(get_obj_text_ptr(g.trees[t])) : std::u16string());
  } else if (pool_source(source, &kind, &names)) {
    take_pool(kind, names, &s);
  } else if (source == -1001 || source == -1000) {
    char** table = source == -1001 ? g.object_names : g.tree_names;
    const int32_t n = source == -1001 ? g.object_name_slots() : g.tree_slots();
    if (!table) return list_error(source == -1001 ? 0x0367 : 0x0361, 28);
    s.narrow = true;
    for (int32_t i = 0; i < n; ++i) s.texts.push_back(bytes(table[i], 4096));
  } else if (!take_object(mode, source, sub, start, &s)) {
    return -1;
  }
  return mode == 0 ? write_texts(s, start, out, limit) : write_values(s, start, out, limit);
}

}  // namespace handlers
}  // namespace qe
