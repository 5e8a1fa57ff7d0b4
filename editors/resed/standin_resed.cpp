// Stand-ins: the least the start-up, the file commands and the main loop need
// until the HMI model's variable lists and files, skeletons and language
// variants are built.
#include "editors/resed/standin_resed.h"

#include <cstring>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "server/core/standin_recording.h"

namespace qe::resed {
namespace {

int note(const std::string& call, int result = 0) {
  if (qe::standin_recording()) standin_calls().push_back(call);
  return result;
}

}  // namespace

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

void variable_list_refresh(hmi_project*, const char*) {}
int variable_delete(hmi_project*, int position, int mode) {
  return note("variable_delete " + std::to_string(position) + " " + std::to_string(mode));
}
int variable_move(hmi_project*, int from, int to) {
  return note("variable_move " + std::to_string(from) + " " + std::to_string(to));
}
int variable_file_add(hmi_project*, const char* file) { return note(std::string("variable_file_add ") + file); }
int variable_file_add_menu(hmi_project*) { return note("variable_file_add_menu"); }
int variable_file_save_as(hmi_project*) { return note("variable_file_save_as"); }
data_node* variable_at(hmi_project*, int) { return nullptr; }
bool is_dimensioned_array(const data_node*) { return false; }

int skeleton_generate() { return note("skeleton_generate"); }
int task_icon_choose(std::string*, std::string*, int*, int*) { return note("task_icon_choose", -1); }
int language_variants_dialog() { return note("language_variants_dialog"); }

}  // namespace qe::resed
