// Pictures of bitmap objects and picture files, held as complete BMP images in
// one block of the checked heap, and the reference counts of pool pictures.
#pragma once
#include <cstdint>
#include <string>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/images/bitmap.h"

namespace qe {

struct image_rec;
struct obj_rec;

// Where the parts of a BMP image lie, as checked against its block.
struct BmpLayout {
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  int32_t table_slots;  // colour-table entries between the headers and the pixels (256 at most)
  int32_t colors;       // meaningful entries: colours used, else important, else 256; within the slots
  int64_t line_bytes;
  int64_t rows;
  int64_t pixel_offset;
};

// Reads the headers of the BMP image in `block` (from bitmap_header_override
// when that is set) and checks that its colour table and every pixel row lie
// within `size` bytes; a negative size checks the headers against each other
// only (the picture was checked whole when it was loaded).
bool read_bmp_layout(const uint8_t* block, int64_t size, BmpLayout* out, bool use_override = true);

// The path of a picture name, ".bmp" added where the name has no picture
// type; empty when the name or the path is too long.
std::string bitmap_file_path(const char* name);
// The file of a picture name: a name with a directory is taken as it is, a
// bare one is looked for in RSC/BITMAP of the installation. The file id or -1.
int32_t open_bitmap_file(const char* name);
// Loads entry `index` of the current resource's bitmap table (its file name),
// or with index -1 the picture `name`; flags bit 0: map onto free palette
// entries. A BMP image (or an icon file or vector object as it is), or null.
uint8_t* load_bitmap(int32_t index, const char* name, int32_t flags);
// Frees a picture, first giving its palette entries back with flags bit 0; a
// picture of a bitmap pool loses one reference instead.
void free_bitmap(uint8_t* bitmap, uint8_t* color_map, uint8_t* palette_holds, int32_t flags);
// Drops one reference to a pool picture; the last one frees it and clears the
// image records that showed it. The stored bytes stay.
void release_bitmap_ref(uint8_t* bitmap);
// Discards the colour mapping of a record: its tables and its palette entries.
void free_bitmap_pixels(image_rec* rec, uint8_t* bitmap);
// A closing form gives back the picture of a bitmap object and its palette entries.
void release_object_bitmap(obj_rec* obj);

}  // namespace qe
