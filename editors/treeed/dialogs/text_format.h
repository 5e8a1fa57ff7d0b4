// The format text of a TEXT link: the placeholders that stand for the
// value, the unit text and the unit-conversion variable.
#pragma once
#include <string>
#include <vector>

#include "library/hmi/hmi.h"

namespace qe::treeed {

// One entry of the placeholder table: an older printf form, also
// recognised, and the placeholder offered.
struct PlaceholderEntry {
  char old_form[12];
  char placeholder[36];
};
static_assert(sizeof(PlaceholderEntry) == 48);
inline constexpr int kPlaceholderCount = 40;
extern const PlaceholderEntry kPlaceholders[kPlaceholderCount];

// The first table entry whose old form or placeholder occurs; 0 for none.
int placeholder_position(const std::u16string& format);
// The first placeholder found (old forms first, then placeholders, each in
// table order) replaced by `with`; none found: `with` goes in front.
std::u16string replace_placeholder(const std::u16string& format, const std::u16string& with);
// Without "$(UNIT)"; when on, " $(UNIT)" follows the first placeholder.
std::u16string set_unit_placeholder(const std::u16string& format, bool on);
// Without its "$(System.…)" and the blanks after it; a name is appended as
// "$(name)".
std::u16string set_unit_variable(const std::u16string& format, const std::u16string* name);

// A unit variable: its full name and the part after the last '.'.
struct UnitVariable {
  std::string full, short_name;
};
// Unit-class nodes of every model that carry "unit1=".
std::vector<UnitVariable> unit_variables(const hmi_project* project);
// Position in the unit list (text 126 first) of the variable the format
// names; 0 when none.
int unit_list_position(const std::vector<UnitVariable>& units, const std::u16string& format);

std::u16string utf16_from_utf8(const char* text);
std::string utf8_from_utf16(const std::u16string& text);

}  // namespace qe::treeed
