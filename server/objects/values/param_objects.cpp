// Entries of parameter objects (181): texts and values over the resource's
// two entry arrays, given by the server or sent by a client in chunks.
#include "server/objects/values/param_objects.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/api_area_server.h"
#include "server/core/focus_rules.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object_drawing.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/task_registration.h"
#include "server/objects/tree_ops.h"
#include "server/objects/values/value_setters.h"

namespace qe {
namespace {

constexpr uint32_t kRegisterFlags = 0xF0000000u;
constexpr uint32_t kServerArrays = 1;
constexpr int32_t kStatusTextsTaken = 5;
constexpr int32_t kErrorNoMemory = 9;

obj_rec* g_param_edit = nullptr;

class ParamEdit {
 public:
  explicit ParamEdit(obj_rec* o) { g_param_edit = o; }
  ~ParamEdit() { g_param_edit = nullptr; }
  ParamEdit(const ParamEdit&) = delete;
  ParamEdit& operator=(const ParamEdit&) = delete;
};

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}
int32_t refuse_at(int line, int32_t number) { return refuse(kSetModule << 24 | line << 8 | number); }

// What one call asks for and where its entries come from.
struct ParaRequest {
  obj_rec* o = nullptr;
  int32_t count = 0, current = -1;
  uint32_t flags = 0;
  bool texts_given = false, array_given = false;
  const char16_t* const* texts = nullptr;  // the server's own arrays
  const int32_t* values = nullptr;
  bool from_client = false;
};

std::u16string current_text(const obj_rec* o) {
  char16_t** t = get_entry_text(o, -1);
  return t && *t ? *t : u"";
}

// Removes the object's entries from both arrays; later descriptors move down.
void remove_entries(state_desc* d) {
  RscGlobals& g = rsc();
  const int32_t first = d->first, n = d->count;
  if (first < 0 || n <= 0 || first + n > g.state_entry_count) return;
  for (int32_t k = first; k < first + n; ++k) checked_free(g.entry_texts[k]);
  array_remove_range(g.entry_texts, first, n, g.state_entry_count);
  array_remove_range(g.state_entries, first, n, g.state_entry_count);
  g.state_entry_count -= n;
  for (int32_t i = 0; i < g.state_desc_count; ++i)
    if (g.state_descs[i].first > first) g.state_descs[i].first = int16_t(g.state_descs[i].first - n);
  d->count = 0;
}

// Values then texts, as the client's library sends them.
bool receive_entries(int32_t first, int32_t count) {
  RscGlobals& g = rsc();
  int32_t got = 0;
  bool ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    for (int32_t i = 0; i < items && size_t(i) * 4 + 4 <= room; ++i, ++got)
      if (got < count) std::memcpy(&g.state_entries[first + got], chunk + 4 * i, 4);
    return true;
  });
  if (!ok || !wait_for_client()) return false;
  int32_t index = 0;
  return store_list_texts(g.entry_texts + first, &index, count, nullptr, nullptr);
}

// Registers: texts and values not given keep the old page's; a page value
// in bits 16..31 marks the register.
void rebuild_register(const ParaRequest& r, int32_t first, const std::vector<std::u16string>& texts,
                      const std::vector<int32_t>& values) {
  RscGlobals& g = rsc();
  bool valued = false;
  for (int32_t i = 0; i < r.count; ++i) {
    if (!r.texts_given && size_t(i) < texts.size()) {
      checked_free(g.entry_texts[first + i]);
      g.entry_texts[first + i] = mem_wcsdup(texts[size_t(i)].c_str());
    }
    const uint32_t given = uint32_t(g.state_entries[first + i]);
    uint32_t v = given;
    if (!r.array_given) {
      v = size_t(i) < values.size() ? uint32_t(values[size_t(i)]) : 0;
      if (r.flags & kParaKindsGiven) v = (v & ~0xF000u) | (given & 0xF000u);
      if (r.flags & kParaValueBitsGiven) v = (v & 0xFFFFu) | (given & 0xFFFF0000u);
    }
    g.state_entries[first + i] = int32_t(v);
    valued = valued || (v >> 16) != 0;
  }
  if (valued) r.o->handle |= kHandleRegisterValues;
  (void)assign_hotkeys(r.o);
}

// The refusals, all before anything changes: 0 or -1.
int32_t check_request(const ParaRequest& r, int32_t old_count) {
  RscGlobals& g = rsc();
  if (r.current < -1 || (r.count > 0 && r.current >= r.count)) return refuse(kErrParaCurrent);
  const bool is_register = r.o->typ == QE_REGISTER;
  const bool full =
      r.count < 1 || (r.texts_given && r.array_given) || (r.o->typ == QE_COMBO_BOX && r.texts_given);
  if (old_count > 0 && !full && !is_register) return refuse(kErrParaPartial);
  if (old_count > 0 && is_register && (r.flags & kRegisterFlags) && !(r.texts_given && r.array_given) &&
      r.count != old_count)
    return refuse(kErrParaPageCount);
  const int32_t total = g.state_entry_count - old_count + std::max(r.count, 0);
  // The record's numbers are 16-bit: a total beyond them is refused before any change.
  if (total > kCountMax) return refuse_at(__LINE__, kErrorNoMemory);
  if (!grow_table(g.entry_texts, g.state_entry_count, total)) return -1;
  if (!grow_table(g.state_entries, g.state_entry_count, total)) return -1;
  return 0;
}

// New entries from the server's arrays or the client's chunks; false when a
// chunk did not come (the entries so far are kept).
bool take_entries(const ParaRequest& r, int32_t first, int32_t count) {
  RscGlobals& g = rsc();
  bool ok = true;
  if (r.from_client) {
    if (count > 0) {
      ParamEdit owned(r.o);
      ok = receive_entries(first, count);
    }
    if (task_module* m = server_area().module(current_call().task)) m->header.status = kStatusTextsTaken;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      g.entry_texts[first + i] = mem_wcsdup(r.texts && r.texts[i] ? r.texts[i] : u"");
      g.state_entries[first + i] = r.values ? r.values[i] : 0;
    }
  }
  for (int32_t i = 0; i < count; ++i)
    if (!g.entry_texts[first + i]) g.entry_texts[first + i] = mem_wcsdup(u"");
  return ok;
}

int32_t replace_entries(const ParaRequest& r) {
  obj_rec* o = r.o;
  RscGlobals& g = rsc();
  if (!is_state_type(o->typ)) return refuse(kErrParaType);
  if (o->structur < 0 || o->structur >= g.state_desc_count || !g.state_descs) return refuse(kErrParaType);
  state_desc* d = &g.state_descs[o->structur];
  const int32_t old_count = d->count > 0 && d->first >= 0 ? d->count : 0;
  if (check_request(r, old_count) < 0) return -1;

  const bool is_register = o->typ == QE_REGISTER;
  const std::u16string before = current_text(o);
  const int32_t old_current = d->current;
  std::vector<std::u16string> saved_texts;
  std::vector<int32_t> saved_values;
  for (int32_t i = 0; is_register && i < old_count; ++i) {
    const char16_t* t = g.entry_texts[d->first + i];
    saved_texts.emplace_back(t ? t : u"");
    saved_values.push_back(g.state_entries[d->first + i]);
  }
  remove_entries(d);

  if (r.count == -1) {
    // A combo box keeps its edit field.
    d->first = d->count = d->current = -1;
    save_rsc_globals();
    redraw_visible_obj(o);
    return 0;
  }
  const int32_t first = g.state_entry_count, count = std::max(r.count, 0);
  std::fill(g.entry_texts + first, g.entry_texts + first + count, nullptr);
  std::fill(g.state_entries + first, g.state_entries + first + count, 0);
  g.state_entry_count += count;
  d->first = int16_t(first);
  d->count = int16_t(count);
  d->current = int16_t(r.current != -1 ? r.current : old_current >= 0 && old_current < count ? old_current : 0);
  save_rsc_globals();

  const bool ok = take_entries(r, first, count);
  if (is_register) rebuild_register(r, first, saved_texts, saved_values);
  if (!test_state_flag(kFlagRetexting)) o->flag_b |= kFlagBEntriesSet;
  save_rsc_globals();
  // Other types are drawn again only when the entry they show changed.
  if (is_register || current_text(o) != before) redraw_visible_obj(o);
  return ok ? 0 : -1;
}

}  // namespace

obj_rec* param_edit_object() { return g_param_edit; }

int32_t set_para_obj(obj_rec* o, const char16_t* const* texts, const int32_t* values, int32_t count,
                     int32_t current, uint32_t flags) {
  ParaRequest r;
  r.o = o;
  r.count = count < -1 ? 0 : count;
  r.current = current;
  r.flags = flags;
  r.texts = texts;
  r.values = values;
  r.texts_given = (flags & kRegisterFlags) ? (flags & kParaTextsGiven) != 0 : texts != nullptr;
  r.array_given = (flags & kRegisterFlags) ? (flags & kParaValuesGiven) != 0 : values != nullptr;
  return replace_entries(r);
}

namespace handlers {

// (tree, object, texts, values, count, current, flags, list size): the texts
// and values arrive in chunks; the two words only say whether they are given.
int32_t set_para_obj(Call& c) {
  const uint32_t flags = uint32_t(c.arg[6]);
  // Arrays inside the server are for the server's own callers.
  if (flags == kServerArrays) return refuse(kErrParaAddress);
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  ParaRequest r;
  r.o = o;
  r.count = c.arg[4] < -1 ? 0 : c.arg[4];
  r.current = c.arg[5];
  r.flags = flags;
  r.texts_given = (flags & kRegisterFlags) ? (flags & kParaTextsGiven) != 0 : c.arg[2] != 0;
  r.array_given = (flags & kRegisterFlags) ? (flags & kParaValuesGiven) != 0 : c.arg[3] != 0;
  r.from_client = true;
  return replace_entries(r);
}

}  // namespace handlers
}  // namespace qe
