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

/* Palette numbers of the named colours (8, 35 and 77 to 80 have no name). */
#define QE_BLACK 0
#define QE_RED_40 1
#define QE_GREEN_40 2
#define QE_YELLOW_40 3
#define QE_BLUE_40 4
#define QE_MAGENTA_40 5
#define QE_CYAN_40 6
#define QE_GREY_50 7
#define QE_RED_60 9
#define QE_GREEN_60 10
#define QE_YELLOW_70 11
#define QE_BLUE_50 12
#define QE_MAGENTA_60 13
#define QE_CYAN_60 14
#define QE_WHITE 15
#define QE_RED_20 16
#define QE_GREEN_20 17
#define QE_YELLOW_20 18
#define QE_BLUE_20 19
#define QE_MAGENTA_20 20
#define QE_CYAN_20 21
#define QE_RED_80 22
#define QE_GREEN_80 23
#define QE_YELLOW_80 24
#define QE_BLUE_80 25
#define QE_MAGENTA_80 26
#define QE_CYAN_80 27
#define QE_ORANGE_50 28
#define QE_ORANGE_80 29
#define QE_ORANGE_40 30
#define QE_ORANGE_20 31
#define QE_GREY_90 32
#define QE_GREY_30 33
#define QE_GREY_95 34
#define QE_RED_95 36
#define QE_GREEN_95 37
#define QE_YELLOW_95 38
#define QE_BLUE_95 39
#define QE_MAGENTA_95 40
#define QE_CYAN_95 41
#define QE_ORANGE_95 42
#define QE_RED_90 43
#define QE_GREEN_90 44
#define QE_YELLOW_90 45
#define QE_BLUE_90 46
#define QE_MAGENTA_90 47
#define QE_CYAN_90 48
#define QE_RED_70 49
#define QE_GREEN_70 50
#define QE_YELLOW_50 51
#define QE_BLUE_70 52
#define QE_MAGENTA_70 53
#define QE_CYAN_70 54
#define QE_RED_30 55
#define QE_GREEN_30 56
#define QE_YELLOW_30 57
#define QE_BLUE_30 58
#define QE_MAGENTA_30 59
#define QE_CYAN_30 60
#define QE_GREY_20 61
#define QE_GREY_40 62
#define QE_GREY_60 63
#define QE_GREY_70 64
#define QE_GREY_80 65
#define QE_ORANGE_30 66
#define QE_ORANGE_70 67
#define QE_ORANGE_90 68
#define QE_SKYBLUE_20 69
#define QE_SKYBLUE_30 70
#define QE_SKYBLUE_40 71
#define QE_SKYBLUE_50 72
#define QE_SKYBLUE_60 73
#define QE_SKYBLUE_70 74
#define QE_SKYBLUE_80 75
#define QE_SKYBLUE_90 76
#define QE_RED_50 81
#define QE_GREEN_50 82
#define QE_YELLOW_60 83
#define QE_BLUE_60 84
#define QE_MAGENTA_50 85
#define QE_CYAN_50 86
#define QE_ORANGE_60 87
#define QE_SKYBLUE_95 88
#define QE_SPRINGGREEN_20 89
#define QE_SPRINGGREEN_30 90
#define QE_SPRINGGREEN_40 91
#define QE_SPRINGGREEN_50 92
#define QE_SPRINGGREEN_60 93
#define QE_SPRINGGREEN_70 94
#define QE_SPRINGGREEN_80 95
#define QE_SPRINGGREEN_90 96
#define QE_SPRINGGREEN_95 97
#define QE_YELLOWGREEN_20 98
#define QE_YELLOWGREEN_30 99
#define QE_YELLOWGREEN_40 100
#define QE_YELLOWGREEN_50 101
#define QE_YELLOWGREEN_60 102
#define QE_YELLOWGREEN_70 103
#define QE_YELLOWGREEN_80 104
#define QE_YELLOWGREEN_90 105
#define QE_YELLOWGREEN_95 106
#define QE_VIOLETRED_20 107
#define QE_VIOLETRED_30 108
#define QE_VIOLETRED_40 109
#define QE_VIOLETRED_50 110
#define QE_VIOLETRED_60 111
#define QE_VIOLETRED_70 112
#define QE_VIOLETRED_80 113
#define QE_VIOLETRED_90 114
#define QE_VIOLETRED_95 115
#define QE_VIOLETBLUE_20 116
#define QE_VIOLETBLUE_30 117
#define QE_VIOLETBLUE_40 118
#define QE_VIOLETBLUE_50 119
#define QE_VIOLETBLUE_60 120
#define QE_VIOLETBLUE_70 121
#define QE_VIOLETBLUE_80 122
#define QE_VIOLETBLUE_90 123
#define QE_VIOLETBLUE_95 124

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
