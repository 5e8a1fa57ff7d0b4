// Accessors of object records and the numbering and naming of trees and
// objects, all on the tables of the current resource.
#pragma once
#include <cstdint>

#include "object.h"

namespace qe {

// Module byte of the object operations' error words.
inline constexpr int32_t kObjectModule = 0x0E;
// Sets the error word (module, line, error number); returns -1.
int32_t object_error(int32_t module, int line, int32_t error);

const char16_t* get_obj_text_ptr(const obj_rec* rec);
const char16_t* etext_value(const obj_rec* rec);
const char16_t* etext_template(const obj_rec* rec);
const char16_t* etext_class_mask(const obj_rec* rec);
// Edit-text index of an edit field or combo box, -1 none.
int32_t obj_etext_index(const obj_rec* rec);
// The slot holding the image data pointer, and the data; null none.
uint8_t** get_obj_image_ref(const obj_rec* rec);
const uint8_t* get_obj_image(const obj_rec* rec);

// Name tables: created (one blank name per tree and object) when missing.
bool ensure_name_tables();
// Unique among the resource's tree, object and pool names.
bool check_unique_name(const char* name);
// "NAME_" followed by digits only.
bool is_default_name(const char* name);
// Gives `rec` its number and name; a window record a tree number. The number.
int32_t assign_number_and_name(obj_rec* rec, const char* name, int32_t number);
// Releases the name slot of a tree or an object number.
void release_tree_number(int32_t tree);
void release_object_number(int32_t number);
// Whether object number n is used in any tree of the current resource.
bool object_number_used(int32_t n);

// Window references: 1 turns the stack's pointers into numbers, 0 finds the
// records again.
void keep_window_refs(int mode);

// Side records (appended; indices as the object model keeps them).
int32_t add_text(const char16_t* text);
int32_t add_etext(const char16_t* value, const char16_t* templ, const char16_t* classes);
int32_t add_state_desc();
int32_t add_list_rec(obj_rec* rec);
int32_t alloc_ltext_rec();
int32_t add_gbox_rec();
int32_t add_image_rec();
int32_t add_icon_entry();
// The list-text table shared by all resources.
ltext_rec* ltext_table(int32_t* count);
// The record of an icon list (type 32); null for other objects or a bad index.
ltext_rec* ltext_of_object(const obj_rec* o);
void free_ltext_rec(int32_t i);
void free_list_rec(list_rec* l);
void free_gbox_rec(gbox_rec* g);
// The picture of an image record (unless a bitmap pool or a shared module
// holds it) and its sizes.
void free_image_data(image_rec* r);
void free_image_rec(image_rec* r);
void free_spin_rec(spin_rec* s);

// Replaces an object's text (owning objects), help text, entry values/texts.
void set_obj_text(obj_rec* rec, const char16_t* text);
void set_obj_help_text(obj_rec* rec, const char16_t* text);

}  // namespace qe
