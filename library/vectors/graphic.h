/* Graphic objects (QE_G_BOX): their element arrays, view, grid, tool and
 * information texts, graphic events, bitmap and icon data of objects,
 * animation entries and ellipse outlines.
 *
 * The library keeps a copy of every element array it sent, per object, and
 * sends only the range that differs when a program sets a new array. The copy
 * is per process and unguarded: use these calls from one thread. */
#ifndef QE_GRAPHIC_H
#define QE_GRAPHIC_H

#include "qe_export.h"
#include "qe_types.h"
#include "library/vectors/vector.h"

QE_BEGIN_DECLS

/* Change modes of qe_change_g_obj (low byte) and its flag bits. */
#define QE_GDELETE 0
#define QE_GINSERT 1
#define QE_GREPLACE 2
#define QE_GADD 3
#define QE_GREPLACE_MOVE 4
#define QE_GREPLACE_DATA 5      /* replace; bitmap data follow separately */
#define QE_GDROP_COPY 0x10000   /* drop the client copy first, keep none of this change */
#define QE_GSEND_ALWAYS 0x10000000 /* send even when only bitmap data differ */
#define QE_GNO_FILES 0x20000000 /* do not load bitmap files */
#define QE_GNO_BITMAPS 0x40000000 /* no bitmap handling */

#define QE_GRID_X_LINEAR 1
#define QE_GRID_Y_LINEAR 2
#define QE_GRID_POINTS 4
#define QE_GRID_POINT QE_GRID_POINTS
/* Grid line styles. */
#define QE_SOLID 0
#define QE_DOT 2
/* View kinds of qe_set_g_view. */
#define QE_ANISOTROP 0
#define QE_ISOTROP 1
#define QE_FIXED_PIXEL_SIZE 2
/* Tools of qe_set_obj_tool. */
#define QE_NO_TOOL 0

/* An element of a vector list as generated programs fill it: its kind
   (QE_GTEXT ...) and the addresses of its data, which the program frees. */
typedef struct Graphic_element {
  int32_t fkt_nr;
  void* p0;
  void* p1;
} Graphic_element;
#define QE_TOOL_PIXEL 1
#define QE_TOOL_RECT 3
#define QE_TOOL_DESIGN_OBJECT 22

/* One animation entry: the server's 14 words, with its name, its text and its
 * sub-data in fields of their own (the 60-byte form holds them in words 3,
 * 13 and 14; here they are whole pointers). Word 3 keeps the flags. */
typedef struct qe_animate_entry {
  int32_t words[14];
  char* name;
  qe_wchar* text;  /* NULL when the element has none */
  void* sub_data;  /* NULL unless asked for and present */
  long sub_size;
} qe_animate_entry;

/* One point of an ellipse outline, relative to the centre, y up. */
typedef struct qe_ellipse_point {
  int32_t x, y, reserved;
} qe_ellipse_point;

QE_API int qe_set_g_obj(int tree, int object, const vector_element* elements, int count);
QE_API int qe_clr_g_obj(int tree, int object);
QE_API int qe_set_g_obj_shared(int tree, int object, const char* name, int count);
QE_API int qe_change_g_obj(int tree, int object, int start, int n, int mode, const vector_element* elements);
QE_API int qe_change_g_element(int tree, int object, int index, int value);

QE_API int qe_set_g_view(int tree, int object, int type, int whole_x, int whole_y, int whole_w, int whole_h,
                         int view_x, int view_y, int view_w, int view_h);
QE_API int qe_get_g_view(int tree, int object, int* type, int* x, int* y, int* w, int* h, int* view_x,
                         int* view_y, int* view_w, int* view_h);
QE_API int qe_set_obj_grid(int tree, int object, int a, int b, int c, int d, int e, int f, int g);
QE_API int qe_set_obj_tool(int tree, int object, int a, int b, int c, int d, int e, int f, int g);
QE_API int qe_set_obj_zoom(int tree, int object, int a, int b);
QE_API int qe_set_obj_stretch(int tree, int object, int a, int b);
QE_API int qe_set_g_infoW(int tree, int object, int a, int b, int c, int d, int e, const qe_wchar* text1,
                          const qe_wchar* text2);
QE_API int qe_set_g_infoA(int tree, int object, int a, int b, int c, int d, int e, const char* text1,
                          const char* text2);
QE_API int qe_set_icon_fromW(int tree, int object, int c, int pool, int d, const qe_wchar* name);
QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* name);
/* Copies the object's 766-byte icon record into icon (whose first word goes
 * to the server). */
QE_API int qe_get_icon(int tree, int object, void* icon);

/* The current event's source_pos; point[1] and point[2] get its first cursor point. */
QE_API int qe_get_g_event(int32_t* point);
QE_API int qe_get_zoom_area(int tree, int code, int* x, int* y, int* w, int* h);

QE_API void* qe_get_data(int tree, int object, int kind, void* buffer, long* size);
QE_API int qe_set_data(int tree, int object, int kind, const void* data, long size);
QE_API int qe_set_bitmap_nameW(int tree, int object, const qe_wchar* path);
QE_API int qe_set_bitmap_nameA(int tree, int object, const char* path);
QE_API int qe_set_bitmap_mode(int tree, int object, int tool, int zoom_x, int zoom_y, int grid_colour, int byte52,
                              int grid, int byte53, int high, int low);

/* flags bit 0: each entry with a sub-list gets its sub-data. NULL with count 0 on failure. */
QE_API qe_animate_entry* qe_animate_entries_get(int tree, int object, int flags, int* count);
QE_API int qe_animate_entries_free(qe_animate_entry* entries, int count);
QE_API int qe_animate_entries_set(void);

/* The outline of a w x h ellipse; the caller frees it with qe_free. */
QE_API qe_ellipse_point* qe_calculate_ellipse(int w, int h, int* count);

QE_END_DECLS

#ifdef __cplusplus
namespace qe {
// Reads an element-list block (as qe_get_data kind 9 gives it) into entries;
// every record, name and text is checked against `size`. NULL with count 0
// when the block is malformed.
QE_API qe_animate_entry* read_animate_entries(const void* block, long size, int* count);
}  // namespace qe
#endif

#endif
