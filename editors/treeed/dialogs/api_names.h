// The two kinds of help of a property dialog: the designer's manual at the
// dialog's section, and the list of library calls for the edited type.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::treeed {

// The section a manual button opens for an object type (or a variant).
std::string manual_section(int button, int type_or_variant);
// Starts "QeManual QeResEd -s=<section>" and does not wait for it.
void open_manual_section(int button, int type_or_variant);

// "qe_" + name + "()" for the type code (the low byte the type; a list
// box's event mode and column count in bytes 2 and 3), sorted.
std::vector<std::string> api_names(int32_t type_code);
// Shows them in the open dialog's API list; their number, 0 without a list.
int fill_api_list(int dialog_tree, int32_t type_code);
// 1 when "qe_" + name + "()" was stored in the slot.
int add_api_name(char*& slot, const char* name);
// Case-insensitive order of two entries (pointers to 8-bit texts).
int compare_api_names(const void* a, const void* b);

}  // namespace qe::treeed
