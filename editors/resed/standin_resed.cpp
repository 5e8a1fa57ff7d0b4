// Stand-ins: the least the start-up, the file commands and the main loop need
// until window operations, languages, encodings, the HMI model, skeletons and
// language variants are built.
#include "editors/resed/standin_resed.h"

#include <cstring>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/resources/languages.h"
#include "server/core/standin_recording.h"

namespace qe::resed {
namespace {

int note(const std::string& call, int result = 0) {
  if (qe::standin_recording()) standin_calls().push_back(call);
  return result;
}

// The first tree of the edited resource with this name, -1 when none.
int tree_named(const std::u16string& name) {
  int32_t used = 0, spare = 0;
  char** names = nullptr;
  CurrentRsc edited(designer().edited_rsc);
  const int n = qe_get_tree_defs(&used, &spare, &names);
  int found = -1;
  for (int i = 0; names && i < n && found < 0; ++i) {
    if (!names[i] || std::strlen(names[i]) != name.size()) continue;
    bool same = true;
    for (size_t k = 0; same && k < name.size(); ++k) same = name[k] == static_cast<unsigned char>(names[i][k]);
    if (same) found = i;
  }
  if (names) qe_free_list(names, n);
  return found;
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

}  // namespace

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

// A window or dialog line starts its editor; nothing else yet.
int window_edit(int line) {
  note("window_edit " + std::to_string(line));
  std::u16string name;
  if (line < 0 || tree_row_name(&name, line) != 0) return 0;
  const int tree = tree_named(name);
  if (tree >= 0) editor_start(tree, -1, narrow(name));
  tree_list_build(2, -1);
  return 0;
}

int window_new(int preselect) { return note("window_new " + std::to_string(preselect)); }
int window_rename(int line) { return note("window_rename " + std::to_string(line)); }

// Mode 30002 only: the window's editor is told to end and its slot freed.
int window_delete(int line, int mode) {
  note("window_delete " + std::to_string(line) + " " + std::to_string(mode));
  std::u16string name;
  if (mode != kEditorHandBack || line < 0 || tree_row_name(&name, line) != 0) return 0;
  const int tree = tree_named(name);
  if (tree < 0) return 0;
  designer().tree_list_stale = true;
  for (EditorSlot& s : designer().editors) {
    if (s.key != tree || s.task == -1) continue;
    qe_send_task_event(s.task, -8);
    s.task = s.key = -1;
    s.name.clear();
  }
  tree_list_build(2, -1);
  return 0;
}

int language_form_load() { return 0; }
int labels_load() { return 0; }
int resed_language_proc(Qe_event* event, intptr_t, void*, int32_t) {
  qe_default_language_proc(event);
  return -79;
}
int language_choose() { return note("language_choose"); }
int language_label(int, std::u16string* out) {
  if (out) out->clear();
  return 0;
}
int format_replace_dialog() { return note("format_replace_dialog"); }

int variable_edit(hmi_project*, int position, int mode) {
  return note("variable_edit " + std::to_string(position) + " " + std::to_string(mode));
}
bool is_generator(const data_node*) { return false; }

int skeleton_generate() { return note("skeleton_generate"); }
int task_icon_choose(std::string*, std::string*, int*, int*) { return note("task_icon_choose", -1); }
int language_variants_dialog() { return note("language_variants_dialog"); }

}  // namespace qe::resed
