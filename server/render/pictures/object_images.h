// The images of objects: icons of the icon table, pool entries, image slots of
// icon objects, the pictures of bitmap objects (files, shared memory, the
// bitmap pool) and where a picture sits inside its bitmap object.
#pragma once
#include <cstdint>

namespace qe {

struct image_rec;
struct inline_image;
struct obj_rec;

inline constexpr int32_t kErrImageNoObject = 0x0d14600d;
inline constexpr int32_t kErrImageWrongType = 0x0d146702;
inline constexpr int32_t kErrBitmapNoSlot = 0x0d19450a;
inline constexpr int32_t kErrBitmapNoRecord = 0x0d194a02;
inline constexpr int32_t kErrBitmapNoShm = 0x0d198a17;

inline constexpr int32_t QE_SYMBOL_QUESTION = 1;
inline constexpr int32_t kCurrentResource = 127;

// attr bits of bitmap objects.
inline constexpr uint32_t QE_BITMAP_RT_ALIGNED = 0x1;
inline constexpr uint32_t QE_BITMAP_CENTRED = 0x2;
inline constexpr uint32_t kBitmapExactColours = 0x4;  // loaded without colour reduction
inline constexpr uint32_t QE_USE_SHAREDMEMORY = 0x20;
inline constexpr uint32_t kBitmapFit = 0x80;
inline constexpr uint32_t QE_BITMAP_RB_ALIGNED = 0x200;
inline constexpr uint32_t kBitmapBorder = 0x400;
inline constexpr uint32_t QE_NO_FRAME = 0x800;
inline constexpr uint32_t QE_USE_BITMAPPOOL = 0x100000;
inline constexpr uint32_t QE_BITMAP_LT_ALIGNED = 0x1000000;
// handle bit: the picture comes from elsewhere, never loaded here.
inline constexpr uint32_t kHandleNoLoad = 0x800;

// A packed image reference (negative): number, kind (a signed byte) and
// resource (127 = the current one).
struct ImageRef {
  int32_t number, kind, resource;
};
ImageRef unpack_image_ref(int32_t ref);
int32_t pack_image_ref(int32_t number, int32_t kind, int32_t resource);

// The image a reference names; never null: what cannot be found is the
// question symbol. *size (when given) receives the image's bytes.
const uint8_t* object_image(int32_t resource, int32_t ref, long* size = nullptr);
// Frees the display copies object_image made of the icon table of `resource`.
void free_converted_icons(int32_t resource);
// The image an inline icon of a text names, null for none.
const uint8_t* inline_image_data(const inline_image& image, long* size);

// The picture of bitmap-pool entry `number` (kind QE_BITMAP_POOL), of task
// `number` (QE_TASK_INFO) or of object `number` of tree `kind`; 0 with the
// error word set. A picture opened from shared memory reports its record
// through *record (close it with close_bitmap_shm).
uint8_t* get_object_bitmap(int32_t kind, int32_t number, int32_t load_flags, image_rec** record);
// The same for an object record. A picture opened from shared memory is not
// kept in its record: *shared_name receives the module's name and the caller
// closes it (qe_shared_memory_close).
void* get_object_bitmap(obj_rec* o, const char** shared_name);
// Closes the shared memory a record's picture came from; null is ignored.
void close_bitmap_shm(image_rec* rec);

// Offsets and size of the picture inside a bitmap object's area; other types
// get 0 offsets. 0.
int32_t image_object_size(obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

}  // namespace qe
