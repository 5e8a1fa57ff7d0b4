/* Bitmaps and image files: BMP headers, image types, transfer of an object's
   bitmap to and from the server, pixel access, conversions between BMP, PNG,
   JPEG and icon images, saving, previews, hard copies and dithering.
   Every block a conversion returns comes from the checked heap (qe_free). */
#ifndef QE_BITMAP_H
#define QE_BITMAP_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Image type codes (qe_get_image_type, qe_get_bitmap_formatA, kinds of qe_set_bitmap). */
#define QE_IMAGE_OTHER (-1)
#define QE_IMAGE_BMP 0
#define QE_IMAGE_VECTOR_OBJECT 6
#define QE_IMAGE_PNG 10
#define QE_IMAGE_JPEG 11
#define QE_IMAGE_ICON_FILE 12

/* Bitmap kinds below 6 of qe_set_bitmap; the server interprets them. */
#define QE_BMP_BITMAP 0
#define QE_BMP_POOL_BITMAP 1
#define QE_BMP_TRANS 2
#define QE_BMP_EVENT 3
#define QE_BMP_FRAMEGRABBER 4 /* size only: width << 16 | height */
#define QE_COMPRESSED_BMP_BITMAP 5

#ifndef QE_BITMAP_POOL
#define QE_BITMAP_POOL (-4)
#endif

/* The 54-byte BMP header: file header (14 bytes, packed) and info header (40). */
typedef struct __attribute__((packed)) qe_bitmap_fileheader {
  uint16_t type; /* "BM" */
  uint32_t size;
  uint16_t reserved1;
  uint16_t reserved2;
  uint32_t offset; /* of the pixel data */
} qe_bitmap_fileheader;

typedef struct qe_bitmap_infoheader {
  uint32_t size; /* 40 */
  int32_t width;
  int32_t height; /* negative: rows top-down */
  uint16_t planes;
  uint16_t bit_count;
  uint32_t compression;
  uint32_t image_size;
  int32_t x_pels_per_meter;
  int32_t y_pels_per_meter;
  uint32_t colors_used;
  uint32_t colors_important;
} qe_bitmap_infoheader;

#define QE_BMP_HEADER_SIZE 54

/* One 16-byte directory entry of an icon file. */
typedef struct qe_icon_entry {
  uint8_t width;
  uint8_t height;
  uint8_t color_count;
  uint8_t reserved;
  uint16_t planes;
  uint16_t bit_count;
  uint32_t data_size;
  uint32_t data_offset;
} qe_icon_entry;

/* Pixel record of qe_set_pixels and qe_get_pixels, 12 bytes. */
typedef struct qe_pixel {
  int16_t x;
  int16_t y;
  int32_t color;
  uint8_t flags[3];
  uint8_t spare;
} qe_pixel;

/* The record exchanged with the image codecs. Width and height hold the wanted
   size before decoding (0 = the image's own). Palette entries are 3 bytes (red,
   green, blue); rows[0] is the first row shown. */
typedef struct image_buffer {
  int32_t width;
  int32_t height;
  int32_t bit_count;
  int32_t palette_count; /* 0 above 8 bits */
  int32_t top_down;
  int32_t bytes_per_line; /* (bits * width + 31) / 32 * 4 */
  int32_t image_size;     /* height * bytes_per_line */
  uint8_t* palette;
  uint8_t** rows;
  uint8_t* pixels;
} image_buffer;

/* ---- Headers and sizes ---- */

/* Byte-order rule of the headers for direction 0 (towards a file) and 1 (from a
   file); other directions never swap. 1 when the record was swapped, else 0. */
QE_API int qe_swap_fileheader(qe_bitmap_fileheader* header, int direction);
QE_API int qe_swap_bitmapinfo(qe_bitmap_infoheader* header, int direction);
QE_API long qe_calculate_bytesperline(long width, long bit_count);
/* A destination or source that passes _qe_addr_check is memory (54 bytes),
   anything else an open file id. */
QE_API long qe_write_bitmap_structur(intptr_t destination, const qe_bitmap_fileheader* file,
                                     const qe_bitmap_infoheader* info);
QE_API long qe_read_bitmap_structur(intptr_t source, qe_bitmap_fileheader* file, qe_bitmap_infoheader* info);
QE_API long qe_calculate_bitmap_size(intptr_t source);
QE_API long qe_get_image_size(const void* image);
QE_API int qe_read_icon_structur(const void* icon_file, qe_icon_entry* entry, int n);
QE_API int qe_get_bitmap_infoheader_from_fileW(const qe_wchar* name, qe_bitmap_infoheader* info);
QE_API int qe_get_bitmap_infoheader_from_fileA(const char* name, qe_bitmap_infoheader* info);
QE_API int qe_get_image_type(const void* image);
QE_API int qe_get_bitmap_formatA(const char* name);
QE_API int qe_get_bitmap_formatW(const qe_wchar* name);

/* ---- Transfer to and from the server ---- */

QE_API void* qe_get_bitmap(int tree, int32_t object, void* buffer, long* size);
QE_API void* qe_get_image(int tree, int32_t object, long* size);
QE_API void* qe_get_bitmap_from_graphic(int tree, int32_t object, void* buffer, long* size, int depth);
QE_API int qe_get_bitmap_infoheader(int tree, int object, qe_bitmap_infoheader* info);
QE_API int qe_set_bitmap(int tree, int object, int kind, const void* data, long size);
QE_API int qe_set_bitmap_size(int tree, int object, int width, int height);
QE_API int qe_set_bitmap_from_pool(int tree, int object, int c, int d);
QE_API int qe_set_bitmap_shared(int tree, int object, int kind, const char* module_name, long length);
QE_API int qe_set_bitmap_pool(int tree, int object, const void* records, int count);
QE_API int qe_get_bitmap_nameA(int tree, int object, char* destination);
QE_API int qe_get_bitmap_nameW(int tree, int object, qe_wchar* destination);
QE_API int qe_set_pixels(int tree, int object, qe_pixel* pixels, int count);
QE_API int qe_get_pixels(int tree, int object, qe_pixel* pixels, int count);

/* ---- Conversions ---- */

QE_API void qe_set_image_size(int width, int height);
QE_API void* qe_convert_png_to_bmp(const void* data, long size, long* out_size, int flags);
QE_API void* qe_convert_jpeg_to_bmp(const void* data, long size, long* out_size, int flags);
QE_API void* qe_convert_bmp_to_png(const void* data, long size, long* out_size, int flags);
QE_API void* qe_convert_bmp_to_jpeg(const void* data, long size, long* out_size, int flags);
QE_API void* qe_convert_icon_to_bmp(const void* icon_file, long size, long* out_size, int* entry, int flags);
QE_API void* qe_dither(const void* bmp, int bit_count, const void* palette, int palette_count);

/* The image codecs: decoders return 1 and fill the record; (null, 0, record)
   releases what a decode allocated. Encoders return the bytes written, 0 on failure. */
QE_API int qe_read_png(const void* data, long size, image_buffer* image);
QE_API int qe_read_jpeg(const void* data, long size, image_buffer* image);
QE_API long qe_write_png(void* output, long capacity, const image_buffer* image, int flags);
QE_API long qe_write_jpeg(void* output, long capacity, const image_buffer* image, int flags);

/* ---- Files, previews and copies ---- */

QE_API int qe_save_bitmapW(int tree, int object, const qe_wchar* name);
QE_API int qe_save_bitmapA(int tree, int object, const char* name);
QE_API int qe_bitmap_previewW(const qe_wchar* name, int spare, intptr_t resource, int tree, int object);
QE_API int qe_bitmap_previewA(const char* name, int spare, intptr_t resource, int tree, int object);
QE_API int qe_hardcopyA(int x, int y, int width, int height, int flags, const char* name);
QE_API int qe_hardcopyW(int x, int y, int width, int height, int flags, const qe_wchar* name);
/* Rewrites a BMP file to 8 or 24 bits: 0 when written (or already of that
   depth), -1 on failure. */
QE_API int qe_convert_bitmapA(const char* path, int bit_count);

QE_END_DECLS

#endif
