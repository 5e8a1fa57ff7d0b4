#include <string>
#include <utility>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::hmied {
namespace {

constexpr int kKeyEvent = -26, kDeleteKey = 127, kEnterKey = 13;

// The list editor bound by hmi_action_list_open.
struct ListEditor {
  int32_t offers = -1;
  int resource = -1, tree = -1, list = -1, add = -1, del = -1, edit = -1, up = -1, down = -1;
  program_action** actions = nullptr;
  int32_t* count = nullptr;
  int text_resource = -1;
};
ListEditor& bound() {
  static ListEditor e;
  return e;
}

class InResource {
 public:
  explicit InResource(int resource) : before_(qe_rs_name()) { qe__rs_change(resource); }
  ~InResource() {
    if (before_ != -1) qe__rs_change(before_);
  }
  InResource(const InResource&) = delete;
  InResource& operator=(const InResource&) = delete;

 private:
  int before_;
};

int32_t count_of(const ListEditor& e) { return e.count ? *e.count : 0; }

void set_line(const ListEditor& e, int at, int kind) {
  const std::string text = hmi_action_line((*e.actions)[at]);
  const char* lines[] = {text.c_str()};
  qe_change_listA(e.tree, e.list, kind, lines, 1, at, -1, -1);
}

void fill(const ListEditor& e) {
  std::vector<std::string> texts;
  for (int32_t i = 0; e.actions && *e.actions && i < count_of(e); ++i) texts.push_back(hmi_action_line((*e.actions)[i]));
  std::vector<const char*> lines;
  for (const std::string& t : texts) lines.push_back(t.c_str());
  qe_set_listA(e.tree, e.list, lines.data(), static_cast<int>(lines.size()), 0, nullptr, 1);
}

void update_buttons(const ListEditor& e) {
  const int n = count_of(e), p = qe_get_pos(e.tree, e.list);
  set_active(e.tree, e.edit, n >= 1);
  set_active(e.tree, e.del, n >= 1);
  set_active(e.tree, e.up, n >= 2 && p > 0);
  set_active(e.tree, e.down, n >= 2 && p < n - 1);
}

}  // namespace

int hmi_action_list_open(int32_t offers, int resource, int tree, int list, int add, int del, int edit, int up, int down,
                         program_action** actions, int32_t* count, int text_resource) {
  ListEditor& e = bound();
  e = ListEditor{offers, resource, tree, list, add, del, edit, up, down, actions, count, text_resource};
  if (!actions || !count) return 0;
  InResource in(resource);
  fill(e);
  update_buttons(e);
  return count_of(e);
}

int hmi_action_list_event(int event) {
  ListEditor& e = bound();
  if (!e.actions || !e.count) return event;
  Qe_event ev{};
  qe_get_event_info(&ev);
  InResource in(e.resource);
  const int n = count_of(e);
  const int p = qe_get_pos(e.tree, e.list);
  const bool on_list = event == e.list || (event == kKeyEvent && ev.object == e.list);
  int command = event;
  int result = event;
  if (on_list) {
    result = -1;
    if (ev.button == kDeleteKey) command = e.del;
    else if (ev.button == kEnterKey || ev.doubleclick) command = e.edit;
    else command = -1;
  }
  HmiEditorState& s = hmi_editor();
  if (command == e.add && command != -1) {
    program_action added{};
    if (hmi_action_dialog(nullptr, nullptr, &added, e.offers) == 1) {
      if (program_action* slot = append_record(e.actions, e.count)) {
        *slot = added;
        set_line(e, *e.count - 1, QE_LIST_APPEND_LINES);
      } else {
        XML_FreeAction(&added);
      }
    } else {
      XML_FreeAction(&added);
    }
  } else if (command == e.del && command != -1 && p >= 0 && p < n) {
    XML_FreeAction(&(*e.actions)[p]);
    remove_record(e.actions, e.count, p);
    qe_change_listA(e.tree, e.list, QE_LIST_DEL_LINES, nullptr, 1, p, -1, -1);
    ++s.actions_changed;
  } else if (command == e.edit && command != -1 && p >= 0 && p < n) {
    if (hmi_action_dialog(nullptr, nullptr, &(*e.actions)[p], e.offers) == 1) set_line(e, p, QE_LIST_REPLACE_LINES);
  } else if ((command == e.up && command != -1 && p > 0 && p < n) ||
             (command == e.down && command != -1 && p >= 0 && p + 1 < n)) {
    const int q = command == e.up ? p - 1 : p + 1;
    std::swap((*e.actions)[p], (*e.actions)[q]);
    set_line(e, p, QE_LIST_REPLACE_LINES);
    set_line(e, q, QE_LIST_REPLACE_LINES);
    qe_set_pos(e.tree, e.list, q);
    ++s.actions_changed;
  }
  update_buttons(e);
  return result;
}

}  // namespace qe::hmied
