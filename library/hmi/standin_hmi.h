// Resource queries the name update asks of the server; until their families
// declare them, standin_hmi.cpp answers them from definitions a test sets.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qe_export.h"
#include "qe_types.h"
#include "library/hmi/hmi.h"
#include "library/objects/objects.h"

extern "C" {
// Tree and object names of the current resource as 8-bit text lists; the number of names.
QE_API int qe_get_tree_defs(int32_t* count1, int32_t* count2, char*** names);
QE_API int qe_get_obj_defs(int32_t* count1, int32_t* count2, char*** names);
// The name of an object (1) or pool entry (0); -1 when unknown.
QE_API int qe_get_name(int tree, int object, char* buffer);
// The current date or time in a language's format; the length.
QE_API int hmi_date_text(char* output, const char* format, int64_t time_value);
QE_API int hmi_time_text(char* output, const char* format);
// The runtime's display update of a record (does nothing yet).
QE_API void hmi_show_value(data_node* record);
// Properties of a record from its bound object; 0 (none known yet).
QE_API int HMI_RetrieveGUIProperties(data_node* record);
// The red, green and blue of a palette colour (from the palette a test sets); 0, or -1.
QE_API int qe_get_color_nr(int number, int* red, int* green, int* blue);
// Frees each non-null text and the list; 0.
QE_API int qe_free_list(void* list, int count);
}

namespace qe::hmi {

// What the stand-ins answer: the current resource's definitions.
struct StandinResource {
  std::vector<std::string> trees;    // by tree id
  std::vector<std::string> objects;  // by object number
  std::map<std::pair<int, int>, std::string> pool_names;  // (pool, entry) -> name
};
QE_API void set_standin_resource(const StandinResource& resource);
// Palette colour n as 0xRRGGBB.
QE_API void set_standin_palette(const std::map<int, int32_t>& palette);

}  // namespace qe::hmi
