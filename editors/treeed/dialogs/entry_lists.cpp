#include "editors/treeed/dialogs/entry_lists.h"

#include <algorithm>
#include <cstdio>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

enum : int {
  kList = 358, kAdd = 56, kEdit = 57, kDelete = 58, kUp = 359, kDown = 360, kDeleteKey = 127,
  kText = 23, kValue = 24, kKind1 = 530, kKind2 = 604, kHotkey = 529, kHotkeyLabel = 528, kOnlyText = 534,
  kNoSelection = 31,
};
constexpr size_t kEntryChars = 1024;

std::u16string widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// What the library hands out, freed with it.
struct Lists {
  qe_wchar** texts = nullptr;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  qe_wchar* chars = nullptr;
  int count = 0, pos = 0;
  ~Lists() {
    if (texts) qe_free_list(texts, count);
    qe_free(values);
    qe_free(kinds);
    qe_free(chars);
  }
};

void set_list(EntryList& l) {
  std::vector<const char16_t*> p;
  for (const std::u16string& s : l.table.lines) p.push_back(s.c_str());
  qe_set_listW(l.dialog_tree, kList, p.empty() ? nullptr : p.data(), static_cast<int>(p.size()),
               std::clamp(l.table.current, 0, std::max(0, l.table.count() - 1)),
               l.caption.empty() ? nullptr : l.caption.c_str(), 1);
}

void rewrite(EntryList& l) {
  build_entry_lines(l.kind, l.table);
  set_list(l);
  write_entries(l.tree, l.object, l.kind, l.table);
}

int selected_line(const EntryList& l) {
  const int p = qe_get_pos(l.dialog_tree, kList);
  return p >= 0 && p < l.table.count() ? p : -1;
}

void edit_selected(EntryList& l) {
  const int at = selected_line(l);
  if (at < 0) return;
  std::u16string text = l.table.texts[static_cast<size_t>(at)];
  int32_t value = l.table.values[static_cast<size_t>(at)];
  if (treeed_entry_editor(&text, &value, l.kind, l.hotkeys) != -3) return;
  l.table.texts[static_cast<size_t>(at)] = text;
  l.table.values[static_cast<size_t>(at)] = value;
  l.table.current = at;
  rewrite(l);
}

void add_one(EntryList& l) {
  std::u16string text;
  int32_t value = l.table.count();
  if (treeed_entry_editor(&text, &value, l.kind, l.hotkeys) != -3) return;
  if (!append_entry(l.table, text, value)) return;
  l.table.current = l.table.count() - 1;
  rewrite(l);
}

void delete_selected(EntryList& l) {
  const int at = selected_line(l);
  if (at < 0) {
    qe_dialogW(editor().editor_forms, kNoSelection);
    return;
  }
  delete_entry(l.table, at);
  l.table.current = at;  // write_entries keeps it inside the table
  rewrite(l);
}

void move_to(EntryList& l, int from, int to) {
  if (!move_entry(l.table, from, to)) return;
  l.table.current = to;
  rewrite(l);
  qe_set_pos(l.dialog_tree, kList, to);
}

// A drag inside the list moves the entry; a plain click shows it on the object.
void list_click(EntryList& l, const Qe_event& ev) {
  if (ev.doubleclick == 1) {
    edit_selected(l);
    return;
  }
  int32_t source = -1, selected = -1, id = -1, rsc = -1, tree = -1, name = -1, dest = -1;
  qe_get_list_event(0, 0, &source, &selected, &id, &rsc, &tree, &name, &dest);
  const int own = dialog_controls().resource;
  if (dest >= 0 && tree == l.dialog_tree && name == kList && (rsc == own || rsc == -1) && source >= 0) {
    move_to(l, source, std::min(dest, l.table.count() - 1));
    return;
  }
  const int at = source >= 0 && source < l.table.count() ? source : selected_line(l);
  if (at < 0) return;
  l.table.current = at;
  CurrentResource work(editor().work);
  qe_set_pos(l.tree, l.object, at);
}

}  // namespace

int32_t pack_register_page(int32_t value, int32_t kind, uint32_t hotkey) {
  return static_cast<int32_t>((static_cast<uint32_t>(value) & kRegisterPageValues) |
                              ((static_cast<uint32_t>(kind) & 0xF) << 12) | ((hotkey & 0xFFFF) << 16));
}

std::u16string entry_line(EntryKind kind, int index, const std::u16string& text, int32_t value) {
  if (kind == EntryKind::kCombo) return text;
  char head[32], tail[32];
  std::snprintf(head, sizeof head, "%ld\t", static_cast<long>(index));
  std::snprintf(tail, sizeof tail, "\t%ld", static_cast<long>(kind == EntryKind::kRegister ? page_value(value) : value));
  return widen(head) + text + widen(tail);
}

void build_entry_lines(EntryKind kind, EntryTable& t) {
  t.lines.clear();
  for (int i = 0; i < t.count(); ++i)
    t.lines.push_back(entry_line(kind, i, t.texts[static_cast<size_t>(i)], t.values[static_cast<size_t>(i)]));
}

bool move_entry(EntryTable& t, int from, int to) {
  const int n = t.count();
  if (from < 0 || to < 0 || from >= n || to >= n) return false;
  if (from == to) return true;
  std::u16string text = std::move(t.texts[static_cast<size_t>(from)]);
  const int32_t value = t.values[static_cast<size_t>(from)];
  t.texts.erase(t.texts.begin() + from);
  t.values.erase(t.values.begin() + from);
  t.texts.insert(t.texts.begin() + to, std::move(text));
  t.values.insert(t.values.begin() + to, value);
  return true;
}

bool delete_entry(EntryTable& t, int at) {
  if (at < 0 || at >= t.count()) return false;
  t.texts.erase(t.texts.begin() + at);
  t.values.erase(t.values.begin() + at);
  return true;
}

bool append_entry(EntryTable& t, const std::u16string& text, int32_t value) {
  if (t.texts.size() >= t.room) return false;
  t.texts.push_back(text.substr(0, kEntryChars));
  t.values.push_back(value);
  return true;
}

bool read_entries(int tree, int object, EntryKind kind, bool own_hotkeys, EntryTable* t) {
  *t = EntryTable{};
  CurrentResource work(editor().work);
  Lists l;
  int r = kind == EntryKind::kRegister
              ? qe_get_registerW(tree, object, &l.texts, &l.values, &l.kinds, &l.chars, &l.count, &l.pos)
              : qe_get_para_objW(tree, object, &l.texts, &l.values, &l.count, &l.pos);
  if (r == -1 || l.count < 0) return false;
  for (int i = 0; i < l.count; ++i) {
    const size_t k = static_cast<size_t>(i);
    std::u16string text = l.texts && l.texts[i] ? std::u16string(l.texts[i]) : std::u16string();
    int32_t v = l.values ? l.values[i] : 0;
    if (kind == EntryKind::kRegister)
      v = pack_register_page(v, l.kinds ? l.kinds[i] : 0, own_hotkeys && l.chars ? l.chars[k] : 0);
    t->texts.push_back(text.substr(0, kEntryChars));
    t->values.push_back(v);
  }
  t->room = t->texts.size() + kEntryRoom;
  t->current = l.pos;
  return true;
}

int write_entries(int tree, int object, EntryKind kind, EntryTable& t) {
  const int n = t.count();
  if (t.current >= n) t.current = n - 1;
  if (t.current < 0) t.current = 0;
  std::vector<const char16_t*> texts;
  for (const std::u16string& s : t.texts) texts.push_back(s.c_str());
  CurrentResource work(editor().work);
  if (kind != EntryKind::kRegister)
    return qe_set_para_objW(tree, object, n ? texts.data() : nullptr, n ? t.values.data() : nullptr, n, t.current);
  std::vector<int32_t> values(static_cast<size_t>(n) + 1, 0), kinds(static_cast<size_t>(n) + 1, 0);
  std::u16string hotkeys(static_cast<size_t>(n) + 1, u'\0');
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    values[i] = page_value(t.values[i]);
    kinds[i] = page_kind(t.values[i]);
    hotkeys[i] = static_cast<char16_t>(page_hotkey(t.values[i]));
  }
  const int r = qe_set_registerW(tree, object, n ? texts.data() : nullptr, values.data(), kinds.data(), hotkeys.c_str(),
                                 n, t.current);
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) t.values[i] = pack_register_page(values[i], kinds[i], hotkeys[i]);
  return r;
}

int treeed_entry_editor(std::u16string* text, int32_t* value, EntryKind kind, bool hotkeys) {
  if (!text || !value) return -2;
  const bool only_text = kind == EntryKind::kCombo;
  const bool reg = kind == EntryKind::kRegister;
  const int t = only_text ? kEntryTextDialogTree : kEntryDialogTree;
  const int before = qe_rs_name();
  const int copy = qe_rs_creat_copy(editor().editor_forms, t);
  if (copy < 0) return -2;
  qe__rs_change(copy);
  if (only_text) {
    set_field_text(t, kOnlyText, *text);
  } else {
    set_field_text(t, kText, *text);
    char number[32];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(*value > 0 && reg ? page_value(*value) : *value));
    set_field_text(t, kValue, widen(number));
    set_switch_on(t, kKind1, reg && (*value & 0x1000));
    set_switch_on(t, kKind2, reg && (*value & 0x2000));
    enable_control(t, kKind1, reg);
    enable_control(t, kKind2, reg);
    const bool key = reg && hotkeys;
    const uint32_t hk = reg ? page_hotkey(*value) : 0;
    set_field_text(t, kHotkey, key && hk >= 0x20 ? std::u16string(1, static_cast<char16_t>(hk)) : u"");
    enable_control(t, kHotkey, key);
    grey_control(t, kHotkeyLabel, !key);
  }
  const int form = qe_form_draw(t);
  int end = -2;
  for (;;) {
    const int code = qe_event();
    qe__rs_change(copy);
    if (code == -2 || code == 30001 || code == 30002) {
      end = code;
      break;
    }
    if (code != -3) continue;
    if (only_text) {
      *text = field_text(t, kOnlyText, kEntryChars);
      end = -3;
      break;
    }
    const long typed = wcs_to_l(field_text(t, kValue, 64).c_str());
    // A page value past 12 bits would overwrite the kind and hotkey bits.
    if (reg && (typed < 0 || typed > kRegisterPageValues)) continue;
    int32_t v = static_cast<int32_t>(typed);
    if (reg) {
      const std::u16string key = field_text(t, kHotkey, 4);
      v = pack_register_page(v, (switch_on(t, kKind1) ? 1 : 0) | (switch_on(t, kKind2) ? 2 : 0),
                             hotkeys && !key.empty() ? key[0] : 0);
    }
    *value = v;
    *text = field_text(t, kText, kEntryChars);
    end = -3;
    break;
  }
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  if (before != -1) qe__rs_change(before);
  if (end == 30001 || end == 30002) {
    if (end == 30002) qe_raise_task(-1);
    qe_send_task_event(qe_getpid(), end);
  }
  return end;
}

void show_entry_list(EntryList& l) {
  build_entry_lines(l.kind, l.table);
  set_list(l);
}

bool entry_event(EntryList& l, int code, const Qe_event& ev) {
  switch (code) {
    case kAdd: add_one(l); return true;
    case kEdit: edit_selected(l); return true;
    case kDelete: delete_selected(l); return true;
    case kUp:
    case kDown: {
      const int at = selected_line(l);
      const int to = code == kUp ? at - 1 : at + 1;
      if (at >= 0 && to >= 0 && to < l.table.count()) move_to(l, at, to);
      return true;
    }
    case kDeleteKey: delete_selected(l); return true;
    case kList:
      if (ev.object == kList && ev.button == kDeleteKey) delete_selected(l);
      else list_click(l, ev);
      return true;
    default: return false;
  }
}

}  // namespace qe::treeed
