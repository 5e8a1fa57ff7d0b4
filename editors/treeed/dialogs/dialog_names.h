// Names and small texts of the objects a property dialog edits.
#pragma once
#include <cstdint>
#include <string>

#include "library/objects/object_desc.h"

namespace qe::treeed {

// "NAME_" followed by one digit or more: a name the server made up.
bool is_default_name(const char* text);
bool is_default_name(const char16_t* text);
// The object's name, a default one shown with the record's own number.
std::u16string name_or_default(int tree, int object, const Object& record);
// 0 when the name may be used, else the first objection.
int check_object_name(int mode, int tree, int object, const char16_t* name, int resource);
// Non-zero when the name changed (an HMI project then counts a change).
int set_object_name(int tree, int object, const char16_t* name);
char* dup_string(const char* text);
int first_char_of_text(int tree, int object);
void set_char_text(int tree, int object, int character);
void set_switch_from_bits(int tree, int object, uint32_t bits, uint32_t mask, bool invert);
// 1 when the pool entry was copied from the work resource into `resource`.
int ensure_pool_entry(int resource, int pool, int entry);
// 1 when the window already holds the standard button of that type.
int has_standard_button(int resource, int tree, int type);

}  // namespace qe::treeed
