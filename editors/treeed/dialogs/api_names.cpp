#include "editors/treeed/dialogs/api_names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editors/treeed/treeed_controls.h"
#include "library/core/programs.h"
#include "library/files/dirs.h"
#include "library/objects/lists.h"

namespace qe::treeed {
namespace {

using Names = std::initializer_list<const char*>;

constexpr int kMaxNames = 256;

void add(std::vector<const char*>& out, Names names) { out.insert(out.end(), names.begin(), names.end()); }

const Names kSwitchGroup = {"get_text",      "set_text",     "get_switch",         "get_active_switch",
                            "set_switch",    "get_handling", "set_handling",       "set_keyboard_focus",
                            "set_text_from"};

void list_box_names(std::vector<const char*>& out, int mode, int columns) {
  const bool list_texts = mode == 3 && columns == 0;
  add(out, {"get_caption", "set_caption", "get_text", "set_text", "set_list"});
  if (list_texts) add(out, {"get_ltext", "get_ltext_info", "set_linfo", "change_ltext"});
  else add(out, {"change_list"});
  add(out, {"get_length", "get_textlist"});
  if (!list_texts) add(out, {"make_text_ctrl", "make_text_icon", "make_tree_struct", "obj_scroll", "obj_synchronize"});
  add(out, {"set_line_distance"});
  if (columns > 0) {
    add(out, {"get_tabs", "set_tabs"});
    if (mode == 3) add(out, {"set_tab_element"});
    add(out, {"set_tab_ext"});
  }
  if (mode == 2) add(out, {"get_lmarks", "set_lmarks", "set_lmark"});
  if (mode == 1) add(out, {"get_pos", "set_pos"});
}

void type_names(std::vector<const char*>& out, int32_t code) {
  const int type = code & 0xFF;
  switch (type) {
    case 0: case 1: case 24:
      return add(out, {"get_text", "set_text", "set_text_from"});
    case 2:
      add(out, {"set_default_obj"});
      return add(out, kSwitchGroup);
    case 5:
      return add(out, kSwitchGroup);
    case 10:
      add(out, {"get_icon", "set_icon", "set_icon_from", "set_default_obj"});
      return add(out, kSwitchGroup);
    case 3:
      return add(out, {"get_handling", "set_handling", "get_text", "set_text", "set_text_from", "get_etext",
                       "set_etext", "unget_key", "get_etext_event", "set_etext_valid", "obj_scroll"});
    case 6:
      return list_box_names(out, (code >> 16) & 0xFF, (code >> 24) & 0xFF);
    case 7: case 8:
      return add(out, {"get_handling", "set_handling", "get_text", "set_text", "get_para_obj", "set_para_obj",
                       "get_pos", "get_length", "get_pvalue", "set_pos", "set_pvalue", "set_keyboard_focus"});
    case 9: case 14: case 17: case 18: case 19:
      return add(out, {"get_handling", "set_handling", "set_keyboard_focus", "set_default_obj"});
    case 13:
      return add(out, {"change_obj_size", "get_caption", "set_caption", "set_elements", "get_obj_desc_in",
                       "form_draw", "diff_draw", "form_redraw"});
    case 15: case 16:
      return add(out, {"get_text", "set_text", "get_state", "set_state", "get_handling", "set_handling"});
    case 20:
      return add(out, {"get_icon", "set_icon", "set_icon_from", "set_text_from", "set_text"});
    case 21:
      return add(out, {"get_handling", "set_handling", "obj_synchronize", "obj_scroll", "change_g_element",
                       "change_g_obj", "clr_g_obj", "get_obj_cursor", "get_g_view", "set_g_info", "set_g_obj",
                       "set_g_view", "set_obj_tool"});
    case 22:
      return add(out, {"get_switch", "get_active_switch", "set_switch", "get_handling", "set_handling",
                       "set_keyboard_focus"});
    case 26:
      return add(out, {"get_handling", "set_handling", "get_pos", "set_pos", "get_slider", "get_slider_ext",
                       "set_slider", "set_slider_ext"});
    case 32:
      return add(out, {"get_handling", "set_handling", "set_icon_list", "change_i_element", "get_pos", "set_pos",
                       "get_lmarks", "set_lmarks", "get_length", "get_textlist", "get_text", "set_text",
                       "get_caption", "set_caption"});
    case 33:
      return add(out, {"get_caption", "set_caption", "get_handling", "set_handling", "obj_synchronize",
                       "obj_scroll", "get_bitmap", "get_bitmap_name", "get_pixels", "set_bitmap",
                       "set_bitmap_from_pool", "set_bitmap_mode", "set_bitmap_name", "set_bitmap_pool",
                       "set_bitmap_shared", "set_pixels"});
    case 34:
      return add(out, {"get_handling", "set_handling", "get_text", "set_text", "get_combo_box", "set_combo_box",
                       "unget_key"});
    case 35:
      return add(out, {"get_handling", "set_handling", "get_pos", "set_pos", "set_text", "get_text",
                       "get_register", "set_register"});
    case 36:
      return add(out, {"get_handling", "set_handling", "get_text", "get_spin_control", "set_spin_control",
                       "set_pos", "get_pos"});
    default:
      return;
  }
}

// The entries of a type code, unsorted, each allocated.
std::vector<char*> build_entries(int32_t code) {
  const int type = code & 0xFF;
  std::vector<const char*> names = {"get_obj_desc", "set_obj_desc", "get_attr", "set_attr"};
  if (type != 15 && type != 16) add(names, {"set_color", "get_color"});
  type_names(names, code);
  std::vector<char*> entries;
  for (const char* n : names) {
    if (entries.size() >= kMaxNames) break;
    char* slot = nullptr;
    if (add_api_name(slot, n)) entries.push_back(slot);
  }
  // Pointer-sized elements: the entries are pointers, whatever their width.
  if (!entries.empty())
    qe_sort(entries.data(), static_cast<int>(entries.size()), static_cast<int>(sizeof(char*)), compare_api_names);
  return entries;
}

void free_entries(std::vector<char*>& entries) {
  for (char* e : entries) std::free(e);
  entries.clear();
}

}  // namespace

std::string manual_section(int button, int t) {
  switch (button) {
    case 562: return "4.2.15.";
    case 564: return "4.2.3.";
    case 565:
      // The standard buttons share one section, which has no final dot.
      return (t == 9 || t == 14 || (t >= 17 && t <= 19) || (t >= 27 && t <= 30)) ? "4.2.5" : "4.2.4.";
    case 566: return "4.2.16.";
    case 567: return "4.2.14.";
    case 568: return "4.2.17.";
    case 569: {
      static const char* const kVariant[] = {"4.2.10.", "4.2.11.", "4.2.12.", "4.2.13."};
      return t >= 0 && t <= 3 ? kVariant[t] : "6.";
    }
    case 570: return "4.2.1.";
    case 571:
      if (t == 35) return "4.2.2.";
      if (t == 3 || t == 34) return "4.2.7.";
      if (t == 7 || t == 8) return "4.2.8.";
      return "6.";
    case 573: return "4.2.5.";
    case 574: return "4.2.18.";
    case 575: return "4.2.9.";
    case 576: return "4.2.6.";
    case 577: return "3.2.";
    default: return "6.";
  }
}

void open_manual_section(int button, int type_or_variant) {
  char command[100];
  std::snprintf(command, sizeof command, "QeManual QeResEd -s=%s", manual_section(button, type_or_variant).c_str());
  qe_systemA(command, 1);
}

int add_api_name(char*& slot, const char* name) {
  if (!name) return 0;
  const size_t size = std::strlen(name) + 6;
  slot = static_cast<char*>(std::malloc(size));
  if (!slot) return 0;
  std::snprintf(slot, size, "qe_%s()", name);
  return 1;
}

int compare_api_names(const void* a, const void* b) {
  char la[256] = {}, lb[256] = {};
  const char* sa = *static_cast<const char* const*>(a);
  const char* sb = *static_cast<const char* const*>(b);
  for (size_t i = 0; i < 255 && sa[i]; ++i) la[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(sa[i])));
  for (size_t i = 0; i < 255 && sb[i]; ++i) lb[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(sb[i])));
  return std::strcmp(la, lb);
}

std::vector<std::string> api_names(int32_t type_code) {
  std::vector<char*> entries = build_entries(type_code);
  std::vector<std::string> out(entries.begin(), entries.end());
  free_entries(entries);
  return out;
}

int fill_api_list(int dialog_tree, int32_t type_code) {
  DialogControls& dc = dialog_controls();
  if ((type_code & 0xFF) == 15) dc.api_list = 375, dc.manual_button = 384;
  else if (dc.api_list == -1) return 0;
  std::vector<char*> entries = build_entries(type_code);
  const int count = static_cast<int>(entries.size());
  qe_set_listA(dialog_tree, dc.api_list, entries.data(), count, 0, nullptr, 1);
  free_entries(entries);
  return count;
}

}  // namespace qe::treeed
