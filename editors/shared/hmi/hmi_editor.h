// The HMI project as the window editor and the designer edit it: the
// editor's copy of the project, uses and references of variables, binding
// variables to objects, the variable clipboard shared between programs,
// renaming, the variable tree with its chooser and the action dialog with
// its list editors.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"

namespace qe {
struct Object;
}

namespace qe::hmied {

// Dialog trees of the designer's form resource.
inline constexpr int kActionTree = 39, kChooserTree = 40, kNoModelMessage = 41, kRenameTree = 47,
                     kHelpTextTree = 48;

// Process-wide: one project per editing program.
struct HmiEditorState {
  std::u16string path;           // the project file
  hmi_project* project = nullptr;
  int resource = -1;             // the edited resource
  int forms = -1;                // the designer's form resource (trees 39, 40, 41, 47, 48)
  int project_changed = 0;
  int actions_changed = 0;
  int generation = 0;            // rises whenever the project is replaced
  // The editor's own way to read the project again, when it keeps a pointer
  // to it; null: the module reads it.
  void (*reload)() = nullptr;
};
HmiEditorState& hmi_editor();
// The project, read from the path on first use; null without one.
hmi_project* hmi_editor_project();
// Frees the project held and takes `project` (may be null).
void hmi_editor_replace_project(hmi_project* project);
// Reads the project file again: another editor saved it (task message 50001).
void hmi_editor_reload();
inline constexpr int kProjectSaved = 50001;

// ---- Project services ----

// Flags of hmi_editor_save_project.
inline constexpr int kSaveNotify = 2, kSaveNotifyAll = 4, kSaveTakeWindows = 8;
// 1 when the file was written, else 0.
int hmi_editor_save_project(int flags);
// With texts null: 1 when the name is used anywhere. Otherwise the usage texts.
int hmi_find_uses(hmi_project* project, const char* name, std::vector<std::string>* texts);
// An argument holds the name as a whole word.
bool hmi_actions_use(const program_action* actions, int32_t count, const char* name);
const char* hmi_action_argument(const program_action* actions, int32_t count, const char* command,
                                const char* argument);
int32_t hmi_action_argument_id(hmi_project* project, const program_action* actions, int32_t count,
                               const char* command, const char* argument);
// The variable of an object (of an animation, when one is named); its length, -1 when none.
int hmi_object_variable(int32_t window, int32_t object, const char* animation, std::string* out);
hmi_object* hmi_add_object(hmi_project* project, int32_t resource, int32_t window, int32_t object);
void hmi_set_object_action(data_node* action, int32_t code, uint32_t access, const char* animation,
                           const char* argument, int32_t parameter, uint32_t class_word, const char* password);
data_node* hmi_bind_variable(hmi_project* project, int32_t resource, int32_t window, int32_t object,
                             data_node* action, const char* name, const char* animation);
int hmi_variable_exists(hmi_project* project, const char* name);
hmi_object* hmi_copy_object(const hmi_object* object);
void hmi_restore_object(hmi_object* object, hmi_object* saved);
void hmi_free_object_copy(hmi_object* saved);
void hmi_enable_model_menu();
void hmi_copy_help_text(int tree, int object, int position);
// "signed integer (8 bit)" ... by type or kind; "" for others. An array with
// entries is read with its first element, the record after it.
std::string hmi_type_description(const data_node& node);

// ---- References ----

// The text with every whole reference to `old_name` replaced (cut out when
// new_name is null).
std::string hmi_replace_reference(const char* text, const char* old_name, const char* new_name);
// Whether the text references the name as a whole reference.
bool hmi_references(const char* text, const char* name);
void hmi_rename_variable(hmi_project* project, const char* old_name, const char* new_name);
void hmi_update_references(hmi_project* project, const data_node* old_nodes, int32_t old_count,
                           const data_node* new_nodes, int32_t new_count);
std::vector<std::string> hmi_unresolved_references(hmi_project* project);
void hmi_rename_references_dialog(hmi_project* project);

// ---- Variable clipboard ----
inline constexpr const char* kVariableClipboard = "VariableClipboard";
// 1 when stored.
int hmi_copy_variables(const data_node* nodes, int32_t count);
// The copied nodes (XML_FreeVariables and qe_free), or null.
data_node* hmi_paste_variables(int32_t* count);

// ---- Variable tree ----
struct TreeLines {
  std::vector<std::string> lines;
  std::vector<const data_node*> nodes;  // per line; the model's first node for its line
  std::vector<int> kinds;               // 0 model line, 1 other
};
// The lines before tree codes, with the index of the preselected name.
TreeLines hmi_tree_lines(hmi_project* project, const char* preselected, int* selected, int icon);
// The lines as a tree list (qe_free_list), their count and the preselected line.
char** hmi_variable_tree(hmi_project* project, const char* preselected, int* count, int* selected, int icon);
const data_node* hmi_tree_line_node(hmi_project* project, int line);
std::string hmi_tooltip_text(hmi_project* project, int line);
void hmi_node_tooltip(hmi_project* project, int line, int tree, int object);
const data_node* hmi_variable_chooser(int resource, int tree, int object, hmi_project* project,
                                      const char* preselected);
int hmi_place_dialog(int dialog_resource, int dialog_tree, int resource, int tree, int object);

// ---- Action dialog and action lists ----
inline constexpr int32_t kObjectActionOffers = 0x4FC0E2;
// Fills the command selector; its entries' codes.
std::vector<int> hmi_selector_codes(int32_t offers);
int hmi_selector_add(int tree, int object, int32_t offers);
std::string hmi_action_line(const program_action& action);
void hmi_action_dialog_setup(const qe::Object* object, data_node* object_action, program_action* program,
                             int32_t flags);
int hmi_action_dialog(hmi_project* project, data_node* object_action, program_action* program, int32_t offers);
int hmi_action_list_open(int32_t offers, int resource, int tree, int list, int add, int del, int edit, int up,
                         int down, program_action** actions, int32_t* count, int text_resource);
int hmi_action_list_event(int event);
// The tree and object numbers whose names equal the two parts of "window,object".
void hmi_embed_ids(int resource, const char* target, int32_t* window, int32_t* object);

// Controls are made active or inactive through their selectable bit.
void set_active(int tree, int object, bool on);
bool is_active(int tree, int object);

}  // namespace qe::hmied
