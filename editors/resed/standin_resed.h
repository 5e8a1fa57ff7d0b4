// Stand-ins for the designer's modules built later: the window list and main
// loop, languages and text-file encodings, and the HMI model. Each does the
// least the start-up and the file commands need.
#pragma once
#include <string>

#include "library/events/events.h"
#include "library/hmi/hmi.h"

namespace qe::resed {

// The main window's buttons for the selected line.
int resed_update_buttons(int line);
// The designer's wait for the next event of a modal dialog.
int resed_next_event();
// The main event loop; returns when the designer ends.
void resed_main_loop();

// Languages.
int language_form_load();
int labels_load();
int resed_language_proc(Qe_event* event, intptr_t user, void* data, int32_t length);

// Encodings of the resource's text files.
std::string text_file_encoding(const std::string& path, const std::string& ending);
int text_file_reencode(const std::string& path, const std::string& ending, const std::string& encoding);
void encoding_list_offer(const std::string& name);
// The name of entry `index` of the encoding table.
std::string encoding_table_name(int index);

// The HMI model of a resource.
hmi_project* hmi_model_load(const std::string& name);
int hmi_mode_set(int on);
std::string hmi_xml_path_of(const std::string& name);
void variable_list_refresh(hmi_project* model, const char* name);

}  // namespace qe::resed
