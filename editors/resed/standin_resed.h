// Stand-ins for the designer's modules built later: the HMI model's variable
// lists and files, C skeletons and language variants. Each does the least the
// start-up, the file commands and the main loop need.
#pragma once
#include <string>
#include <vector>

#include "library/events/events.h"
#include "library/hmi/hmi.h"

namespace qe::resed {

// The stand-ins' calls with their arguments ("variable_move 1 2"), noted while
// qe::standin_recording() is on.
std::vector<std::string>& standin_calls();

// The HMI model of a resource.
void variable_list_refresh(hmi_project* model, const char* name);
int variable_delete(hmi_project* model, int position, int mode);
int variable_move(hmi_project* model, int from, int to);
int variable_file_add(hmi_project* model, const char* file);
int variable_file_add_menu(hmi_project* model);
int variable_file_save_as(hmi_project* model);
// The variable of list line `line`, or null.
data_node* variable_at(hmi_project* model, int line);
bool is_dimensioned_array(const data_node* node);

// C skeletons and language variants.
int skeleton_generate();
// The chosen task icon's number, -1 when none was chosen.
int task_icon_choose(std::string* pool_name, std::string* icon_name, int* icon_number, int* pool);
int language_variants_dialog();

}  // namespace qe::resed
