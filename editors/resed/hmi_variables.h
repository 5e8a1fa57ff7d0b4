// The variables of the HMI model: the variable list (object 397 of the main
// window), deleting, cutting, copying, pasting and moving variables, and the
// variable files a model takes its sources from.
#pragma once
#include <string>

#include "library/hmi/hmi.h"

namespace qe::resed {

// Form numbers of the variable operations.
inline constexpr int kVariableListObject = 397, kAddSourceButton = 380, kSaveSourceButton = 385;
inline constexpr int kSameSourceDialog = 514, kMoveRefusedDialog = 515, kEditorsRunningDialog = 516,
                     kReferencedGroupDialog = 517;
inline constexpr int kReferencesTree = 44, kReferencesList = 431, kReferencesYes = 432;
inline constexpr int kSourceMenuFirstText = 60;
inline constexpr int kVariableIcon = 26;
// Delete modes besides 0; a move from a negative line pastes.
inline constexpr int kVariableCut = -901, kVariableCopy = -902, kVariablePaste = -903;
// Kinds of a list line besides a node's type.
inline constexpr int kSourceLine = 0x20000, kOutsideLine = 255;

// ---- The list ----

// The kind of list line `line` (kSourceLine for a source's first line,
// kOutsideLine past every source, else the node's type; an array without
// dimension counts as a group), with the source's index and the node's.
int variable_kind_at(hmi_project* model, int line, int* entry = nullptr, int* node = nullptr);
// The variable of list line `line`, or null.
data_node* variable_at(hmi_project* model, int line);
// The array an element belongs to (a dimensioned array is its own), or null.
data_node* array_of_element(hmi_project* model, data_node* node);
// Refills list 397, selecting the variable named (null: none).
void variable_list_refresh(hmi_project* model, const char* name);
bool is_dimensioned_array(const data_node* node);
// A heap copy (qe_free) in UTF-8.
char* utf8_copy(const char16_t* text);

// ---- Changes ----

// Mode 0 deletes the variable of `line`, kVariableCut cuts it, kVariableCopy
// copies it to the variable clipboard. 1 when something was taken.
int variable_delete(hmi_project* model, int line, int mode);
// Shows the places that use the variable and asks; true to go on.
bool variable_delete_confirm(hmi_project* model, const char* name);
// Moves the variables of line `from` to line `to` (a negative `from` pastes
// the clipboard there); the number of variables moved.
int variable_move(hmi_project* model, int from, int to);

// ---- Variable files ----

// Adds or replaces a source from "QeSystem.xml", "QeLocal.xml", "Gamma.xml"
// of the installation's CONFIG, or (null) a file the user chooses. 0 when
// nothing was tried.
int variable_file_add(hmi_project* model, const char* file);
// The popup of the sources to add under object 380; 1 when one was added.
int variable_file_add_menu(hmi_project* model);
// The popup of the sources under object 385, then the file to write one to.
int variable_file_save_as(hmi_project* model);
// Writes source `entry` to `path` (the old file kept as "<path>.bak"); 1 when written.
int variable_file_write(hmi_model* entry, const std::string& path);
// The path a source read from the installation's CONFIG is offered under:
// beside the edited resource; other paths are kept.
std::string variable_file_offered_path(const hmi_model& entry);
// The Gamma file of `frame` with the data section of `rendering`; empty when
// either lacks "<data>" and "</data>".
std::string gamma_splice(const std::string& frame, const std::string& rendering);

}  // namespace qe::resed
