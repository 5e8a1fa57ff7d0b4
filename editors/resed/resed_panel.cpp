#include "editors/resed/resed_panel.h"

#include <array>
#include <cstring>
#include <string>

#include "editors/resed/generators.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/languages.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/resed_utils.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/resed/variable_dialog.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"
#include "library/objects/popups.h"
#include "library/vectors/graphic.h"

namespace qe::resed {
namespace {

constexpr int kMainPages = 9, kPanelPages = 457, kPageTitle = 394;
constexpr int kProjectSwitch = 435, kWindowsSwitch = 436, kVariablesSwitch = 437;
constexpr int kTaskIcon = 367, kTaskName = 368, kCycle = 403, kDelay = 404;
constexpr int kWindowList = 57, kVariableList = 397;
constexpr int kActionList = 943, kAdd = 938, kEditAction = 939, kDeleteAction = 940, kUp = 941, kDown = 942;
constexpr int kFirstActionsText = 71;
constexpr uint32_t kNotShown = 0x100;
constexpr int32_t kActionOffers[3] = {0xB0020, 0x300000, 0xA0000};

void show_pages(int main_page, int panel_page) {
  if (panel_page >= 0) qe_set_pos(kMainTree, kPanelPages, panel_page);
  qe_set_pos(kMainTree, kMainPages, main_page);
}

// Kind 0, 1, 2: the model's initial, loop and final actions.
void open_actions(int kind) {
  Designer& d = designer();
  hmi_project* m = d.hmi_model;
  program_action** actions[3] = {m ? &m->initial : nullptr, m ? &m->loop : nullptr, m ? &m->final : nullptr};
  int32_t* counts[3] = {m ? &m->initial_count : nullptr, m ? &m->loop_count : nullptr,
                        m ? &m->final_count : nullptr};
  hmied::hmi_action_list_open(kActionOffers[kind], d.form_rsc, kMainTree, kActionList, kAdd, kDeleteAction,
                              kEditAction, kUp, kDown, actions[kind], counts[kind], d.edited_rsc);
}

void store_task_name() {
  hmi_project* m = designer().hmi_model;
  if (!m) return;
  qe_wchar text[1024] = {};
  qe_get_textW(kMainTree, kTaskName, text, 0);
  if (!m->task) {
    m->task = static_cast<hmi_task*>(qe_alloc(sizeof(hmi_task)));
    if (!m->task) return;
    m->task->icon_id = -1;
  }
  qe_free(m->task->name);
  m->task->name = wide_dup(text);
  hmi_work_copy_update(1);
}

void choose_task_icon() {
  Designer& d = designer();
  std::string pool_name, icon_name;
  int number = -1, pool = 0;
  hmi_project* m = d.hmi_model;
  if (task_icon_choose(&pool_name, &icon_name, &number, &pool) >= 0 && m) {
    qe_set_icon_fromA(kMainTree, kTaskIcon, d.edited_rsc, pool, number, pool_name.c_str());
    qe_set_attr(kMainTree, kTaskIcon, kNotShown, 0);
    if (!m->task) {
      m->task = static_cast<hmi_task*>(qe_alloc(sizeof(hmi_task)));
      if (!m->task) return;
    }
    m->task->icon_id = static_cast<int32_t>((static_cast<uint32_t>(pool) << 16) | (number & 0xFFFF));
    qe_free(m->task->icon_name);
    m->task->icon_name = static_cast<char*>(qe_alloc(icon_name.size() + 1));
    if (m->task->icon_name) std::memcpy(m->task->icon_name, icon_name.c_str(), icon_name.size() + 1);
    CurrentRsc edited(d.edited_rsc);
    XML_UpdateNames(m);
  } else {
    qe_set_attr(kMainTree, kTaskIcon, kNotShown, 1);
  }
  hmi_work_copy_update(1);
}

void variable_popup(const Qe_event& ev) {
  Designer& d = designer();
  const int position = qe_get_pos(kMainTree, kVariableList);
  if (ev.source_pos < 0 || position < 0) return;
  const data_node* node = variable_at(d.hmi_model, ev.source_pos);
  const bool generator = node && is_generator(node);
  const bool locked =
      node && (is_dimensioned_array(node) || (node->flags & 0x20000) || (node->flags & 0x80) || generator);
  // Entries 1 ... 6 at the popup's positions 0, 2, 3, 4, 6, 8.
  struct Entry {
    int position, icon, label;
    bool on;
  } entries[6] = {{0, 0, 35, !locked},
                  {2, 0x8015, 33, !locked || generator},
                  {3, 0x8016, 32, !locked || generator},
                  {4, 0x8017, 34, !locked},
                  {6, 0x801C, 36, !(node && (node->flags & 0x80))},
                  {8, 0x801B, 37, true}};
  std::array<std::u16string, 9> texts;
  std::array<const char16_t*, 9> p{};
  CurrentRsc form(d.form_rsc);
  for (const Entry& e : entries) {
    qe_wchar icon[16] = {};
    const int n = qe_make_text_iconW(icon, 2, 255, e.icon);
    const std::u16string label = label_text(e.label);
    std::u16string& t = texts[static_cast<size_t>(e.position)];
    t = std::u16string(reinterpret_cast<const char16_t*>(icon), static_cast<size_t>(n)) + label;
    if (!e.on) t.insert(t.begin(), char16_t(QE_POPUP_ENTRY_DISABLED));
    p[static_cast<size_t>(e.position)] = t.c_str();
  }
  const int chosen = qe_popupW(9, ev.mouse_x, ev.mouse_y, 0, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  for (const Entry& e : entries) {
    if (e.position != chosen || !e.on) continue;
    switch (chosen) {
      case 0: variable_edit(d.hmi_model, position, 375); break;
      case 2: variable_delete(d.hmi_model, position, -901); break;
      case 3: variable_delete(d.hmi_model, position, -902); break;
      case 4: variable_move(d.hmi_model, -903, position); break;
      case 6: variable_delete(d.hmi_model, position, 0); break;
      case 8: variable_edit(d.hmi_model, position, 376); break;
      default: break;
    }
  }
}

void variable_list_event(const Qe_event& ev) {
  Designer& d = designer();
  if (ev.doubleclick > 0) {
    variable_edit(d.hmi_model, qe_get_pos(kMainTree, kVariableList), 376);
    hmi_work_copy_update(6);
    return;
  }
  const bool own = ev.dest_id == qe_get_task_table_id() || ev.dest_id == qe_getpid();
  if (own && ev.dest_tree == kMainTree && ev.dest_name == kVariableList && ev.source_pos >= 0 && ev.dest_pos >= 0 &&
      ev.source_pos != ev.dest_pos) {
    variable_move(d.hmi_model, ev.source_pos, ev.dest_pos);
    return;
  }
  if (ev.button == QE_MOUSE_R) variable_popup(ev);
}

void open_model_variables() {
  Designer& d = designer();
  const bool had_model = d.hmi_model != nullptr;
  hmi_mode_set(1);
  if (had_model && d.hmi_model->model_count == 0) variable_file_add(d.hmi_model, "QeLocal.xml");
  if (d.hmi_model) variable_list_refresh(d.hmi_model, nullptr);
  hmied::hmi_enable_model_menu();
  show_pages(1, -1);
  qe_set_keyboard_focus(kMainTree, kVariableList);
}

}  // namespace

ObjectCatalog& object_catalog() {
  static ObjectCatalog c;
  return c;
}

void object_catalog_reload() {
  ObjectCatalog& c = object_catalog();
  const int n = qe_get_obj_typs(-1, nullptr, nullptr, 0);
  c.types.assign(n > 0 ? static_cast<size_t>(n) : 0, 0);
  c.numbers.assign(c.types.size(), 0);
  if (n > 0) qe_get_obj_typs(-1, c.types.data(), c.numbers.data(), n);
  if (!c.names_loaded) return;
  c.names.clear();
  int32_t used = 0, spare = 0;
  char** names = nullptr;
  const int count = qe_get_obj_defs(&used, &spare, &names);
  for (int i = 0; names && i < count; ++i) c.names.emplace_back(names[i] ? names[i] : "");
  if (names) qe_free_list(names, count);
}

void hmi_panel_show() {
  Designer& d = designer();
  hmi_project* m = d.hmi_model;
  if (!m) return;
  CurrentRsc form(d.form_rsc);
  qe_set_pos(kMainTree, kCycle, m->cycle / 10);
  qe_set_pos(kMainTree, kDelay, m->delay / 100);
  if (m->task && m->task->name) qe_set_text_unformatedW(kMainTree, kTaskName, m->task->name, 0);
  hmied::hmi_enable_model_menu();
}

void hmi_work_copy_update(int mode) {
  if (hmied::hmi_editor_save_project(mode)) designer().rsc_modified = true;
  hmi_panel_show();
  hmied::hmi_editor().project_changed = 0;
}

void hmi_panel_command(int code, const Qe_event& ev) {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  for (int c : {359, 361, 381, 428, 429, 430})
    if (code == c && !d.hmi_mode) hmi_mode_set(1);
  hmi_project* m = d.hmi_model;
  const int position = qe_get_pos(kMainTree, kVariableList);
  switch (code) {
    case 359: qe_set_switch(kMainTree, kProjectSwitch, 1); show_pages(0, 0); break;
    case 361:
      qe_set_switch(kMainTree, kVariablesSwitch, 1);
      show_pages(1, -1);
      qe_set_keyboard_focus(kMainTree, kVariableList);
      break;
    case kTaskName: store_task_name(); break;
    case 370: choose_task_icon(); break;
    case 375: case 376:
      variable_edit(m, position, code);
      hmi_work_copy_update(code == 375 ? 2 : 6);
      break;
    case 377: variable_delete(m, position, 0); hmi_work_copy_update(2); break;
    case 378: if (position > 0) variable_move(m, position, position - 1); break;
    case 379:
      if (position >= 0 && position + 1 < qe_get_length(kMainTree, kVariableList))
        variable_move(m, position, position + 1);
      break;
    case 380:
      if (variable_file_add_menu(m)) {
        m = d.hmi_model;  // the menu switches HMI mode on
        hmied::hmi_rename_references_dialog(m);
        variable_list_refresh(m, nullptr);
        hmi_work_copy_update(6);
      }
      break;
    case 381: qe_set_switch(kMainTree, kProjectSwitch, 1); show_pages(0, 1); break;
    case 382:
      qe_set_switch(kMainTree, kWindowsSwitch, 1);
      show_pages(2, -1);
      qe_set_keyboard_focus(kMainTree, kWindowList);
      break;
    case 385: variable_file_save_as(m); break;
    case kVariableList: variable_list_event(ev); break;
    case kCycle:
      if (m) m->cycle = qe_get_pos(kMainTree, kCycle) * 10, hmi_work_copy_update(1);
      break;
    case kDelay:
      if (m) m->delay = qe_get_pos(kMainTree, kDelay) * 100, hmi_work_copy_update(1);
      break;
    case 428: case 429: case 430:
      open_actions(code - 428);
      qe_set_switch(kMainTree, kProjectSwitch, 1);
      show_pages(0, code - 428 + 2);
      if (code == 430) qe_set_keyboard_focus(kMainTree, kPanelPages);
      break;
    case kProjectSwitch:
      if (!d.hmi_mode) {
        hmi_mode_set(1);
        variable_list_refresh(m, nullptr);
      }
      show_pages(0, 0);
      qe_set_keyboard_focus(kMainTree, kPanelPages);
      break;
    case kWindowsSwitch: show_pages(2, -1); qe_set_keyboard_focus(kMainTree, kWindowList); break;
    case kVariablesSwitch: open_model_variables(); break;
    case kPanelPages: {
      const int page = qe_get_pos(kMainTree, kPanelPages);
      if (page < 2 || page > 4) break;
      qe_wchar title[512] = {};
      qe_get_textW(-2, kFirstActionsText + page - 2, title, 0);
      qe_set_text_unformatedW(kMainTree, kPageTitle, title, 0);
      open_actions(page - 2);
      break;
    }
    default: break;
  }
}

}  // namespace qe::resed
