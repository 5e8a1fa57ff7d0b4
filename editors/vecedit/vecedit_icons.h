// Icon files the editor writes itself: the directory, PNG entries, bitmap
// entries for small pictures of few colours, the entry that carries the
// vector object, and the size bits read back from an icon file.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"
#include "library/images/bitmap.h"

namespace qe::vecedit {

// Size bits of vecedit_icon_info (FileState::icon_info).
constexpr int kIcon32x4 = 0x001, kIcon16 = 0x002, kIcon32 = 0x004, kIcon48 = 0x008, kIcon64 = 0x010, kIcon72 = 0x020,
              kIcon96 = 0x040, kIcon128 = 0x080, kIcon256 = 0x100, kIconVector = 0x200;
// The bit of a square 32-bit entry of that side; 0 for other sides.
int icon_size_bit(int side);

constexpr int kIconDirectory = 6, kIconEntrySize = 16;

// Appends the data of one entry for the BMP to `data` and fills the
// directory entry (data at `offset` from the file's start): a bitmap entry
// for a picture at most 32 pixels wide or high that is not 32-bit, else a
// PNG entry. The bytes appended; 0 with the entry cleared when the BMP is
// unreadable or its PNG conversion fails.
long vecedit_icon_entry(std::vector<uint8_t>& data, qe_icon_entry* entry, const void* bmp, long bmp_size,
                        uint32_t offset);
// Appends the entry that carries the object's vector-object image (an info
// header, then a pixel area that begins with the image). The bytes
// appended; 0 with the entry cleared when the object gives no image.
long vecedit_vector_icon_entry(std::vector<uint8_t>& data, qe_icon_entry* entry, vector_object* object,
                               uint32_t offset);
// The file: its 6-byte head and `entries` directory entries, then `data`.
std::vector<uint8_t> icon_file_bytes(const std::vector<qe_icon_entry>& entries, const std::vector<uint8_t>& data);
// The size bits of an icon file of `size` bytes; entries beyond the size are
// not read.
int vecedit_icon_sizes(const uint8_t* image, long size);
// Bytes written; 0 when cancelled; -1 when the file cannot be created or
// written.
long vecedit_icon_export(vector_object* object, const char16_t* name);

}  // namespace qe::vecedit
