// Stand-ins for the designer's modules built later: window operations,
// languages and text-file encodings, the HMI model, C skeletons and language
// variants. Each does the least the start-up, the file commands and the main
// loop need.
#pragma once
#include <string>
#include <vector>

#include "editors/resed/hmi_variables.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"

namespace qe::resed {

// The stand-ins' calls with their arguments ("window_edit 3"), noted while
// qe::standin_recording() is on.
std::vector<std::string>& standin_calls();

// Window operations on a list line.
int window_edit(int line);
int window_new(int preselect);
int window_rename(int line);
int window_delete(int line, int mode);

// Languages.
int language_form_load();
int labels_load();
int resed_language_proc(Qe_event* event, intptr_t user, void* data, int32_t length);
int language_choose();
// The designer's label `id` in the current language: 0, or -1 without one.
int language_label(int id, std::u16string* out);
// The format replacement dialog: 1 when it changed the resource.
int format_replace_dialog();

// The HMI model of a resource.
int variable_edit(hmi_project* model, int position, int mode);
bool is_generator(const data_node* node);

// C skeletons and language variants.
int skeleton_generate();
// The chosen task icon's number, -1 when none was chosen.
int task_icon_choose(std::string* pool_name, std::string* icon_name, int* icon_number, int* pool);
int language_variants_dialog();

}  // namespace qe::resed
