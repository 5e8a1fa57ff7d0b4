#include "tree_ops.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gbox_images.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "pools.h"
#include "resources.h"
#include "rsc_internal.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "object_drawing.h"
#include "trees.h"
#include "server/text/caret.h"
#include "server/vector/gbox/name_table.h"

namespace qe {
namespace {

obj_rec* g_last_inserted = nullptr;
int32_t g_delete_depth = 0;
int32_t g_copy_depth = 0;
// A tree array that a window copy sized in advance: insertions shift in place.
obj_rec* g_room_tree = nullptr;
int32_t g_room_records = 0;

bool owns_text(const obj_rec* r) {
  return uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text >= 0;
}

int16_t standard_button_type(int32_t code) {
  switch (code) {
    case -2: return QE_CANCEL_BOX;
    case -3: return QE_OK_BOX;
    case -4: return QE_CONTINUE_BOX;
    case -5: return QE_YES_BOX;
    case -6: return QE_NO_BOX;
    default: return 0;
  }
}

bool insertable_type(int32_t t) {
  return t >= 1 && t <= 36 && t != 4 && t != 11 && t != QE_END_OF_TREE && t != QE_FIRSTOBJECT;
}

uint8_t creation_design(int16_t t) {
  switch (t) {
    case 1: return 13;
    case 3: return 12;
    case 6: case 15: case 26: case 32: return 1;
    case 8: case 16: case 34: return 2;
    case 9: case 14: case 17: case 18: case 19: return 11;
    case 21: case 33: return 6;
    case 22: return 5;
    case 23: case 25: return 18;
    case 24: return 4;
    case 35: return 0xFF;
    case 36: return 8;
    default: return 0;
  }
}

template <typename F>
void for_each_record(F f) {
  const RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    if (obj_rec* head = g.trees[t])
      for (obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) f(r);
}

// Type defaults of a new record.
void apply_type_defaults(obj_rec* r) {
  r->design = creation_design(r->typ);
  switch (r->typ) {
    case 1: r->attr |= kAttrPlainText; r->height = 16; break;
    case 2: case 7: case 10: r->handle |= 9; r->attr |= 2; break;
    case 3: r->handle |= 1 | (1u << 20); r->height = 16; break;
    case 6: case 32:
      r->handle |= 1 | 8 | 0x40;
      r->attr |= 2;
      r->ext_data[2] = r->ext_data[6] = 0xFF;
      break;
    case 8: case 34: r->handle |= 9; r->attr |= 2; break;
    case 9: case 14: case 17: case 18: case 19: case 27: case 28: case 29: case 30:
      r->attr |= 2;
      r->handle = 9;
      break;
    case 15: r->handle |= 1; r->attr |= 2; break;
    case 16: case 35: r->handle |= 9; break;
    case 23: r->attr |= kAttrBackground; r->height = 0; break;
    case 24: r->attr |= kAttrBackground; break;
    case 25: r->attr |= kAttrBackground; r->width = 0; break;
    case 26: r->v_length = 100; r->v_pos = 0; r->structur = -1; r->handle = 9; break;
    case 33: r->attr |= kAttrBitmap; break;
    case 36: r->v_length = 0; r->v_pos = 0; r->handle = 9; break;
    default: break;
  }
  if (obj_is_button(r) || r->typ == QE_SWITCH) std::memset(reinterpret_cast<uint8_t*>(r) + 48, 0xFF, 16);
}

// Side records of a new record; `attr` says which images or texts come from pools.
void create_side_data(obj_rec* r, uint32_t attr) {
  RscGlobals& g = rsc();
  switch (r->typ) {
    case 1: case 2: case 5: case 6: case 10: case 20: case 21: case 32:
      if (!(attr & kAttrTextFromPool)) r->text = static_cast<int16_t>(add_text(u""));
      break;
    default: break;
  }
  switch (r->typ) {
    case 6: add_list_rec(r); r->elements = 0x1D0; break;
    case 32:
      r->structur = static_cast<int16_t>(alloc_ltext_rec());
      r->design = 1;
      r->elements |= 0x1C0;
      break;
    case 21: r->structur = static_cast<int16_t>(add_gbox_rec()); break;
    case 10: case 20:
      r->structur = (attr & (kAttrImageFromPool | kAttrVectorFromPool)) ? -1 : static_cast<int16_t>(add_icon_entry());
      break;
    case 16: r->structur = -1; break;
    case 3: r->structur = static_cast<int16_t>(add_etext(nullptr, nullptr, nullptr)); break;
    case 7: case 8: case 34: case 35:
      r->structur = static_cast<int16_t>(add_state_desc());
      if (r->typ == QE_COMBO_BOX && r->structur >= 0)
        g.state_descs[r->structur].etext = static_cast<int16_t>(add_etext(nullptr, nullptr, nullptr));
      break;
    case 33: r->structur = static_cast<int16_t>(add_image_rec()); break;
    case 36: {
      auto* s = static_cast<spin_rec*>(qe_alloc(sizeof(spin_rec)));
      if (s) {
        s->format = mem_wcsdup(u"%g");
        s->text = static_cast<char16_t*>(qe_alloc(16));
      }
      r->ext_rec = s;
      break;
    }
    default: break;
  }
}

}  // namespace

TreeSwitches& tree_switches() {
  static TreeSwitches switches;
  return switches;
}

obj_rec* last_inserted() { return g_last_inserted; }

int32_t obj_insert(int32_t tree, int32_t type, int32_t, int32_t number, const char* name, int32_t menu,
                   int32_t item, uint32_t attr) {
  if (is_pool_kind(tree)) return add_pool_entry(tree, number, name);
  if (int16_t std_type = standard_button_type(type)) {
    number = type;
    type = std_type;
  }
  RscGlobals& g = rsc();
  if (tree == -1) {
    if (current_rsc() < 0 || !g.trees) {
      error_word = kErrNoResource;
      return -1;
    }
    if (g.object_count > kCountMax - 2) return object_error(kObjectModule, __LINE__, 9);
    auto* w = static_cast<obj_rec*>(qe_alloc(2 * sizeof(obj_rec)));
    if (!w) return object_error(2, __LINE__, 9);
    obj_rec& head = w[0];
    head.typ = QE_FIRSTOBJECT;
    head.name = head.help = head.text = -1;
    head.refer_to_obj = head.refer_to_nr = -1;
    head.structur = static_cast<int16_t>(type == QE_FIRSTOBJECT ? -1 : type);
    head.handle = 1;
    head.attr = kAttrGeometryTaken;
    head.width = 400;
    head.height = 200;
    head.color = head.font_type = head.active_color = 0xFF;
    head.font_fcolor = 0xFF;
    head.ext_data[2] = head.ext_data[7] = 0xFF;
    head.design_rect[2] = 400;
    head.design_rect[3] = 200;
    w[1].typ = QE_END_OF_TREE;
    w[1].name = -1;
    keep_window_refs(1);
    int32_t n = assign_number_and_name(&head, name, number);
    if (n < 0) {
      keep_window_refs(0);
      checked_free(w);
      return -1;
    }
    head.flag_d |= kFlagDChanged;
    if (!tree_switches().no_insert_mark) head.flag_b |= kFlagBInserted;
    g.trees[n] = w;
    g.object_count += 2;
    save_rsc_globals();
    keep_window_refs(0);
    g_last_inserted = w;
    return n;
  }
  obj_rec* head = find_obj_writable(tree, -1);
  if (!head) return -1;
  if (!insertable_type(type)) return object_error(kObjectModule, __LINE__, 2);
  if (type == QE_SUB_MENU && menu < 0) return object_error(kObjectModule, __LINE__, 10);
  if (g.object_count >= kCountMax) return object_error(kObjectModule, __LINE__, 9);
  keep_window_refs(1);
  int32_t n = tree_records(head);
  int32_t at = n - 1;
  if (type == QE_MAIN_MENU) {
    int32_t found = -1, last = -1, last_pos = -1;
    for (int32_t i = 1; i < n - 1; ++i) {
      if (head[i].typ != QE_MAIN_MENU) continue;
      if (head[i].position == menu && found < 0) found = i;
      last = i;
      if (head[i].position > last_pos) last_pos = head[i].position;
    }
    if (found >= 0) {
      at = found;
      for (int32_t i = 1; i < n - 1 && !tree_switches().keep_menu_positions; ++i) {
        if (head[i].typ == QE_MAIN_MENU && head[i].position >= menu) ++head[i].position;
        if (head[i].typ == QE_SUB_MENU && head[i].group >= menu) ++head[i].group;
      }
    } else {
      menu = last_pos + 1;
      at = last >= 0 ? last + 1 : 1;
    }
  } else if (type == QE_SUB_MENU) {
    int32_t found = -1, last_item = -1, last_of_lower = -1, last_main = -1;
    for (int32_t i = 1; i < n - 1; ++i) {
      if (head[i].typ == QE_MAIN_MENU) last_main = i;
      if (head[i].typ != QE_SUB_MENU) continue;
      if (head[i].group == menu && head[i].position == item && found < 0) found = i;
      if (head[i].group == menu && head[i].position > last_item) last_item = head[i].position;
      if (head[i].group <= menu) last_of_lower = i;
    }
    if (found >= 0) {
      at = found;
      for (int32_t i = 1; i < n - 1 && !tree_switches().keep_menu_positions; ++i)
        if (head[i].typ == QE_SUB_MENU && head[i].group == menu && head[i].position >= item) ++head[i].position;
    } else {
      item = last_item + 1;
      at = last_of_lower >= 0 ? last_of_lower + 1 : (last_main >= 0 ? last_main + 1 : 1);
    }
  }
  obj_rec* arr = head;
  if (head == g_room_tree && n < g_room_records) {
    std::memmove(static_cast<void*>(arr + at + 1), arr + at, static_cast<size_t>(n - at) * sizeof(obj_rec));
  } else {
    arr = static_cast<obj_rec*>(qe_alloc(static_cast<long>(n + 1) * static_cast<long>(sizeof(obj_rec))));
    if (!arr) {
      keep_window_refs(0);
      return object_error(2, __LINE__, 9);
    }
    std::memcpy(static_cast<void*>(arr), head, static_cast<size_t>(at) * sizeof(obj_rec));
    std::memcpy(static_cast<void*>(arr + at + 1), head + at, static_cast<size_t>(n - at) * sizeof(obj_rec));
    if (head == g_room_tree) g_room_tree = nullptr;
    checked_free(head);
    g.trees[arr[0].name] = arr;
  }
  obj_rec* r = &arr[at];
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->typ = static_cast<int16_t>(type);
  r->name = r->help = r->text = r->structur = -1;
  r->refer_to_obj = r->refer_to_nr = -1;
  r->color = r->font_type = r->active_color = 0xFF;
  switch (type) {
    case 3: case 6: case 7: case 8: case 32: case 34: case 36: r->position = -1; break;
    case QE_MAIN_MENU: r->position = static_cast<int8_t>(menu); break;
    case QE_SUB_MENU: r->group = static_cast<int8_t>(menu), r->position = static_cast<int8_t>(item); break;
    default: break;
  }
  r->attr |= attr & (kAttrImageFromPool | kAttrTextFromPool | kAttrVectorFromPool);
  apply_type_defaults(r);
  create_side_data(r, attr);
  r->design_rect[0] = r->x, r->design_rect[1] = r->y;
  r->design_rect[2] = r->width, r->design_rect[3] = r->height;
  if (!tree_switches().no_insert_mark) r->flag_b |= kFlagBInserted;
  int32_t assigned = assign_number_and_name(r, name, number);
  if (assigned == -1 && number != -1) assigned = assign_number_and_name(r, name, -1);
  if (type == QE_MAIN_MENU) arr[0].elements |= 0x1000;
  arr[0].flag_d |= kFlagDChanged;
  ++g.object_count;
  save_rsc_globals();
  keep_window_refs(0);
  g_last_inserted = r;
  return r->name;
}

// ---- Deletion ----

void renumber_type_index(int16_t type, int32_t i) {
  for_each_record([&](obj_rec* r) {
    bool match = r->typ == type || (type == QE_ICON && r->typ == QE_BICON);
    if (!match || r->structur <= i) return;
    if (uses_image_ref(r->typ) && (r->attr & (kAttrImageFromPool | kAttrVectorFromPool))) return;
    --r->structur;
  });
}

namespace {

void renumber_texts_after(int32_t i) {
  for_each_record([&](obj_rec* r) {
    if (owns_text(r) && r->text > i) --r->text;
  });
}

// The section "#n#" of a dialogue text: [from, to), to being the next '#'
// followed by a digit or the end; the body starts behind the marker.
bool find_dialog_section(const std::u16string& s, int32_t n, size_t* from, size_t* body, size_t* to) {
  std::string m = "#" + std::to_string(n) + "#";
  *from = s.find(std::u16string(m.begin(), m.end()));
  if (*from == std::u16string::npos) return false;
  *body = *from + m.size();
  *to = *body;
  while (*to < s.size() && !(s[*to] == u'#' && *to + 1 < s.size() && s[*to + 1] >= u'0' && s[*to + 1] <= u'9')) ++*to;
  return true;
}

void remove_dialog_section(int32_t n) {
  char16_t* text = rsc().dialog_text;
  if (!text) return;
  std::u16string s(text);
  size_t from, body, to;
  if (!find_dialog_section(s, n, &from, &body, &to)) return;
  if (to == s.size() && to > from && s[to - 1] == u'\n') --to;
  s.erase(from, to - from);
  std::memcpy(text, s.c_str(), (s.size() + 1) * sizeof(char16_t));
}

// Frees side record i of a table and closes the gap; later indices of `type` follow.
template <typename T, typename F>
void remove_side_record(T* table, int32_t& count, int32_t i, F release, int16_t type) {
  if (!table || i < 0 || i >= count) return;
  release(&table[i]);
  array_remove_range(table, i, 1, count);
  --count;
  renumber_type_index(type, i);
}

obj_rec* find_in_tree(int32_t tree, bool (*pred)(const obj_rec*, int32_t), int32_t arg) {
  obj_rec* head = tree >= 0 && tree < rsc().tree_slots() ? rsc().trees[tree] : nullptr;
  for (obj_rec* r = head ? head + 1 : nullptr; r && r->typ != QE_END_OF_TREE; ++r)
    if (pred(r, arg)) return r;
  return nullptr;
}

void delete_state_data(obj_rec* r) {
  RscGlobals& g = rsc();
  int32_t d = r->structur;
  if (d < 0 || d >= g.state_desc_count) return;
  state_desc desc = g.state_descs[d];
  int32_t first = desc.first, count = desc.count;
  if (first >= 0 && count > 0 && first + count <= g.state_entry_count) {
    for (int32_t k = 0; g.entry_texts && k < count; ++k) checked_free(g.entry_texts[first + k]), g.entry_texts[first + k] = nullptr;
    array_remove_range(g.entry_texts, first, count, g.state_entry_count);
    array_remove_range(g.state_entries, first, count, g.state_entry_count);
    g.state_entry_count -= count;
    for (int32_t k = 0; k < g.state_desc_count; ++k)
      if (k != d && g.state_descs[k].first > first) g.state_descs[k].first = static_cast<int16_t>(g.state_descs[k].first - count);
  }
  array_remove_range(g.state_descs, d, 1, g.state_desc_count);
  --g.state_desc_count;
  for_each_record([&](obj_rec* o) {
    if (is_state_type(o->typ) && o->structur > d) --o->structur;
  });
  r->structur = -1;
}

void delete_side_data(obj_rec* r) {
  RscGlobals& g = rsc();
  int32_t i = r->structur;
  switch (r->typ) {
    case QE_L_BOX: remove_list_record(i); break;
    case QE_I_BOX: free_ltext_rec(i); break;
    case QE_G_BOX: remove_side_record(g.gboxes, g.gbox_count, i, free_gbox_rec, QE_G_BOX); break;
    case QE_BITMAP:
      remove_side_record(g.images, g.image_count, i, free_image_rec, QE_BITMAP);
      r->structur = r->text = -1;
      break;
    case QE_BICON: case QE_ICON:
      if (!(r->attr & (kAttrImageFromPool | kAttrVectorFromPool)))
        remove_side_record(g.icons, g.icon_count, i, [](icon_entry* e) { checked_free(e->data); }, QE_ICON);
      break;
    case QE_SUB_MENU: {
      obj_rec* head = tree_head(r);
      for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
        if (o != r && o->typ == QE_SUB_MENU && o->group == r->group && o->position > r->position) --o->position;
      break;
    }
    default:
      if (is_state_type(r->typ)) delete_state_data(r);
      break;
  }
}

}  // namespace

void remove_etext(int32_t i) {
  RscGlobals& g = rsc();
  if (i < 0 || i >= g.etext_count) return;
  remove_ptr_at(g.etext_values, i, g.etext_count);
  remove_ptr_at(g.etext_templates, i, g.etext_count);
  remove_ptr_at(g.etext_classes, i, g.etext_count);
  --g.etext_count;
  for_each_record([&](obj_rec* r) {
    if (r->typ == QE_ETEXT && r->structur > i) --r->structur;
  });
  for (int32_t d = 0; d < g.state_desc_count; ++d)
    if (g.state_descs[d].etext > i) --g.state_descs[d].etext;
  // The fields of cell editors live outside the trees.
  for (int32_t n = 0; g.lists && n < g.list_count; ++n)
    if (obj_rec* e = g.lists[n].edit_tree; e && e[1].typ == QE_ETEXT && e[1].structur > i) --e[1].structur;
}

void remove_text(int32_t i) {
  RscGlobals& g = rsc();
  if (i < 0 || i >= g.text_count) return;
  remove_ptr_at(g.texts, i, g.text_count);
  --g.text_count;
  renumber_texts_after(i);
}

void remove_list_record(int32_t i) {
  RscGlobals& g = rsc();
  // The records after i move down, a caret's flag with them.
  if (i >= 0 && i < g.list_count) caret_forget_lists(g.lists + i, g.list_count - i);
  remove_side_record(g.lists, g.list_count, i, free_list_rec, QE_L_BOX);
}

void remove_gbox_record(int32_t i) {
  RscGlobals& g = rsc();
  remove_side_record(g.gboxes, g.gbox_count, i, free_gbox_rec, QE_G_BOX);
}

void remove_image_record(int32_t i) {
  RscGlobals& g = rsc();
  remove_side_record(g.images, g.image_count, i, free_image_rec, QE_BITMAP);
}

int32_t obj_delete(int32_t tree, int32_t number, int32_t redraw) {
  if (is_pool_kind(tree)) return remove_pool_entry(tree, number);
  obj_rec* r = find_obj_writable(tree, number);
  if (!r) return -1;
  return obj_delete_rec(r, redraw);
}

int32_t obj_delete_rec(obj_rec* r, int32_t redraw) {
  RscGlobals& g = rsc();
  if (!find_obj_writable(r)) return -1;
  obj_rec* head = tree_head(r);
  int32_t tree = head->name;
  ++g_delete_depth;
  if (g_delete_depth == 1) keep_window_refs(1);
  if (r->typ == QE_FIRSTOBJECT) {
    while (g.trees[tree] && g.trees[tree][1].typ != QE_END_OF_TREE) obj_delete_rec(&g.trees[tree][1], redraw);
    head = g.trees[tree];
    checked_free(head[0].ext_rec);
    if (owns_text(head) && head->text < g.text_count) {
      int32_t i = head->text;
      remove_ptr_at(g.texts, i, g.text_count);
      --g.text_count;
      renumber_texts_after(i);
    }
    if (head->structur == kDialogueWindow) remove_dialog_section(tree);
    release_tree_number(tree);
    checked_free(head);
    g.trees[tree] = nullptr;
    g.object_count -= 2;
  } else {
    int32_t number = r->name;
    int32_t e = obj_etext_index(r);
    if (e >= 0) {
      if (r->typ == QE_COMBO_BOX) g.state_descs[r->structur].etext = -1;
      remove_etext(e);
    }
    set_obj_help_text(r, nullptr);
    if (r->typ == QE_MAIN_MENU) {
      int32_t p = r->position;
      while (obj_rec* item = find_in_tree(tree, [](const obj_rec* o, int32_t m) { return o->typ == QE_SUB_MENU && o->group == m; }, p))
        obj_delete_rec(item, redraw);
      r = find_in_tree(tree, [](const obj_rec* o, int32_t m) { return o->typ == QE_MAIN_MENU && o->position == m; }, p);
      head = g.trees[tree];
      for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o) {
        if (o->typ == QE_MAIN_MENU && o->position > p) --o->position;
        if (o->typ == QE_SUB_MENU && o->group > p) --o->group;
      }
    } else if (r->typ == QE_REGISTER) {
      free_obj_data(r);
      int32_t reg = r->name;
      int32_t index = static_cast<int32_t>(r - head);
      while (obj_rec* page = reg >= 0 ? find_in_tree(tree, [](const obj_rec* o, int32_t m) { return o->refer_to_obj == m && o->typ != QE_FIRSTOBJECT; }, reg) : nullptr) {
        int32_t at = static_cast<int32_t>(page - g.trees[tree]);
        obj_delete_rec(page, redraw);
        if (at < index) --index;
      }
      r = g.trees[tree] + index;
    } else if (r->typ == QE_SPIN_CONTROL || r->typ == QE_ETEXT || r->typ == QE_COMBO_BOX) {
      free_obj_data(r);
    }
    if (owns_text(r) && r->text < g.text_count) {
      int32_t i = r->text;
      remove_ptr_at(g.texts, i, g.text_count);
      --g.text_count;
      r->text = -1;
      renumber_texts_after(i);
    }
    delete_side_data(r);
    if (number >= 0 && number < kUnnamedNumbers) release_object_number(number);
    head = g.trees[tree];
    int32_t n = tree_records(head);
    int32_t at = static_cast<int32_t>(r - head);
    array_remove_range(head, at, 1, n);
    --g.object_count;
    head[0].flag_d |= kFlagDChanged;
  }
  save_rsc_globals();
  if (g_delete_depth == 1) keep_window_refs(0);
  --g_delete_depth;
  return 0;
}

// ---- Copying ----

namespace {

// Everything a copy takes from its source, read before the target changes.
struct Snapshot {
  obj_rec rec{};
  int32_t src_rsc = -1, src_tree = -1;
  std::string rsc_name, name;
  bool has_name = false;
  std::u16string text, help, ev, et, ec, dialog;
  bool has_text = false, has_help = false, has_etext = false, has_dialog = false;
  std::vector<int32_t> entries;
  std::vector<std::u16string> entry_texts;
  int32_t current = -1;
  std::vector<uint8_t> icon;
  int32_t icon_size = 0;
  bool has_icon = false;
  // list
  std::vector<int32_t> tabs, columns[4];
  bool has_columns[4] = {};
  std::vector<std::u16string> lines, headers[2];
  int32_t v_scroll = 4, h_scroll = 0;
  // gbox, image, spin
  int32_t stored[25] = {};
  std::vector<uint8_t> gbox_vector, gbox_names, gbox_extra;  // in their file forms
  std::u16string gbox_texts[2];
  bool has_gbox_texts[2] = {};
  image_rec gbox_picture{};  // its blocks below
  bool has_gbox_picture = false;
  image_rec image{};
  std::vector<uint8_t> pixels, frames, byte_map, masks[2];
  std::string file_name;
  std::vector<uint8_t> picture_pixels, picture_frames, picture_byte_map, picture_masks[2];
  std::string picture_file;
  int32_t spin_values[2] = {};
  std::u16string spin_format;
};

std::u16string wstr(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The "#n#" section of the dialogue text, at most 10,000 characters.
std::u16string dialog_section(int32_t n) {
  const char16_t* text = rsc().dialog_text;
  if (!text) return {};
  std::u16string s(text);
  size_t from, body, to;
  if (!find_dialog_section(s, n, &from, &body, &to)) return {};
  return s.substr(body, std::min<size_t>(to - body, 10000));
}

template <typename T>
T* dup_vector(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  auto* p = static_cast<T*>(qe_alloc(static_cast<long>(v.size() * sizeof(T))));
  if (p) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

// What a graphic box shows, read into the snapshot in file form so that the
// copy owns every block: the drawing with its own elements, the name table
// with its current values, the texts, the client's block and the picture.
void take_gbox(Snapshot& s, gbox_rec& box) {
  std::memcpy(s.stored, box.stored, sizeof s.stored);
  long bytes = 0;
  if (uint8_t* file = gbox_vector_file(&box, &bytes)) {
    s.gbox_vector.assign(file, file + bytes);
    mem_free(file);
  }
  if (box.names || box.entries) {
    ByteWriter w;
    write_gbox_names(w, box);
    if (w.size() > 4) s.gbox_names = w.data();  // a count of 0 carries nothing
  }
  for (int k = 0; k < 2; ++k)
    if (box.texts[k]) s.has_gbox_texts[k] = true, s.gbox_texts[k] = box.texts[k];
  if (box.extra) s.gbox_extra.assign(box.extra, box.extra + 500);
  const image_rec* p = box.picture;
  if (!p || !p->pixels || p->pixel_size <= 0) return;
  s.has_gbox_picture = true;
  s.gbox_picture = *p;
  s.picture_pixels.assign(p->pixels, p->pixels + p->pixel_size);
  if (p->file_name) s.picture_file = p->file_name;
  if (p->frames && p->frame_count > 0)
    s.picture_frames.assign(p->frames, p->frames + static_cast<size_t>(p->frame_count) * (16 + 1024));
  const size_t map = static_cast<size_t>(p->width) * p->height;
  if (p->byte_map) s.picture_byte_map.assign(p->byte_map, p->byte_map + map);
  for (int k = 0; k < 2; ++k)
    if (p->masks[k]) s.picture_masks[k].assign(p->masks[k], p->masks[k] + map / 8 + 1);
}

// The new box takes the snapshot's contents; caches, animation state and the
// decoded pictures start empty and the box is drawn whole when next shown.
void give_gbox(const Snapshot& s, gbox_rec& box) {
  std::memcpy(box.stored, s.stored, sizeof s.stored);
  if (!s.gbox_vector.empty()) {
    qe_vector_object_free(static_cast<vector_object*>(box.vector_object));
    box.vector_object = qe_vector_object_structur_get(s.gbox_vector.data(), static_cast<long>(s.gbox_vector.size()));
    box.stored[24] = box.vector_object ? static_cast<int32_t>(s.gbox_vector.size()) : 0;
  }
  if (!s.gbox_names.empty() && !box.names) {
    ByteReader r(s.gbox_names.data(), s.gbox_names.size());
    (void)read_gbox_names(r, box);
  }
  for (int k = 0; k < 2; ++k)
    if (s.has_gbox_texts[k] && !box.texts[k]) box.texts[k] = mem_wcsdup(s.gbox_texts[k].c_str());
  if (!s.gbox_extra.empty() && !box.extra) box.extra = dup_vector(s.gbox_extra);
  if (s.has_gbox_picture && !box.picture) {
    auto* p = static_cast<image_rec*>(mem_alloc(sizeof(image_rec)));
    if (p) {
      const image_rec& o = s.gbox_picture;
      *p = image_rec{};
      // As a bitmap object's copy: the image without the state of its showing.
      p->width = o.width, p->height = o.height;
      p->pixels = dup_vector(s.picture_pixels);
      p->pixel_size = p->pixels ? static_cast<int32_t>(s.picture_pixels.size()) : 0;
      p->file_name = s.picture_file.empty() ? nullptr : mem_strdup(s.picture_file.c_str());
      p->frames = dup_vector(s.picture_frames);
      p->frame_count = p->frames ? o.frame_count : 0;
      p->byte_map = dup_vector(s.picture_byte_map);
      p->masks[0] = dup_vector(s.picture_masks[0]), p->masks[1] = dup_vector(s.picture_masks[1]);
      box.picture = p;
    }
  }
  gbox_set_draw_new(&box);
}

void take_snapshot(Snapshot& s, obj_rec* r, int32_t src_rsc, int32_t flags) {
  const RscGlobals& g = rsc();
  s.rec = *r;
  s.rec.ext_rec = nullptr;
  s.src_rsc = src_rsc;
  s.src_tree = tree_head(r)->name;
  s.rsc_name = rsc_slot(src_rsc)->name;
  if (flags & 1) {
    s.has_name = true;
    if (r->typ == QE_FIRSTOBJECT) {
      if (g.tree_names && r->name >= 0 && r->name < g.tree_slots() && g.tree_names[r->name]) s.name = g.tree_names[r->name];
    } else if (is_standard_button(r->typ)) {
      s.name = " ";
    } else if (g.object_names && r->name >= 0 && r->name < g.object_name_slots() && g.object_names[r->name]) {
      s.name = g.object_names[r->name];
    }
  }
  if (owns_text(r) && r->text < g.text_count) {
    s.has_text = true;
    s.text = wstr(g.texts[r->text]);
  }
  if (r->help >= 0 && r->help < g.help_count) {
    s.has_help = true;
    s.help = wstr(g.help_texts[r->help]);
  }
  if (obj_etext_index(r) >= 0) {
    s.has_etext = true;
    s.ev = wstr(etext_value(r)), s.et = wstr(etext_template(r)), s.ec = wstr(etext_class_mask(r));
  }
  if (is_state_type(r->typ) && r->structur >= 0 && r->structur < g.state_desc_count) {
    const state_desc& d = g.state_descs[r->structur];
    s.current = d.current;
    for (int32_t k = 0; k < d.count; ++k) {
      int32_t at = d.first + k;
      if (at < 0 || at >= g.state_entry_count) break;
      s.entries.push_back(g.state_entries[at]);
      s.entry_texts.push_back(wstr(g.entry_texts ? g.entry_texts[at] : nullptr));
    }
  }
  if (uses_image_ref(r->typ) && !(r->attr & (kAttrImageFromPool | kAttrVectorFromPool)) && r->structur >= 0 &&
      r->structur < g.icon_count && g.icons[r->structur].data) {
    const icon_entry& e = g.icons[r->structur];
    s.has_icon = true;
    s.icon_size = e.size > 0 ? e.size : 768;
    s.icon.assign(e.data, e.data + s.icon_size);
  }
  if (r->typ == QE_L_BOX && r->structur >= 0 && r->structur < g.list_count) {
    const list_rec& l = g.lists[r->structur];
    if (l.tabs) s.tabs.assign(l.tabs, l.tabs + l.tab_count);
    for (int c = 0; c < 4; ++c)
      if (cell_table(l, c)) s.has_columns[c] = true, s.columns[c].assign(cell_table(l, c), cell_table(l, c) + size_t(l.tab_count) * size_t(cell_rows(l)));
    for (int32_t k = 0; l.lines && k < l.line_count; ++k) s.lines.push_back(wstr(l.lines[k]));
    for (int h = 0; h < 2; ++h)
      for (int32_t k = 0; row_texts(l, h) && k < row_text_count(l, h); ++k) s.headers[h].push_back(wstr(row_texts(l, h)[k]));
    s.v_scroll = l.v_scroll, s.h_scroll = l.h_scroll;
  }
  if (r->typ == QE_G_BOX && r->structur >= 0 && r->structur < g.gbox_count) take_gbox(s, rsc().gboxes[r->structur]);
  if (r->typ == QE_BITMAP && r->structur >= 0 && r->structur < g.image_count) {
    const image_rec& im = g.images[r->structur];
    s.image = im;
    if (im.file_name) s.file_name = im.file_name;
    if (im.pixels && im.pixel_size > 0 && !(r->attr & kAttrImageFromPool)) s.pixels.assign(im.pixels, im.pixels + im.pixel_size);
    if (im.frames && im.frame_count > 0) s.frames.assign(im.frames, im.frames + static_cast<size_t>(im.frame_count) * (16 + 1024));
    size_t map = static_cast<size_t>(im.width) * im.height;
    if (im.byte_map) s.byte_map.assign(im.byte_map, im.byte_map + map);
    for (int k = 0; k < 2; ++k)
      if (im.masks[k]) s.masks[k].assign(im.masks[k], im.masks[k] + map / 8 + 1);
  }
  if (r->typ == QE_SPIN_CONTROL && r->ext_rec) {
    auto* sp = static_cast<spin_rec*>(r->ext_rec);
    s.spin_values[0] = sp->value[0], s.spin_values[1] = sp->value[1];
    s.spin_format = wstr(sp->format);
  }
  if (r->typ == QE_FIRSTOBJECT && r->structur == kDialogueWindow) {
    s.has_dialog = true;
    s.dialog = dialog_section(r->name);
  }
}

char16_t** dup_strings(const std::vector<std::u16string>& v) {
  if (v.empty()) return nullptr;
  auto** p = static_cast<char16_t**>(qe_alloc(static_cast<long>(v.size() * sizeof(char16_t*))));
  for (size_t i = 0; p && i < v.size(); ++i) p[i] = mem_wcsdup(v[i].c_str());
  return p;
}

void append_dialog_section(int32_t n, const std::u16string& body) {
  RscGlobals& g = rsc();
  std::string m = "#" + std::to_string(n) + "#";
  std::u16string s = wstr(g.dialog_text);
  if (!s.empty() && s.back() != u'\n') s += u'\n';
  s += std::u16string(m.begin(), m.end()) + body;
  char16_t* text = mem_wcsdup(s.c_str());
  if (!text) return;
  checked_free(g.dialog_text);
  g.dialog_text = text;
}

bool tree_has_bit(obj_rec* head, obj_rec* except, uint32_t bit) {
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o != except && o->typ != QE_L_BOX && (o->handle & bit)) return true;
  return false;
}

int32_t copy_one(obj_rec* src, int32_t src_rsc, int32_t dst_rsc, int32_t dst_tree, int32_t flags,
                 int32_t owner, int32_t page);

// Copies the records of the source tree not yet copied that `pick` selects.
template <typename P>
void copy_marked(int32_t src_rsc, int32_t src_tree, int32_t dst_rsc, int32_t dst_tree, int32_t flags, P pick,
                 int32_t owner, int32_t page) {
  for (int32_t i = 1;; ++i) {
    rs_change(src_rsc);
    obj_rec* head = rsc().trees[src_tree];
    if (!head || head[i].typ == QE_END_OF_TREE) break;
    obj_rec* r = &head[i];
    if ((r->flag_a & kFlagACopied) || !pick(r)) continue;
    copy_one(r, src_rsc, dst_rsc, dst_tree, flags, owner, owner >= 0 ? r->refer_to_nr : page);
  }
}

int32_t copy_one(obj_rec* src, int32_t src_rsc, int32_t dst_rsc, int32_t dst_tree, int32_t flags,
                 int32_t owner, int32_t page) {
  ++g_copy_depth;
  Snapshot s;
  rs_change(src_rsc);
  take_snapshot(s, src, src_rsc, flags);
  src->flag_a |= kFlagACopied;
  const obj_rec& o = s.rec;
  bool window = o.typ == QE_FIRSTOBJECT;
  int32_t src_records = window ? tree_records(src) : 0;
  if (rs_change(dst_rsc) < 0) {
    --g_copy_depth;
    return -1;
  }
  int32_t type = window ? (o.structur == kDialogueWindow || o.structur == kSpecialWindow ? o.structur : int16_t{QE_FIRSTOBJECT})
                        : (is_standard_button(o.typ) ? o.name : o.typ);
  int32_t number = (flags & 1) ? o.name : -1;
  int32_t menu = o.typ == QE_SUB_MENU ? o.group : o.position;
  if (o.typ == QE_MAIN_MENU && !(flags & 1)) menu = -1;
  int32_t item = o.position;
  if (o.typ == QE_SUB_MENU && !(flags & 1)) item = -1;
  // Items copied with their main menu follow its new position; those of a
  // window copied whole (no menu position given) keep their own.
  if (o.typ == QE_SUB_MENU && g_copy_depth > 1 && owner == -2 && page >= 0) menu = page;
  int32_t n = obj_insert(window ? -1 : dst_tree, type, 0, number, s.has_name ? s.name.c_str() : nullptr, menu, item, o.attr);
  if (n == -1 && !window) {
    --g_copy_depth;
    return -1;
  }
  if (window && n < 0) {
    --g_copy_depth;
    return -1;
  }
  RscGlobals& g = rsc();
  obj_rec* r = last_inserted();
  int32_t target_tree = window ? n : dst_tree;
  bool same_name = rsc_slot(dst_rsc)->name && s.rsc_name == rsc_slot(dst_rsc)->name;

  // Pool references first: they may add entries and move nothing in the tree.
  if ((o.attr & kAttrTextFromPool) && o.text >= 0) {
    int32_t id = o.text;
    if (!((flags & 4) && find_pool_item(QE_TEXT_POOL, id))) id = pool_copy(QE_TEXT_POOL, src_rsc, dst_rsc, o.text, flags);
    error_word = -1;
    r->text = static_cast<int16_t>(id);
  } else if (s.has_text) {
    set_obj_text(r, s.text.c_str());
  }
  if (uses_image_ref(o.typ) && (o.attr & (kAttrImageFromPool | kAttrVectorFromPool))) {
    int32_t kind = (o.attr & kAttrImageFromPool) ? QE_ICON_POOL : QE_VECTOR_OBJECT_POOL;
    r->structur = static_cast<int16_t>(pool_copy(kind, src_rsc, dst_rsc, o.structur, flags));
  } else if (s.has_icon) {
    if (r->structur < 0) r->structur = static_cast<int16_t>(add_icon_entry());
    if (r->structur >= 0) {
      icon_entry& e = g.icons[r->structur];
      checked_free(e.data);
      e.data = dup_vector(s.icon);
      e.size = s.icon_size;
    }
  }
  if (s.has_etext) {
    int32_t e = obj_etext_index(r);
    if (e >= 0) {
      char16_t** tables[3] = {g.etext_values, g.etext_templates, g.etext_classes};
      const std::u16string* texts[3] = {&s.ev, &s.et, &s.ec};
      for (int k = 0; k < 3; ++k) {
        checked_free(tables[k][e]);
        tables[k][e] = mem_wcsdup(texts[k]->c_str());
      }
    }
  }
  if (is_state_type(o.typ) && r->structur >= 0 && !s.entries.empty()) {
    int32_t first = g.state_entry_count, count = static_cast<int32_t>(s.entries.size());
    if (first + count <= kCountMax && grow_table(g.state_entries, first, first + count) &&
        grow_table(g.entry_texts, first, first + count)) {
      for (int32_t k = 0; k < count; ++k) {
        g.state_entries[first + k] = s.entries[static_cast<size_t>(k)];
        g.entry_texts[first + k] = mem_wcsdup(s.entry_texts[static_cast<size_t>(k)].c_str());
      }
      g.state_entry_count += count;
      state_desc& d = g.state_descs[r->structur];
      d.first = static_cast<int16_t>(first);
      d.count = static_cast<int16_t>(count);
      d.current = static_cast<int16_t>(s.current);
    }
  }
  if (o.typ == QE_G_BOX) {
    if (o.attr & kAttrImageFromPool) r->text = static_cast<int16_t>(pool_copy(QE_BITMAP_POOL, src_rsc, dst_rsc, o.text, flags));
    if (o.attr & kAttrVectorFromPool)
      r->font_fcolor = static_cast<uint8_t>(pool_copy(QE_VECTOR_OBJECT_POOL, src_rsc, dst_rsc, o.font_fcolor, flags));
    if (r->structur >= 0 && r->structur < g.gbox_count) give_gbox(s, g.gboxes[r->structur]);
  }
  if (o.typ == QE_L_BOX && r->structur >= 0) {
    list_rec& l = g.lists[r->structur];
    l.tabs = dup_vector(s.tabs);
    l.tab_count = l.tabs ? static_cast<int32_t>(s.tabs.size()) : 0;
    for (int c = 0; c < 4; ++c) cell_table(l, c) = s.has_columns[c] ? dup_vector(s.columns[c]) : nullptr;
    l.lines = dup_strings(s.lines);
    l.line_count = l.lines ? static_cast<int32_t>(s.lines.size()) : 0;
    for (int h = 0; h < 2; ++h) {
      row_texts(l, h) = dup_strings(s.headers[h]);
      row_text_count(l, h) = row_texts(l, h) ? static_cast<int32_t>(s.headers[h].size()) : 0;
    }
    l.v_scroll = s.v_scroll, l.h_scroll = s.h_scroll;
  }
  if (o.typ == QE_BITMAP) {
    if (o.attr & kAttrImageFromPool) r->text = static_cast<int16_t>(pool_copy(QE_BITMAP_POOL, src_rsc, dst_rsc, o.text, flags));
    if (r->structur >= 0) {
      image_rec& im = g.images[r->structur];
      im.width = s.image.width, im.height = s.image.height;
      im.file_name = s.file_name.empty() ? nullptr : mem_strdup(s.file_name.c_str());
      im.pixels = dup_vector(s.pixels);
      im.pixel_size = im.pixels ? static_cast<int32_t>(s.pixels.size()) : 0;
      im.frames = dup_vector(s.frames);
      im.frame_count = im.frames ? s.image.frame_count : 0;
      im.byte_map = dup_vector(s.byte_map);
      im.masks[0] = dup_vector(s.masks[0]), im.masks[1] = dup_vector(s.masks[1]);
    }
  }
  if (o.typ == QE_SPIN_CONTROL && r->ext_rec) {
    auto* sp = static_cast<spin_rec*>(r->ext_rec);
    sp->value[0] = s.spin_values[0], sp->value[1] = s.spin_values[1];
    checked_free(sp->format);
    sp->format = mem_wcsdup(s.spin_format.c_str());
  }
  if (window && s.has_dialog) append_dialog_section(n, s.dialog);
  if (!window && s.has_help) set_obj_help_text(r, s.help.c_str());

  // The record's own fields.
  obj_rec* head = tree_head(r);
  r->x = o.x, r->y = o.y, r->width = o.width, r->height = o.height;
  std::memcpy(r->design_rect, o.design_rect, sizeof r->design_rect);
  if (window) {
    r->handle = o.handle;
    r->position = o.position;
  } else {
    uint32_t keep = o.typ == QE_L_BOX ? 0x6u : 0;
    r->handle = (o.handle & ~(0x4u | 0x200u | 0x400u | 0x1000000u)) | (o.handle & keep);
    if ((o.handle & 0x4) && !tree_has_bit(head, r, 0x4)) r->handle |= 0x4;
    if ((o.handle & 0x400) && !tree_has_bit(head, r, 0x400)) r->handle |= 0x400;
    if ((o.typ != QE_MAIN_MENU && o.typ != QE_SUB_MENU) || tree_switches().copy_menu_positions)
      r->position = o.position;
  }
  uint32_t pool_bits = r->attr & kAttrTextFromPool;
  r->attr = o.attr | (flags & 0x100) | pool_bits;
  if (window) r->structur = o.structur;
  r->stat = o.stat;
  if (o.typ != QE_SUB_MENU) r->group = o.group;
  auto* rb = reinterpret_cast<uint8_t*>(r);
  auto* ob = reinterpret_cast<const uint8_t*>(&o);
  if (o.typ != QE_L_BOX && o.typ != QE_G_BOX && o.typ != QE_I_BOX) std::memcpy(rb + 48, ob + 48, 16);
  r->design = o.design;
  r->elements = o.elements;
  r->color = o.color;
  r->font_height = o.font_height;
  r->font_type = o.font_type;
  if (!(o.typ == QE_G_BOX && (o.attr & kAttrVectorFromPool))) r->font_fcolor = o.font_fcolor;
  r->event_mode = o.event_mode;
  r->active_color = o.active_color;
  r->mouse_form = o.mouse_form;
  std::memcpy(r->ext_data, o.ext_data, sizeof r->ext_data);
  if (o.typ == QE_ICON || o.typ == QE_BITMAP) r->hotkey = o.hotkey;
  if (o.ext_data[1]) {
    int32_t id = pool_copy(QE_FONT_POOL, src_rsc, dst_rsc, o.ext_data[1] << 8, flags);
    if (id >= 0) r->ext_data[1] = static_cast<uint8_t>(id >> 8);
  }
  if (o.typ == QE_H_LINE || o.typ == QE_V_LINE) std::memcpy(rb + 40, ob + 40, 24);
  r->refer_to_obj = r->refer_to_nr = -1;
  if (owner >= 0) {
    r->refer_to_obj = static_cast<int16_t>(owner);
    r->refer_to_nr = static_cast<int16_t>(page);
  }
  r->flag_a = o.flag_a & static_cast<uint8_t>(~kFlagACopied);
  r->flag_b = o.flag_b;
  r->flag_d = o.flag_d | (window ? kFlagDChanged : 0);
  r->byte_c = o.typ == QE_GROUP_BOX ? o.byte_c : 0;
  if ((flags & 1) && same_name) {
    r->flag_b = 0;
    if (target_tree != s.src_tree && !tree_switches().no_copy_origin) {
      r->byte_c = static_cast<uint8_t>(s.src_tree);
      r->flag_b = kFlagBSameNameCopy;
    }
  }
  save_rsc_globals();
  int32_t result = window ? n : r->name;

  if (o.typ == QE_REGISTER && !(flags & 2) && o.name >= 0) {
    int32_t reg = o.name;
    copy_marked(src_rsc, s.src_tree, dst_rsc, target_tree, flags,
                [reg](const obj_rec* x) { return x->refer_to_obj == reg; }, result, -1);
  }
  if (window) {
    // The whole array at once: later insertions shift in place.
    rs_change(dst_rsc);
    obj_rec* w = rsc().trees[n];
    auto* grown = static_cast<obj_rec*>(qe_realloc(w, 2 * sizeof(obj_rec), static_cast<long>(src_records + 1) * sizeof(obj_rec)));
    if (grown) {
      rsc().trees[n] = grown;
      save_rsc_globals();
      g_room_tree = grown;
      g_room_records = src_records + 1;
    }
    copy_marked(src_rsc, s.src_tree, dst_rsc, n, flags,
                [](const obj_rec* x) { return x->typ == QE_REGISTER && x->refer_to_obj < 0; }, -1, -1);
    copy_marked(src_rsc, s.src_tree, dst_rsc, n, flags, [](const obj_rec*) { return true; }, -2, -1);
    g_room_tree = nullptr;
    rs_change(dst_rsc);
    if ((flags & 1) && same_name && rsc().tree_count == 1) {
      for (obj_rec* x = rsc().trees[n]; x->typ != QE_END_OF_TREE; ++x) {
        x->flag_b = 0;
        if (x->typ != QE_GROUP_BOX) x->byte_c = 0;
      }
      rsc_slot(dst_rsc)->origin &= ~2;
    }
  }
  if (o.typ == QE_MAIN_MENU && g_copy_depth == 1) {
    int32_t p = o.position;
    rs_change(dst_rsc);
    int32_t new_pos = r->position;
    copy_marked(src_rsc, s.src_tree, dst_rsc, target_tree, flags | 1,
                [p](const obj_rec* x) { return x->typ == QE_SUB_MENU && x->group == p; }, -2, new_pos);
  }
  rs_change(dst_rsc);
  --g_copy_depth;
  return result;
}

}  // namespace

int32_t obj_copy(int32_t src_rsc, int32_t src_tree, int32_t src_obj, int32_t dst_rsc, int32_t dst_tree,
                 int32_t flags, int32_t language) {
  RscScope scope;
  if (src_rsc == -1) src_rsc = current_rsc();
  if (dst_rsc == -1) dst_rsc = current_rsc();
  if (rs_change(src_rsc) < 0) return -1;
  obj_rec* src = find_obj(src_tree, src_obj);
  if (!src) return -1;
  src_tree = tree_head(src)->name;
  bool window = src->typ == QE_FIRSTOBJECT;
  if (rs_change(dst_rsc) < 0) return -1;
  if (!window && !find_obj_writable(dst_tree, -1)) return -1;
  rs_change(src_rsc);
  src = find_obj(src_tree, src_obj);
  int32_t result = copy_one(src, src_rsc, dst_rsc, window ? -1 : dst_tree, flags, -1, -1);
  // Outermost: the source is unmarked and the target sorted into drawing order.
  if (rs_change(src_rsc) >= 0 && rsc().trees[src_tree])
    for (obj_rec* x = rsc().trees[src_tree]; x->typ != QE_END_OF_TREE; ++x) x->flag_a &= static_cast<uint8_t>(~kFlagACopied);
  if (result >= 0 && rs_change(dst_rsc) >= 0) {
    int32_t t = window ? result : dst_tree;
    if (t >= 0 && t < rsc().tree_slots() && rsc().trees[t]) {
      rsc().trees[t] = sort_tree(rsc().trees[t]);
      save_rsc_globals();
    }
  }
  return result;
}

// ---- Drawing order ----

namespace {

const obj_rec* g_sort_window = nullptr;

int rank(const obj_rec* r) {
  switch (r->typ) {
    case QE_FIRSTOBJECT: return 0;
    case QE_MAIN_MENU: return 1;
    case QE_SUB_MENU: return 2;
    case QE_END_OF_TREE: return 4;
    default: return 3;
  }
}

bool full_group_box(const obj_rec* r) {
  return r->typ == QE_GROUP_BOX && r->x <= 0 && r->refer_to_obj < 0 && g_sort_window &&
         (r->width >= g_sort_window->width || r->height >= g_sort_window->height);
}

bool input_like(int16_t t) {
  return t == QE_ETEXT || t == QE_SWITCH || t == QE_SELECTION_BOX || t == QE_SWITCH_BOX || t == QE_COMBO_BOX;
}

int order(bool a_first) { return a_first ? -1 : 1; }

}  // namespace

int compare_draw_order(const obj_rec* a, const obj_rec* b) {
  if (a == b) return 0;
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra - rb;
  if (ra == 1 && a->position != b->position) return a->position - b->position;
  if (ra == 2) {
    if (a->group != b->group) return a->group - b->group;
    if (a->position != b->position) return a->position - b->position;
  }
  if (ra == 3 && tree_switches().number_order) {
    if (a->name != b->name) return order(a->name < b->name);
  } else if (ra == 3) {
    if (b->refer_to_obj >= 0 && a->name == b->refer_to_obj) return -1;
    if (a->refer_to_obj >= 0 && b->name == a->refer_to_obj) return 1;
    bool fa = full_group_box(a), fb = full_group_box(b);
    if (fa != fb) return order(fa);
    if (a->refer_to_obj != b->refer_to_obj) return order(a < b);
    if (a->refer_to_nr != b->refer_to_nr) return order(a->refer_to_nr < b->refer_to_nr);
    bool ba = (a->attr & kAttrBackground) != 0, bb = (b->attr & kAttrBackground) != 0;
    if (ba != bb) return order(ba);
    bool ga = a->typ == QE_REGISTER, gb = b->typ == QE_REGISTER;
    if (ga != gb) return order(gb);
    QeRect qa{a->x, a->y, a->width, a->height}, qb{b->x, b->y, b->width, b->height};
    if (qa.w > 0 && qa.h > 0 && qb.w > 0 && qb.h > 0) {
      int ab = rects_overlap(qa, qb), ba2 = rects_overlap(qb, qa);
      if (ab == 2 && ba2 != 2) return -1;
      if (ba2 == 2 && ab != 2) return 1;
      if (ab == 1) {
        if (a->typ == QE_GROUP_BOX && input_like(b->typ)) return -1;
        if (b->typ == QE_GROUP_BOX && input_like(a->typ)) return 1;
      }
    }
    const int64_t ta = int64_t{a->y} + a->height, tb = int64_t{b->y} + b->height;
    if (ta != tb) return order(ta > tb);
    if (a->x != b->x) return order(a->x < b->x);
    if (a->width != b->width) return order(a->width > b->width);
  }
  return order(a < b);
}

// Merge sort: the order need not be transitive (containment, overlap), and a
// merge never reads outside its runs whatever the comparison says.
bool sort_records(obj_rec* head, int32_t n) {
  if (n < 2) return false;
  g_sort_window = head;
  std::vector<obj_rec*> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) a[static_cast<size_t>(i)] = head + i;
  for (size_t width = 1; width < a.size(); width *= 2) {
    for (size_t lo = 0; lo < a.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) b[k++] = compare_draw_order(a[j], a[i]) < 0 ? a[j++] : a[i++];
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    a.swap(b);
  }
  g_sort_window = nullptr;
  bool moved = false;
  for (int32_t i = 0; i < n && !moved; ++i) moved = a[static_cast<size_t>(i)] != head + i;
  if (!moved) return false;
  std::vector<obj_rec> copy(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) copy[static_cast<size_t>(i)] = *a[static_cast<size_t>(i)];
  std::memcpy(static_cast<void*>(head), copy.data(), copy.size() * sizeof(obj_rec));
  return true;
}

}  // namespace qe
