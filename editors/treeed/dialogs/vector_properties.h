// The properties page of the graphic-box dialog: the named elements of the
// box's vector object as properties one can try on the box while editing,
// and the HMI page that links those elements to process variables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/vectors/graphic.h"

struct hmi_object;

namespace qe::treeed {

inline constexpr int32_t kValueProperty = 0x20;
inline constexpr int32_t kTextProperty = 0x8000;

struct PropertyRecord {
  std::string name;
  int32_t kind = 0;  // 0x20 value, else the attribute groups 0x1000/0x2000/0x4000 and text 0x8000
  bool two_state = false;
  int32_t min = 0, max = 0, value = 0;
  int32_t text_number = 0;
  std::u16string text;
  bool has_text = false;
  uint32_t attrs[3] = {0, 0, 0};  // colour 1 bits 0-7, colour 2 bits 8-15, style bits 16-23
};

// The entry's words as the library hands them out: flags in word 3, the
// first value range in words 4-6, the second in 7-9, the text number in 10.
inline constexpr int kEntryIndexWord = 2, kEntryFlagsWord = 3, kEntryRange1 = 4, kEntryRange2 = 7,
                     kEntryTextNumberWord = 10;

// The record of one entry; kind 0 when the entry is not a property.
PropertyRecord property_record(const qe_animate_entry& entry);
// The list line of a record.
std::u16string property_line(const PropertyRecord& record);

// The dialog's property list and its current line.
struct PropertyList {
  std::vector<PropertyRecord> records;
  int current = -1;
};

// Reads the entries in the work resource and fills list 824 of the open
// dialog; records of the previous list with the same kind and name are
// taken over and put back on the box. The first (or kept) record is shown.
void property_list_build(int tree, int object, PropertyList& list);
void property_list_free(PropertyList& list);
// Fills register 84 for a record.
void property_show(int tree, int object, const PropertyRecord& record);
// One change record to the box in the work resource.
int property_send(int tree, int object, const std::string& name, int32_t kind, int32_t value);
int property_send_text(int tree, int object, const std::string& name, const std::u16string& text);
// Whether any property is a two-state value (the button behaviour then shows).
bool has_two_state(const PropertyList& list);

// Events of the properties page; true when the code was one of them.
bool property_event(int tree, int object, PropertyList& list, int code);

// The HMI page: element links of the box.
struct ElementLinks {
  std::vector<std::string> names;
  std::vector<int32_t> flags;
  std::vector<int> action;  // per line, the object action's index, -1 none
  hmi_object* saved = nullptr;  // the object's actions as they were, for Cancel
  bool looked_up = false;
  int generation = -1;
};

// The entries' names with "VISIBILITY" and "DISABLED" added when missing.
std::vector<std::pair<std::string, int32_t>> link_entries(const qe_animate_entry* entries, int count);
// Fills list 792 (the HMI page was chosen).
void element_links_show(int tree, int object, ElementLinks& links);
// Clicks on list 792; true when the code was the list's.
bool element_links_event(int tree, int object, ElementLinks& links, int code);
// Cancel: the object's actions as they were.
void element_links_restore(int tree, int object, ElementLinks& links);
void element_links_free(ElementLinks& links);

}  // namespace qe::treeed
