// What the variable dialog shows and reads back: the positions of its kind and
// type lists, numbers typed as text, the unit-conversion parameter text and
// the rules for a variable's own name. No server calls.
#pragma once
#include <cstdint>
#include <string>

#include "library/hmi/hmi.h"

namespace qe::resed {

// Positions of the kind list (object 363 of tree 43).
enum KindPosition { kKindNone = 0, kKindGroup, kKindVariable, kKindString, kKindArray, kKindUnit, kKindGenerator };

// The type list (object 389) runs float, double, the signed, the unsigned
// integers and string; -1 or HMI_INVALID_TYPE outside it.
int type_list_position(int32_t type);
int32_t type_at_list_position(int position);

// The node's kind as a position of the kind list; `element` is the record
// after an array head (its element type), may be null.
int kind_position_of(const data_node& node, const data_node* element);

// An array head with elements.
bool is_array_with_elements(const data_node& node);
// Containers take children by name: groups, memory, system and model nodes,
// arrays without dimension.
bool is_container_node(const data_node& node);

// A typed number in `type`: decimal text, fractions cut off for integers.
// False, out untouched, for text that is no number or that the type cannot
// hold.
[[nodiscard]] bool value_from_text(const std::string& text, int32_t type, hmi_value* out);
// The value as the dialog shows it ("%g"; 64-bit integers exactly).
std::string value_as_text(int32_t type, const hmi_value& value);

// Unit-conversion attributes: factor "1.0" when empty, the offsets only when
// given.
std::string unit_parameter_text(const std::string& unit1, const std::string& unit2, const std::string& factor,
                                const std::string& offset_before, const std::string& offset_after);

// Longest own name the dialog takes (the project's name records hold 63).
inline constexpr size_t kOwnNameMax = 63;
// A variable's own name: not empty, at most kOwnNameMax bytes, none of the
// characters that separate names, index arrays or break the XML.
bool own_name_allowed(const std::string& name);

// Free text the project file keeps in an attribute or element (description,
// string value, units): no double quote, no '<', no control character.
bool plain_text_allowed(const std::string& text);

// A dimension or string length as typed: below 1 gives 1; false for no
// number or one above `limit`.
[[nodiscard]] bool count_from_text(const std::string& text, int32_t limit, int32_t* out);

// The most elements the designer gives an array: what the project reader
// expands by default.
inline constexpr int32_t kDimensionMax = 65536;
inline constexpr int32_t kStringLengthMax = 65536;

}  // namespace qe::resed
