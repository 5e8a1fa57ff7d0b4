/* Icons: the 766-byte icon_image (a one-image 32 x 32, 16-colour icon file),
   its two plane layouts, loading, setting and installing icons. */
#ifndef QE_ICON_H
#define QE_ICON_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

#define QE_ICON_IMAGE_SIZE 766

/* File layout: mask bit of pixel i is bit 7 - i % 8 of mask byte i / 8 and a
   masked pixel has colour 0. In-memory layout (what the server gets): bit i % 8,
   and a masked pixel has colour 15. Rows are bottom-up in both. */
typedef struct icon_image {
  uint8_t directory[6]; /* 0, 1, 1 as 16-bit words */
  uint8_t entry[16];    /* 32, 32, 16 colours, ..., data offset 22 */
  uint8_t info[40];     /* BMP info header */
  uint8_t palette[64];  /* 16 entries: blue, green, red, 0 */
  uint8_t colour[512];  /* 4 bits a pixel, first pixel in the high nibble */
  uint8_t mask[128];
} icon_image;

/* Kinds of qe_install_iconW (low 4 bits of its flags) and the change flag. */
#define QE_ICON_FROM_FILE 0
#define QE_ICON_FROM_DATA 1
#define QE_ICON_AS_GIVEN 2
#define QE_ICON_CHANGE 0x10

/* The library's built-in symbols: number 0x8000 + index, image 0xFFFF8000 + index.
   An enumeration, not macros: the server's own names of icon slots may match. */
enum qe_symbol {
  QE_SYMBOL_ATTENTION = 0x8000,
  QE_SYMBOL_QUESTION = 0x8001,
  QE_SYMBOL_STOP = 0x8002,
  QE_SYMBOL_CLOSE = 0x8003,
  QE_SYMBOL_MAXIMIZE = 0x8004,
  QE_SYMBOL_MINIMIZE = 0x8005,
  QE_SYMBOL_LEFT = 0x8006,
  QE_SYMBOL_RIGHT = 0x8007,
  QE_SYMBOL_UP = 0x8008,
  QE_SYMBOL_DOWN = 0x8009,
  QE_SYMBOL_SIZE = 0x800A,
  QE_SYMBOL_BOMB = 0x800B,
  QE_SYMBOL_LIGHT = 0x800C,
  QE_SYMBOL_OK = 0x800D,
  QE_SYMBOL_CANCEL = 0x800E,
  QE_SYMBOL_NO = 0x800F,
  QE_SYMBOL_CONTINUE = 0x8010,
  QE_SYMBOL_HELP = 0x8011,
  QE_SYMBOL_YES = 0x8012,
  QE_SYMBOL_OPEN = 0x8013,
  QE_SYMBOL_SAVE = 0x8014,
  QE_SYMBOL_CUT = 0x8015,
  QE_SYMBOL_COPY = 0x8016,
  QE_SYMBOL_PASTE = 0x8017,
  QE_SYMBOL_NEW = 0x8018,
  QE_SYMBOL_UNDO = 0x8019,
  QE_SYMBOL_REDO = 0x801A,
  QE_SYMBOL_EDIT = 0x801B,
  QE_SYMBOL_DELETE = 0x801C,
  QE_SYMBOL_MANUAL = 0x801D,
  QE_SYMBOL_SEARCH = 0x801E,
  QE_SYMBOL_SEARCH_DOCUMENT = 0x801F,
  QE_SYMBOL_SEARCH_FILE = 0x8020,
  QE_SYMBOL_SETTINGS = 0x8021,
  QE_SYMBOL_PRINT = 0x8022,
  QE_SYMBOL_CHECK_MARK = 0x8023,
  QE_SYMBOL_CHECK_MARK_SET = 0x8024,
};
#define QE_SYMBOL_COUNT 37

/* One pixel of an icon in memory layout, x and y 0..31 with row 0 at the bottom:
   255 for a transparent pixel, else its colour 0..15. Out-of-range points read 255
   and are not written. */
QE_API int icon_get_pixel(const icon_image* icon, int x, int y);
QE_API void icon_set_pixel(icon_image* icon, int x, int y, int colour);

/* Direction 0 converts from the file layout, any other to it; returns the direction. */
QE_API int qe_swap_icon_format(icon_image* icon, int direction);
/* 1 when the planes were converted, 0 when already in memory layout, -1 otherwise
   (a file longer than 766 bytes also clears the buffer). */
QE_API int qe_load_iconW(icon_image* buffer, const qe_wchar* name);
QE_API int qe_load_iconA(icon_image* buffer, const char* name);
QE_API void* qe_load_imageW(const qe_wchar* name, int spare, long* size);
QE_API void* qe_load_imageA(const char* name, int spare, long* size);

QE_API int qe_set_iconW(int tree, int object, const void* image, const qe_wchar* name);
QE_API int qe_set_iconA(int tree, int object, const void* image, const char* name);
/* name, text and second text are pointers or plain values (ids). */
QE_API int qe_install_iconW(intptr_t name, int flags, int x, int y, int d, const void* image, int e, int f,
                            intptr_t text, intptr_t second_text);
QE_API int qe_install_iconA(intptr_t name, int flags, int x, int y, int d, const void* image, int e, int f,
                            intptr_t text, intptr_t second_text);
QE_API int qe_change_iconW(intptr_t name, int flags, const void* image, int e, int f, intptr_t text,
                           intptr_t second_text);
QE_API int qe_change_iconA(intptr_t name, int flags, const void* image, int e, int f, intptr_t text,
                           intptr_t second_text);
/* c: count 4-byte items; d: e 766-byte records; list: count texts. */
QE_API int qe_set_icon_listW(int tree, int object, const int32_t* c, const qe_wchar* const* list, int count,
                             const void* d, int e, const qe_wchar* text, int f, int g);
QE_API int qe_set_icon_listA(int tree, int object, const int32_t* c, const char* const* list, int count,
                             const void* d, int e, const char* text, int f, int g);
QE_API int qe_change_i_elementW(int tree, int object, int c, int d, const qe_wchar* format, ...);
QE_API int qe_change_i_elementA(int tree, int object, int c, int d, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

QE_END_DECLS

#endif
