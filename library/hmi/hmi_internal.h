// Internal connections of the HMI project family: the runtime's process-wide
// state, the reader's error context, and helpers shared by its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"


namespace qe::hmi {

// Process-wide state of the runtime, as far as the project model reads it.
struct Runtime {
  hmi_project* current_project = nullptr;
  int32_t start_flags = 0;
  int32_t debug_word = 0;
  int32_t handled_object = -1;
  data_node* action_target = nullptr;
  int32_t error_guard = 0;
  // The configuration project of remembered variables; written in flat mode.
  hmi_project* config_project = nullptr;
  // Smoothing time of a display without a delay of its own, and the time
  // between two of its steps (microseconds).
  int32_t gauge_delay = 250000;
  int32_t delay_interval = 25000;
  // Opening and closing windows with flag 0x20000 keeps HMI.WindowCount,
  // HMI.Window<n> and HMI.Resource<n> up to date while this is set.
  int32_t window_mirroring = 1;
  int32_t refresh_period_ms = 20;
  int32_t exit_flag = 0;
  // The caption of the first window opened; empty: the form's own.
  std::u16string task_name;
  // The project's main window: closing it ends the session.
  int32_t main_window_id = -1;
  int32_t main_resource_id = -1;
};
// What HMI_Attach reads of its command line.
struct AttachOptions {
  std::string project, host, user, password;
  long port = -1;
};
void read_options(int argc, char** argv, AttachOptions* options);
// The project's cycle, delay and delay interval as the runtime's timing.
void apply_timing(const hmi_project* project);
// A message box (symbol 9, OK) showing `text` as it stands.
void message_box(const std::string& text);
// Display state of a record whose object already shows its value.
constexpr int32_t kStateShown = -123456789;
// Display state of a record that must be drawn.
constexpr int32_t kStateInvalid = -12345678;

// The entry of a local (or Unit or system) record in the current local table,
// by its handle or by name; repairs the handle. Null when there is none.
hmi_table_entry* hmi_find_local_entry(data_node* record);
Runtime& runtime();

// Where the reader stands, for the error reporter: the text being scanned,
// the position of the element last looked for, and the file name.
struct ErrorContext {
  const char* text = nullptr;
  const char* text_end = nullptr;
  const char* position = nullptr;
  const char* file_name = nullptr;
};
ErrorContext& error_context();

// Line number (0-based) of a position: CR LF, CR and LF each count once.
int line_of(const char* text, const char* position);

// The entry points of the outside runtimes: null until a runtime is loaded
// (and each one it lacks stays null).
struct MiddlewareEntries {
  // Gamma: gacommon.
  int32_t (*gc_attachToService)(const char* host, int32_t port) = nullptr;
  int32_t (*gc_detachFromService)() = nullptr;
  const char* (*gc_getErrorDescription)(int32_t number) = nullptr;
  // Gamma: gaapi.
  int32_t (*ga_pv_open)(int32_t* handle, const char* name, int32_t access) = nullptr;
  int32_t (*ga_pv_close)(int32_t handle) = nullptr;
  int32_t (*ga_pv_getValue)(int32_t handle, void* value8) = nullptr;
  int32_t (*ga_pv_putValue)(int32_t handle, const void* value8) = nullptr;
  int32_t (*ga_pv_getBinaryValue)(int32_t handle, char* buffer, int32_t max, int32_t* length) = nullptr;
  int32_t (*ga_pv_putBinaryValue)(int32_t handle, const char* text, int32_t length) = nullptr;
  int32_t (*ga_pv_getDataType)(int32_t handle, int32_t* type) = nullptr;
  int32_t (*ga_pv_getLength)(int32_t handle, int32_t* length) = nullptr;
  int32_t (*ga_pv_getMetaConfig)(int32_t handle, void* buffer, int32_t which) = nullptr;
  int32_t (*ga_pv_getPVField)(int32_t handle, void* value8, int32_t field) = nullptr;
  // logiCAD.
  int32_t (*attachToService)(const char* host, int32_t port, const char* user, const char* password,
                             int32_t flags) = nullptr;
  int32_t (*detachFromService)() = nullptr;
  const char* (*getErrorDescription)(int32_t number) = nullptr;
  int32_t (*getValue)(const char* name, void* value8) = nullptr;
  int32_t (*putValue)(const char* name, const void* value8) = nullptr;
  int32_t (*getDataType)(const char* name, int32_t* type) = nullptr;
  // The logiCAD adapter, installed by a successful attach; its results are
  // the runtime's own codes.
  int (*adapter_open)(int32_t* id, const char* name, int32_t access) = nullptr;
  int (*adapter_close)(int32_t id) = nullptr;
  int (*adapter_read)(int32_t id, void* value8, int32_t type) = nullptr;
  int (*adapter_write)(int32_t id, const void* value8) = nullptr;
  int (*adapter_type)(int32_t id, int32_t* type) = nullptr;
};
MiddlewareEntries& middleware();
// Calls the detach entries of the attached runtimes and reports their errors.
void detach_middleware();
// Why the last runtime library or entry could not be loaded; null when none was refused.
const char* loader_error_text();

// ---- heap helpers ----
// A heap copy of n bytes of text (NUL added); null when it cannot be made.
char* dup_text(const char* text, size_t n);
char* dup_text(const char* text);
inline char* dup_text(const std::string& s) { return dup_text(s.data(), s.size()); }
// Makes room for one more element of an array that grows by doubling; the
// new element is cleared. False when memory ran out (the array is kept).
[[nodiscard]] bool grow(void** array, int32_t count, size_t element_size);
template <typename T>
[[nodiscard]] T* append(T** array, int32_t* count) {
  if (!grow(reinterpret_cast<void**>(array), *count, sizeof(T))) return nullptr;
  return &(*array)[(*count)++];
}

// Frees the texts a node owns (not the node).
void free_node_texts(data_node* node);
// Gives a copied node its own copies of the texts it points at.
void copy_node_texts(data_node* node);

// The runtime's date format texts, by date code 1 to 5 (2 to 5: the current
// language's).
const char* date_format(int code);
// The current language's tables, as hmi_set_project_language fills them.
struct LanguageTables {
  char date_formats[4][32];
  int32_t clock_hours;
  // The directory of the language applied last ("System.Localized.Language").
  char directory[36];
};
LanguageTables& language_tables();
// hmi_time_text for the given time (seconds).
int time_text(char* output, const char* format, int64_t when);
// A language.cfg's bytes into the texts and clock of `language` (name,
// months, days, formats with their defaults, clock); false when no text
// could be made of them.
bool read_language_cfg(const unsigned char* bytes, size_t size, hmi_language* language);
// Forgets the languages kept by the first enumeration.
void drop_language_cache();

// Values by type code: a number (double), int32 (low bits; reals toward zero,
// saturated), and comparison (-1, 0, 1; 0 for types that are no numbers).
double value_to_double(int32_t type, const hmi_value& v);
int32_t value_to_int32(int32_t type, const hmi_value& v);
int compare_values(int32_t type, const hmi_value& a, const hmi_value& b);
bool value_is_zero(int32_t type, const hmi_value& v);
// The colour a state shows by the record's toggle and its two colours.
int32_t state_colour(const data_node* record, int32_t state);
// A double into the type, integers truncated toward zero and wrapped to the width.
hmi_value value_from_double(int32_t type, double d);
// hmi_format_value into `room` bytes (a shell command's text takes 2000).
void format_value_text(data_node* record, const void* value8, char* out, size_t room);

// ---- scanner helpers ----
// The content of the element whose tag starts at text (see the reader).
int xml_element_text(const char* text, std::string* out);
// One pair name="value" into out as name=value; the characters consumed, 0 when none.
int xml_next_argument(const char* text, std::string* out);
// The first double-quoted value after the first occurrence of key in
// [text, end); false when the key or its value is missing.
bool attribute(const char* text, const char* end, const char* key, std::string* out);
// name= preceded by a blank or tab.
bool name_attribute(const char* text, const char* end, std::string* out);
// A value as hmi_action_number reads it.
int32_t number_text(const char* v);
// A signed decimal at the start of s (0 without digits).
int32_t decimal(const std::string& s);
// First occurrence of needle in [text, end); null when none.
const char* find(const char* text, const char* end, const char* needle);

// ---- action reading ----
// Reads a program-action tag; false when the action has no command word.
bool read_program_action(hmi_project* project, const char* tag, const char* end, program_action* out);
// Reads an object-action tag into a cleared node.
bool read_object_action(hmi_project* project, const hmi_object* object, const char* tag, const char* end,
                        data_node* out);

// ---- data nodes ----
void xml_read_model_data(hmi_project* project, char* text);
void xml_read_model_nodes(hmi_model* model, char* text);

// ---- names ----
// The first entries with a name (positions in the table; -1 when none), by
// the kind each lookup asks for.
struct NameMatches {
  int32_t object = -1;  // object id not -1
  int32_t window = -1;  // object id -1, window id not -1: a window or pool
  int32_t loose = -1;   // window id -1, object id not -1: a define outside any window
};
// Lookups through the table's index (made or brought up to date as needed).
NameMatches name_matches(hmi_project* project, const char* name);
// The first entry with these ids and resource, or with these ids of any resource; -1 when none.
int32_t name_with_ids(hmi_project* project, int32_t resource_id, int32_t window_id, int32_t object_id);
int32_t name_with_ids(hmi_project* project, int32_t window_id, int32_t object_id);
// Frees the index; the next lookup makes a new one. Called when entries were
// rewritten in place (moved, renamed) and when the project is freed.
void drop_name_index(hmi_project* project);
// Appends an entry with an empty name (room grows as needed); false when it
// cannot be added (window -1, already present, or no memory).
bool name_table_add(hmi_project* project, int32_t window_id, int32_t object_id);
int hmi_embed_target(hmi_project* project, const char* call, int32_t* window, int32_t* object, int32_t* number);

// ---- shared tables ----
// Shared tables are not tied to a display: the display name is empty while
// they are made or opened, and restored afterwards.
class DisplayNameCleared {
 public:
  DisplayNameCleared();
  ~DisplayNameCleared();
  DisplayNameCleared(const DisplayNameCleared&) = delete;
  DisplayNameCleared& operator=(const DisplayNameCleared&) = delete;

 private:
  std::string saved_;
};
// Bytes of a module as the registry records them (0 when unknown).
long module_size(const char* name);

// A table this process has opened, with its own copy of the capacities and
// text offsets.
struct SharedTable {
  std::string name;
  char* base = nullptr;
  int32_t count = 0;
  hmi_table_entry* entries = nullptr;
  char* texts = nullptr;
  std::vector<int32_t> capacities, text_offsets;
  // Opens module `name` when it holds as many entries as `want` and they fit it.
  bool attach(const std::string& module, const std::vector<hmi_table_entry>& want);
  void detach();
  int32_t find(const char* name) const;
  std::string text(int32_t i) const;
  void set_text(int32_t i, const char* text);
};
SharedTable& local_table();

// The current generator table.
struct GeneratorTable {
  std::string name;
  hmi_generator_record* records = nullptr;
  int32_t count = 0;
};
GeneratorTable& generator_table();

// Makes or opens the project's generator table `module` and makes it current.
void init_generators(hmi_project* project, const std::string& module);

// The runtime's own resource QeHMI made current (loaded on first use) for one
// of its dialogs; the resource, project and tables current before come back
// with restore() or at the end of the scope.
constexpr const char* kOwnResourceName = "QeHMI";
class OwnResource {
 public:
  OwnResource();
  ~OwnResource();
  OwnResource(const OwnResource&) = delete;
  OwnResource& operator=(const OwnResource&) = delete;
  bool ok() const { return ok_; }
  void restore();

 private:
  int32_t resource_;
  hmi_project* project_;
  SharedTable locals_;
  GeneratorTable generators_;
  ErrorContext reading_;
  bool ok_ = false;
  bool restored_ = false;
};
// Frees the languages an enumeration handed out, with their flag icons.
void free_languages(hmi_language* languages, int32_t count);

// Whether the input dialog takes the text as the variable's value.
bool input_acceptable(const data_node* action, const std::string& text, const std::string& min_text,
                      const std::string& max_text);
// The password dialog's mark: the prompt, or the complaint in its colour.
void password_mark(bool wrong);

}  // namespace qe::hmi
