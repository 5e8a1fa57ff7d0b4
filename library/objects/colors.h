/* Colour, cursor and font calls: object colours and palette entries, pointer
   cursors, loading fonts and reading their sizes and metrics (kept in a
   per-process cache), and the installed font families.
   Font sizes travel as the server takes them: the height before the font id. */
#ifndef QE_COLORS_H
#define QE_COLORS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

/* The server's metric record of a font (command 68). */
#define QE_FONT_METRIC_SIZE 304
/* The part of it qe_get_font_size copies into a caller's table. */
#define QE_FONT_TABLE_SIZE 256
/* Fonts below this height are refused by the metric calls. */
#define QE_MIN_FONT_HEIGHT 8

/* One installed family; the name is an 8-bit copy the caller frees with qe_free. */
typedef struct qe_font_list_rec {
  int32_t reserved0;
  char* name;
  int32_t reserved2;
} qe_font_list_rec;

QE_BEGIN_DECLS

/* Colours. */
QE_API int qe_set_obj_color(int tree, int object, int colour);
QE_API int qe_set_color(int tree, int object, int colour);
/* Colour a with transparency b. */
QE_API int qe_set_transparency(int tree, int object, int a, int b);
QE_API int qe_set_color_nr(int number, int red, int green, int blue);
/* red, green and blue of palette entry `number`; each given out is written. */
QE_API int qe_get_color_nr(int number, int* red, int* green, int* blue);
/* A palette index for the three values. */
QE_API int qe_alloc_color(int a, int b, int c);
QE_API int qe_free_color(int colour);
/* Sends n colours (4 bytes each) and copies the answered number back; -1 unsent for NULL. */
QE_API int qe_alloc_colors(int mode, int n, int32_t* colours);
QE_API int qe_free_colors(int n, int32_t* colours);
QE_API int qe_set_colors(int n, int32_t* colours);

/* Cursors: a shape is a 766-byte icon record. */
QE_API int qe_alloc_cursor(const void* shape, int a, int b);
QE_API int qe_change_cursor(int id, const void* shape, int a, int b);
QE_API int qe_free_cursor(int id);

/* Fonts. */
QE_API int qe_load_fontW(const qe_wchar* name, int a, int b);
QE_API int qe_load_fontA(const char* name, int a, int b);
QE_API int qe_free_font(int font);
QE_API int qe_set_obj_font(int tree, int object, int height, int type);
/* The object's font height and id, then qe_get_font_size of them. */
QE_API int qe_get_obj_font(int tree, int object, int* height, int* font, int* a, int* b, void* table);
/* The metric record of the object's font into metric (304 bytes). */
QE_API int qe_get_obj_font_metric(int tree, int object, void* metric);
/* The two size values of (height, font); with a table, words 3 and 0 of the
   metric record and its 256 bytes from byte 48. Cached per process. */
QE_API int qe_get_font_size(int height, int font, int* a, int* b, void* table);
/* The 304-byte metric record; -1 unsent for NULL, a height below 8 or font -1. */
QE_API int qe_get_font_metric(int height, int font, void* metric);
/* The installed font families sorted by name, byte by byte, in a block the
   caller frees (each name too); NULL with count 0 when there are none. */
QE_API qe_font_list_rec* qe_fs_get_fontlist(int* count);

QE_END_DECLS

#endif
