/* Vector objects: the .qvo file format, its parser, writer and size check, and
 * the integer geometry the vector engine, the vector editor and client programs
 * share (sine table, rotation, group transforms, hit test, property changes).
 *
 * A vector object is a drawing made of 12-byte elements. All coordinates are
 * 32-bit integers; element angles and qe_vector_rotate use 1/1000 degree
 * (360,000 = full turn), qe_int_sin and qe_int_cos 1/1000 radian.
 *
 * The work areas (handle table, group-transform stack, touched-vector record,
 * pending property changes) are per process and unguarded: use them from one
 * thread. */
#ifndef QE_VECTOR_H
#define QE_VECTOR_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Element kinds (low 6 bits of an element's first byte). */
#define QE_GPOS 0
#define QE_GLINE 1
#define QE_GRECT 2
#define QE_GFRECT 3
#define QE_GTEXT 6
#define QE_GLINEATTR 8
#define QE_GBITMAP 10
#define QE_GARROW 12
#define QE_GARROW2 13
#define QE_GELLIPSE 14
#define QE_GFELLIPSE 15
#define QE_GROTATE 16
#define QE_GROTATE_POS 17
#define QE_GELLIPSE_ARC 19
#define QE_GELLIPSE_PIE 21
#define QE_GANGLE 22
#define QE_GBITMAP_MEM 25
#define QE_GPOS_POLYLINE 26
#define QE_GTEXT_BOX 27
#define QE_GPOS_POLYGON 28
#define QE_GTEXTW 29
#define QE_GGROUP 35      /* group start */
#define QE_GGROUP_END 36  /* group end */
#define QE_GNAME 37       /* name of the figure it follows, 8-bit text */
#define QE_GPOS_NAMED 38  /* named figure start */

/* Bits of an element's first byte besides the kind. */
#define QE_GKIND_MASK 0x3f
#define QE_GSELECTED 0x40 /* run-time selection mark */
#define QE_GMARKED 0x80   /* run-time mark of group elements */

/* One element: exactly 12 bytes in files, on the wire and wherever elements
 * are compared by bytes. The word at 4 of the payload kinds (QE_GTEXT,
 * QE_GBITMAP_MEM, QE_GTEXTW, QE_GNAME, and QE_GBITMAP's file name) holds no
 * address: it holds a 32-bit handle above 2000 into this process's payload
 * table (qe_vector_handle_add), 0 for none, or a small id (-2000..2000) that
 * passes unchanged, so _qe_addr_check still tells a payload from an id. Files
 * store 0 in that word. */
typedef struct vector_element {
  uint8_t code; /* kind in bits 0-5, QE_GSELECTED, QE_GMARKED */
  uint8_t p1;   /* small parameters; p1 also carries flag bits */
  uint8_t p2;
  uint8_t p3;
  int32_t value1; /* x, an angle, or a payload handle */
  int32_t value2; /* y, a size, or the image size of QE_GBITMAP_MEM */
} vector_element;

/* An element list in memory (48 bytes in files: ten values carried unchanged,
 * the count, and a reference word stored as 0). */
typedef struct element_list {
  int32_t values[10];
  int32_t count;
  vector_element* elements;
} element_list;

/* The background record in memory (28 bytes in files, the image reference
 * stored as 0). A kind of -1 or 254 means there is no background. */
typedef struct vector_background {
  int32_t kind;
  int32_t width;
  int32_t height;
  int32_t value3;
  int32_t value4;
  int32_t size; /* bytes of image data */
  void* image;
} vector_background;

/* A vector object in memory: the 52-byte file header's eleven values, then
 * the lists and the background as pointers (files store 0 in their words). */
typedef struct vector_object {
  int32_t version;     /* 2 when written; 1 is read with compatibility rules */
  int32_t header_size; /* 52 */
  int32_t box_x;
  int32_t box_y;
  int32_t box_width;
  int32_t box_height;
  int32_t flags;      /* QE_VO_BACKGROUND, QE_VO_V1_BOX, QE_VO_PARSED */
  int32_t attributes; /* carried unchanged */
  int32_t total_size;
  int32_t reserved; /* carried unchanged */
  int32_t list_count;
  element_list* lists;
  vector_background* background;
} vector_object;

#define QE_VO_HEADER_SIZE 52
#define QE_VO_LIST_HEADER_SIZE 48
#define QE_VO_BACKGROUND_SIZE 28
#define QE_VO_ELEMENT_SIZE 12

/* Header flag bits. */
#define QE_VO_BACKGROUND 1 /* a background record follows the lists */
#define QE_VO_V1_BOX 2     /* version-1 object with box x 0 and box y 1 - height */
#define QE_VO_PARSED 4     /* set on every parsed object, never in files */

/* Flags of qe_vector_object_saveW. */
#define QE_VO_SAVE_LIBRARY_TEXT 0x10000 /* 16-bit texts are the library's (both are UTF-16 here) */
#define QE_VO_SAVE_MEMORY 0x20000       /* target is a memory block */
#define QE_VO_SAVE_HANDLE 0x40000       /* target is an open file id, (void*)(intptr_t)id */
#define QE_VO_SAVE_NO_TOTAL 0x80000     /* total size written as 0 */

/* ---- Payload handles ---- */

/* A handle (above 2000) for a block; 0 for null. The block is not copied and
 * not owned by the table. */
QE_API int32_t qe_vector_handle_add(const void* block);
/* The block of a handle; null for 0, for ids and for unknown handles. */
QE_API void* qe_vector_handle_ptr(int32_t handle);
/* Forgets a handle (the block stays); 0, or -1 for an unknown handle. */
QE_API int qe_vector_handle_remove(int32_t handle);

/* ---- Files ---- */

/* Parses a vector object, or one carried inside an icon file, of `size` bytes.
 * Every count and offset is checked against the size; null on malformed data
 * or a size of 0 or less. The result is freed with qe_vector_object_free. */
QE_API vector_object* qe_vector_object_structur_get(const void* image, long size);
/* Reads a .qvo or icon file whole and parses it; null on failure. */
QE_API vector_object* qe_vector_object_getW(const qe_wchar* path);
/* Writes the object as version 2, little-endian: to a 16-bit file name, a
 * memory block (QE_VO_SAVE_MEMORY; it must hold the size a null target
 * returns) or an open file id (QE_VO_SAVE_HANDLE). A null target writes
 * nothing. Returns the byte count, or -1 when the file cannot be created or
 * written. */
QE_API long qe_vector_object_saveW(const void* target, vector_object* object, int flags);
/* The size of a vector object. length 0: of a structure in memory. length > 0:
 * of data in memory, 0 when they do not fit the length (data whose size
 * equals the length get their background flag cleared). length < 0: of data
 * the caller vouches for, walked without a length (its counts are still
 * checked for sanity). */
QE_API long vector_object_size(void* data, long length);
/* Frees the structure with its texts, images, lists and background; 0, or
 * -1 for null. */
QE_API int qe_vector_object_free(vector_object* object);
/* Shows a .qvo file (or -size bytes of data when size < -100) whole in an
 * object of the given resource, which becomes a graphic box; image files go
 * to the bitmap preview, anything else clears the object. Returns 0. */
QE_API int qe_vector_object_previewW(const void* file_or_data, long size, int resource, int tree, int object);
QE_API int qe_vector_object_previewA(const void* file_or_data, long size, int resource, int tree, int object);

/* ---- Geometry ---- */

/* Sine and cosine of 1/1000 radian, times 1000; qe_int_sin(999999) is -1. */
QE_API int qe_int_sin(int a);
QE_API int qe_int_cos(int a);
/* Rotates (x, y) about the centre by angle (1/1000 degree, counter-clockwise
 * with y up) in place; returns the new y. */
QE_API int qe_vector_rotate(int centre_x, int centre_y, int angle, int* x, int* y);
/* 1 when the element starts a figure (kinds 0, 26, 28, 38), else 0. */
QE_API int qe_vector_starting_point(const vector_element* element);

/* One entry of the group-transform stack. */
typedef struct group_transform {
  int32_t x, y;               /* position of the group start */
  int32_t centre_x, centre_y; /* rotation centre element (kind 17) */
  int32_t angle;              /* rotation element (kind 16), 1/1000 degree */
  int32_t extent_w, extent_h;
  int32_t ref_w, ref_h; /* reference extent (kind 41), else the extent */
  int32_t flags;
  int32_t flags2; /* 0x1000000: an absolute group nested in another */
  double scale_x, scale_y;
  /* Fixed-point results, 1/256 units (the angle in 1/1000 degree). */
  int32_t fx, fy, fw, fh, fcentre_x, fcentre_y, fangle;
  /* Integer results. */
  int32_t ix, iy, iw, ih, icentre_x, icentre_y, own_angle, offset_x, offset_y;
  int32_t depth; /* 0 for an outermost group */
  int32_t spare[3];
} group_transform;

/* Flags of a group_transform. */
#define QE_GT_SELECTED 0x40
#define QE_GT_MARKED 0x80
#define QE_GT_SCALED 0x100000
#define QE_GT_ABSOLUTE 0x1000000
#define QE_GT_CENTRE_ABSOLUTE 0x4000000
#define QE_GT_CENTRE 0x8000000

/* Requests of qe_vector_group_info_action. */
#define QE_GT_CLEAR 0
#define QE_GT_POP 1
#define QE_GT_RECOMPUTE 2
#define QE_GT_TOP ((int)0xff439eb2)
#define QE_GT_BELOW_TOP ((int)0xff439eb1)

/* Pushes the transform of the group that starts at elements[start]; count
 * bounds the array. *group_count (optional) gets the group's element count
 * including its end (0 without a matching end); *first (optional) the index,
 * relative to the start, of the group's first figure start, nested group or
 * group end. Null when the stack is full (100 entries) or the element is no
 * group start. */
QE_API group_transform* qe_vector_group_info_add(const vector_element* elements, int start, int count, int* first,
                                                 int* group_count);
/* QE_GT_TOP / QE_GT_BELOW_TOP: that entry or null; QE_GT_RECOMPUTE: the top
 * entry recomputed with seven offsets (x, y, width, height, centre shift x,
 * y, angle); QE_GT_POP: the new top (the stack is freed when empty);
 * QE_GT_CLEAR: clears and frees the stack, null. */
QE_API group_transform* qe_vector_group_info_action(int request, const int32_t* offsets);

/* Hit test over count elements from elements + base: the index of the handle
 * found, else of the start of the topmost figure hit, else -1. Bits 1-15 of
 * flags are the tolerance; bit 19 skips the pass over selected elements. */
QE_API int qe_vector_find(const vector_element* elements, int base, int count, int x, int y, int flags);
/* A value of the last hit test ("ReDiduredVector" + "ID", "X", "Y", ...), or
 * the index of the named element (or of the figure start before it); -1 when
 * none. */
QE_API int qe_vector_find_by_name(const vector_element* elements, int count, const char* name);

/* ---- Property changes of graphic-box elements ---- */

/* Value types (low 5 bits of kind); QE_VP_ANIMATED marks an animated change. */
#define QE_VP_INT 0
#define QE_VP_FLOAT 3
#define QE_VP_TEXT8 4
#define QE_VP_TEXT16 5
#define QE_VP_ANIMATED 32
#define QE_VP_NAME_MAX 30

/* A property change in memory (44 bytes on the wire: the value word there is
 * the number; texts travel behind the record). */
typedef struct vector_property {
  char name[36]; /* at most 30 characters */
  int32_t kind;
  union {
    int32_t i;
    float f;
    const char* text8;
    const qe_wchar* text16;
  } value;
} vector_property;

/* A prepared record: 40-byte head (name and kind), the data and its length. */
typedef struct vector_property_data {
  char head[40];
  const void* data;
  int32_t length;
} vector_property_data;

/* Sends the changes to the object in one block; the server's answer, or -1. */
QE_API int qe_vector_property_set(int tree, int object, const vector_property* properties, int count);
QE_API int qe_vector_property_set_data(int tree, int object, const vector_property_data* records, int count);
/* Queue an animated change for the current resource; sent at qe_flush (and
 * when more than 98 are pending). 0, or -1 for a null or too long name. */
QE_API int qe_vector_property_animate(int tree, int object, const char* name, int value);
QE_API int qe_vector_property_animate_float(int tree, int object, const char* name, float value);

QE_END_DECLS

#endif
