// What the .rsc reader and writer share beyond the public interface.
#pragma once
#include <cstdint>

#include "object.h"
#include "rsc_io.h"

namespace qe {

// Byte-swaps the fields of an object record read from a file of the other
// byte order (the rules follow each type's use of bytes 44..63).
void swap_object(Object& o);
// Applies the conversions of older files to every object of the tree at `head`.
void convert_old_objects(obj_rec* head, int32_t format, uint32_t flags);
// A list object that stores column data in the string block.
inline bool has_list_data(const Object& o) { return o.typ == QE_L_BOX && (o.handle & 0x10000); }
// Byte length of an icon-pool entry's image (0 stored means 768).
inline int32_t icon_pool_bytes(const pool_entry& e) { return e.size == 0 ? 768 : e.size; }

// A graphic box's name table in its file form (entries built since loading
// carry their current values), and read back into a box that has none yet;
// object copies go through the same form.
void write_gbox_names(ByteWriter& w, const gbox_rec& box);
int32_t read_gbox_names(ByteReader& r, gbox_rec& box);

}  // namespace qe
