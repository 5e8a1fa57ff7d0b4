#include <algorithm>

#include "editors/shared/hmi/hmi_editor.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace qe::hmied {
namespace {

constexpr int kList = 806, kOk = 887, kCancel = 886;
constexpr int kTooltipEvent = -88, kKeyEvent = -26, kCloseEvent = -8;
constexpr int kEsc = 27, kEnter = 13;
constexpr int kListType = 6;
constexpr int kListTreeMode = 257, kListTooltips = 0x8000;

void fill_list(hmi_project* p, const char* preselected) {
  int count = 0, selected = -1;
  char** lines = hmi_variable_tree(p, preselected, &count, &selected, -1);
  qe_set_listA(kChooserTree, kList, lines, count, selected < 0 ? 0 : selected, nullptr, kListTreeMode);
  if (lines) qe_free_list(lines, count);
}

bool chosen_line_is_variable(hmi_project* p) {
  return hmi_tree_line_node(p, qe_get_pos(kChooserTree, kList)) != nullptr;
}

}  // namespace

int hmi_place_dialog(int dialog_resource, int dialog_tree, int resource, int tree, int object) {
  const int before = qe_rs_name();
  Object window{}, caller{};
  int32_t ax = 0, ay = 0, aw = 0, ah = 0;
  int line_offset = 0, line_height = 0;
  qe__rs_change(resource);
  qe_get_obj_desc(tree, -1, &window);
  const bool have_caller = qe_get_obj_desc(tree, object, &caller) == 1;
  const bool list = have_caller && caller.typ == kListType;
  if (list) {
    line_offset = std::max(0, qe_get_pos(tree, object) - caller.v_pos);
    line_height = caller.v_step + caller.font_height;
    qe_get_work_area_absolut(tree, object, &ax, &ay, &aw, &ah);
  }
  const int copy = qe_rs_creat_copy(dialog_resource, dialog_tree);
  if (copy >= 0) {
    qe__rs_change(copy);
    Object d{};
    qe_get_obj_desc(dialog_tree, -1, &d);
    d.attr &= ~2u;
    d.handle &= ~0x200u;
    d.x = window.x + 24;
    // A narrow caller does not squeeze the dialog below its own width.
    d.width = std::max(d.width, caller.x + caller.width - 24);
    d.y = list ? ay - (line_offset + 1) * line_height - d.height + ah - 4
               : window.y + caller.y + window.height - d.height - 4;
    qe_set_obj_desc(dialog_tree, -1, &d);
  }
  if (before != -1) qe__rs_change(before);
  return copy;
}

const data_node* hmi_variable_chooser(int resource, int tree, int object, hmi_project* project,
                                      const char* preselected) {
  HmiEditorState& s = hmi_editor();
  // A project read for this dialog stays with the module: the node handed
  // back points into it.
  const bool own = project == nullptr;
  hmi_project* p = own ? hmi_editor_project() : project;
  if (!p) return nullptr;
  if (p->model_count <= 0) {
    qe_dialogW(s.forms, kNoModelMessage);
    return nullptr;
  }
  const int before = qe_rs_name();
  const int copy = hmi_place_dialog(s.forms, kChooserTree, resource, tree, object);
  if (copy < 0) return nullptr;
  qe__rs_change(copy);
  fill_list(p, preselected);
  qe_set_handling(kChooserTree, kList, kListTooltips, 1);
  set_active(kChooserTree, kOk, chosen_line_is_variable(p));
  const int form = qe_form_draw(kChooserTree);
  int generation = s.generation;
  bool ok = false;
  for (;;) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    qe__rs_change(copy);
    if (code == QE_TASK_MESSAGE && ev.object == kProjectSaved) {
      hmi_editor_reload();
      qe__rs_change(copy);
    }
    if (own && generation != s.generation) {
      // Another editor saved the project: the list follows the new one.
      generation = s.generation;
      p = hmi_editor_project();
      if (!p) break;
      fill_list(p, preselected);
    }
    bool want_ok = false, cancel = false;
    if (code == kTooltipEvent) hmi_node_tooltip(p, ev.cursor_y1, kChooserTree, kList);
    else if (code == kKeyEvent && ev.button == kEsc) cancel = true;
    else if (code == kKeyEvent && ev.button == kEnter) want_ok = true;
    else if (code == kOk || (code == kList && ev.doubleclick)) want_ok = true;
    else if (code == kCancel || code == kCloseEvent) cancel = true;
    const bool variable = chosen_line_is_variable(p);
    set_active(kChooserTree, kOk, variable);
    if (cancel) break;
    if (want_ok && variable) {
      ok = true;
      break;
    }
  }
  const data_node* chosen = nullptr;
  if (ok && p) {
    const data_node* n = hmi_tree_line_node(p, qe_get_pos(kChooserTree, kList));
    if (n && ((n->type >= 0 && n->type <= HMI_STRING) || (n->type == HMI_KIND_ARRAY && n->dimension > 0))) chosen = n;
  }
  if (form > 0) qe_form_redraw(form);
  qe_rs_free(copy);
  if (before != -1) qe__rs_change(before);
  return chosen;
}

}  // namespace qe::hmied
