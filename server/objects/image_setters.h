// The set handlers of images: bitmap data, icons, pixels, task icons and
// picture files, with typed entries for callers inside the server. Refusals
// set error words of module set_fkt (0x10).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qe {

struct obj_rec;

inline constexpr int32_t kErrImageCombination = 0x100ad202;
inline constexpr int32_t kErrNoImageType = 0x100b2902;
inline constexpr int32_t kErrBmpHeader = 0x100ae10a;  // a header that claims more than was sent
inline constexpr int32_t kErrSharedImage = 0x2116da17;
inline constexpr int32_t kErrSetIconSlot = 0x10100f06;
inline constexpr int32_t kErrSetIconType = 0x100fed02;
inline constexpr int32_t kErrSetIconAddress = 0x100ff301;
inline constexpr int32_t kErrPixelType = 0x100de802;
inline constexpr int32_t kErrPixelPlace = 0x100ea90c;
inline constexpr int32_t kErrNotBitmapObject = 0x0f0ae202;
inline constexpr int32_t kErrBitmapName = 0x1009fd01;
inline constexpr int32_t kErrBitmapFile = 0x100a0512;
inline constexpr int32_t kErrTaskIconKind = 0x101e111a;
inline constexpr int32_t kErrTaskIconData = 0x101e1601;

// Kind bits of set_bitmap: the data lies in the task's "Shared_<task>", or
// (server callers only) in the server's memory.
inline constexpr int32_t kBitmapSharedKind = 0x1000000;
inline constexpr int32_t kBitmapServerPointer = 0x8000000;

// set_bitmap with data in the server's memory: 0, a count of changed
// elements, or -1 with the error word set.
int32_t set_bitmap(int32_t tree, int32_t number, int32_t kind, const void* data, int32_t size);
// A bitmap object takes a picture of width x height 32-bit pixels (0xAARRGGBB,
// rows from the top); 0, or -1 with the error word set.
int32_t set_bitmap(obj_rec* object, const uint32_t* pixels, int32_t width, int32_t height);
// set_icon: tree -3 the icon pool, -1 the server's icon slots, else an
// object; at most `room` bytes of the image are read.
int32_t set_icon(int32_t tree, int32_t number, const uint8_t* image, const char16_t* label,
                 size_t room = SIZE_MAX);

// The object's own icon record; a pool reference is given up for a new
// one (null without memory).
struct icon_entry;
icon_entry* private_icon(obj_rec* o);

// The run-time colours a colour key gave an object; `valid` bit 1 fill,
// 2 line, 4 text.
struct ColourOverride {
  int32_t fill = 0, line = 0, text = 0;
  uint32_t valid = 0;
};
inline constexpr uint32_t kOverrideFill = 1, kOverrideLine = 2, kOverrideText = 4;
// The object's overrides; null when it has none.
const ColourOverride* colour_override(const obj_rec* o);
void clear_colour_override(const obj_rec* o);

// Reads or writes pixels of an icon, bicon or bitmap object: 16-byte records
// {x, y, colour, mask, alpha, colour form, spare}. count, or -1.
struct PixelRecord {
  int32_t x, y;
  uint32_t colour;
  uint8_t mask, alpha, form, spare;
};
static_assert(sizeof(PixelRecord) == 16);
inline constexpr uint32_t kPixelsWrite = 0xFF;
inline constexpr uint32_t kPixelsRawColour = 0x100;
inline constexpr uint32_t kPixelsMaskExact = 0x200;
inline constexpr uint32_t kPixelsCells = 0x100000;
int32_t edit_bitmap_pixels(obj_rec* o, PixelRecord* records, int32_t count, uint32_t flags);

// The image block tree -8 keeps for get_bitmap; null and 0 while empty.
const uint8_t* global_image_block(int32_t* size);

// A task's icon name (64 units, zero-ended); empty for none.
const char16_t* task_icon_name(int32_t task);

}  // namespace qe
