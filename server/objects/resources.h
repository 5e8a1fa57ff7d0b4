// Loaded resources: the resource table (slot index = resource number), the
// current resource and its working variables, shared and private resources per
// task, resource files and sent resource data, and the display list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "object.h"
#include "server/core/memory.h"
#include "library/transport/display_list.h"

namespace qe {

inline constexpr int32_t kResourceModule = 0x0F;
inline constexpr int32_t kTaskResourceSlots = 24;
// .rsc format number a save writes now.
inline constexpr int32_t kRscFormat = 43;
inline constexpr int32_t kCountMax = 32767;  // the record's counts are 16-bit

// Origin values.
inline constexpr int32_t kOriginLoaded = 0;
inline constexpr int32_t kOriginCreated = 2;
inline constexpr int32_t kOriginQuiet = 4;

// Pointers and counts of the current resource that code works on; the record
// keeps 16-bit counts, these hold them as 32-bit values.
#define QE_RSC_TABLES(X)                                                                     \
  X(obj_rec**, trees) X(state_desc*, state_descs) X(list_rec*, lists) X(gbox_rec*, gboxes)   \
  X(icon_entry*, icons) X(char16_t**, texts) X(char16_t**, etext_values)                     \
  X(char16_t**, etext_templates) X(char16_t**, etext_classes) X(char16_t**, entry_texts)     \
  X(char16_t*, dialog_text) X(state_entry*, state_entries) X(image_rec*, images)             \
  X(char16_t**, help_texts) X(char**, object_names) X(char**, tree_names)                    \
  X(char16_t*, char_classes) X(pool_entry*, text_pool) X(pool_entry*, icon_pool)             \
  X(pool_entry*, bitmap_pool) X(pool_entry*, font_pool) X(pool_entry*, vector_pool)
#define QE_RSC_COUNTS(X)                                                                      \
  X(object_count) X(text_count) X(etext_count) X(state_desc_count) X(state_entry_count)      \
  X(dialog_section_count) X(list_count) X(tree_count) X(object_name_count) X(gbox_count)     \
  X(icon_count) X(image_count) X(char_class_count) X(free_tree_slots)                        \
  X(free_object_name_slots) X(help_count) X(text_pool_count) X(icon_pool_count)              \
  X(bitmap_pool_count) X(font_pool_count) X(vector_pool_count)

// One slot of the resource table. In memory only: its tables are pointers.
struct rsc_rec {
  obj_rec** trees;           // tree_count + free_tree_slots slots
  state_desc* state_descs;
  list_rec* lists;
  gbox_rec* gboxes;
  icon_entry* icons;
  char16_t** texts;
  char16_t** etext_values;
  char16_t** etext_templates;
  char16_t** etext_classes;
  char16_t** entry_texts;
  char16_t* dialog_text;
  state_entry* state_entries;
  image_rec* images;
  char16_t** help_texts;
  int16_t object_count;
  int16_t text_count;
  int16_t etext_count;
  int16_t state_desc_count;
  int16_t state_entry_count;
  int16_t dialog_section_count;
  int16_t list_count;
  int16_t tree_count;
  int16_t object_name_count;
  int16_t gbox_count;
  int16_t icon_count;
  int16_t image_count;
  int16_t char_class_count;
  int16_t free_tree_slots;
  int16_t free_object_name_slots;
  int16_t help_count;
  char** object_names;       // object_name_count + free_object_name_slots entries
  char** tree_names;         // one per tree slot
  char* name;                // null = free slot
  char16_t* char_classes;    // 256 units per table
  int32_t owner_task;
  int32_t edition;
  int16_t language;
  int16_t share_count;       // 0 private, n >= 1 shared by n users
  int16_t text_pool_count, icon_pool_count, bitmap_pool_count, font_pool_count, vector_pool_count;
  pool_entry* text_pool;
  pool_entry* icon_pool;
  pool_entry* bitmap_pool;
  pool_entry* font_pool;
  pool_entry* vector_pool;
  int32_t origin;
};

struct RscGlobals {
#define QE_FIELD(type, name) type name = nullptr;
  QE_RSC_TABLES(QE_FIELD)
#undef QE_FIELD
#define QE_FIELD(name) int32_t name = 0;
  QE_RSC_COUNTS(QE_FIELD)
#undef QE_FIELD
  int32_t tree_slots() const { return tree_count + free_tree_slots; }
  int32_t object_name_slots() const { return object_name_count + free_object_name_slots; }
};

// The working variables of the current resource.
RscGlobals& rsc();
// Current resource number, -1 none.
int32_t current_rsc();
// Number of slots of the table and slot n (null outside it).
int32_t rsc_slot_count();
rsc_rec* rsc_slot(int32_t n);
// The current resource's record, null when none.
rsc_rec* current_rsc_rec();

// Makes resource `n` current (by number; -1 = none). Also what handlers use
// internally; the number, or -1 with the error word set.
int32_t rs_change(int32_t n);
// By name, as the client names it: ".rsc"/".RSC" cut, '\' read as '/'.
int32_t rs_change_name(const char* name);
// Stores the working variables back into the current record.
void save_rsc_globals();
// Switches back to `n` afterwards, whatever happened meanwhile.
class RscScope {
 public:
  RscScope() : saved_(current_rsc()) {}
  ~RscScope();
  RscScope(const RscScope&) = delete;
  RscScope& operator=(const RscScope&) = delete;
 private:
  int32_t saved_;
};

// Creates an empty resource (a shared flag first tries to load it shared).
int32_t rs_creat(const char* name, int32_t task, int32_t shared);
// Releases one share of resource n (-1 current) for `task` (-1 the one served):
// 1 freed, 0 still shared, -1 refused.
int32_t rs_free(int32_t n, int32_t task);
// Whether `task` holds resource n: its own private one, or a shared one in
// its resource list.
bool task_holds_rsc(int32_t n, int32_t task);
// Whether a window of the stack shows a tree of resource n.
bool resource_shown(int32_t n);
// What a task that goes leaves behind: its windows leave the stack and every
// resource it loaded or created is freed for it (a shared one loses one user).
void release_task_resources(int32_t task);
int32_t rs_rename_to(int32_t n, const char* old_name, const char* new_name);
// Fills the 25 information words (get_rsc_info); 0.
int32_t get_rsc_info_words(int32_t n, int32_t* out, bool have_out);
// Language number of task `task`, -1 none.
int32_t task_language(int32_t task);
// The first free slot (name null), else one more slot; it becomes current.
int32_t new_rsc_slot();
// Drops every resource (tests and shutdown).
void free_all_resources();

// Entry `display`, "Sarvint9", pid of "QeDisplays" (add != 0), or marks it free.
void update_display_list(int add, const char* server_name);

// Resource input opened by open_rsc_file: a file or data in memory.
inline constexpr int32_t kMemoryInput = -2;
int32_t open_rsc_file(const char* path, int32_t mode, const char* ext, int32_t data_size,
                      int32_t sent_size, int32_t spare);
// A request that sends resource data begins: its first phase is in the request.
void begin_sent_data();
// Reads the whole input (a file id, or kMemoryInput) as text: mode 2 gives a
// UTF-16 text (qe_wchar*), any other 8-bit; null on failure. Caller frees with qe_free.
void* read_text_file(int32_t input, int32_t mode, int32_t* out_length);

// Number of the loaded resource that holds the tree of `rec` (current first), -1 none.
int32_t rsc_of_tree(const obj_rec* rec);
bool rsc_has_tree(int32_t n, const obj_rec* head);

}  // namespace qe
