// Stand-in of the picture lookup of objects until pictures are drawn in forms.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
// The object's picture as a BMP image; when the lookup opened it from shared
// memory, that module's name (the caller closes it). None until pictures come.
void* get_object_bitmap(obj_rec* o, const char** shared_name);

}  // namespace qe
