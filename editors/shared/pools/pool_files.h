// Files of the resource pool editor: the remembered directories of icons,
// bitmaps and vector objects, BMP loading and palette tidying, and storing
// pictures into the bitmap pool.
#pragma once
#include <cstdint>

namespace qe::pools {

// The resource whose pools are edited; the window editor and the designer set it.
struct PoolContext {
  int resource = -1;
  int forms = -1;         // the form resource of the dialogs ("/RSC/QeResEd")
  bool designer = false;  // only the designer deletes pool entries
  void (*changed)() = nullptr;
  int (*wait)() = nullptr;  // the program's wait for input; null: qe_event
};
PoolContext& pool_context();

enum class DirKind { icon, bitmap, vector };

// The remembered directory of a kind: 255 units and a terminator.
const char16_t* last_dir(DirKind kind);
// Reads the kind's file from the user directory into the remembered directory,
// then copies it to `path` (when given, `size` units). A missing or empty file
// keeps what was remembered.
void read_last_dir(DirKind kind, char16_t* path = nullptr, int size = 0);
// Remembers `path` (when given) and writes it, cut to its directory when it
// names a file of the kind.
void write_last_dir(DirKind kind, const char16_t* path = nullptr);

void read_last_icon_dir(char16_t* path = nullptr, int size = 0);
void read_last_bitmap_dir(char16_t* path = nullptr, int size = 0);
void read_last_vector_dir(char16_t* path = nullptr, int size = 0);
void write_last_icon_dir(const char16_t* path = nullptr);
void write_last_bitmap_dir(const char16_t* path = nullptr);
void write_last_vector_dir(const char16_t* path = nullptr);

// The four filters of picture files the file selector offers.
const char16_t* const* picture_filters(int* count);

// The whole file in a block from qe_malloc, or null (size 0).
void* read_whole_file(const char16_t* path, long* size);
// A picture file as BMP in a block from qe_malloc (PNG and JPEG converted), or null.
void* load_picture_as_bmp(const char16_t* path, long* size);

// The 16 colours of a new picture, as BMP palette entries (blue, green, red, 0).
void set_standard_palette(uint8_t* palette);
// Drops the unused and repeated colours of an 8-bit BMP; 1 when done, 0 when the
// picture is of another depth or its header does not fit its size.
int tidy_bmp_palette(uint8_t* bmp, long size);

// Stores a BMP into bitmap-pool entry `number` of the edited resource,
// compressed when it compresses, else plain (reloaded from `path` when given).
// Returns the picture stored: `bmp`, a reloaded one (size updated), or null.
void* store_pool_bitmap(int number, void* bmp, long* size, const char16_t* path);

}  // namespace qe::pools
