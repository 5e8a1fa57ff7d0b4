/* Object, tree and pool calls; object values and slider settings; forms.
   Objects are (tree, object) of the task's current resource; pools are the
   negative tree numbers QE_TEXT_POOL and the others. Queued calls return 0 at
   once; calls that refuse an argument return -1 without a request. */
#ifndef QE_OBJECTS_H
#define QE_OBJECTS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

#define QE_TEXT_POOL (-2)
#define QE_ICON_POOL (-3)
#define QE_TASK_INFO (-5)
#define QE_FONT_POOL (-6)
#define QE_VECTOR_OBJECT_POOL (-7)

/* qe_pool_addA: a bitmap travels gzip-compressed when that makes it smaller. */
#define QE_POOL_COMPRESS_DATA 0x1

/* Handling flags. */
#define QE_SELECTABLE 0x1
#define QE_DEFAULT 0x4
#define QE_KEYBOARD_FOCUS 0x400

/* Register attributes. */
#define QE_REGISTER_HORIZONTAL_SLIDER 0x800000
#define QE_REGISTER_VERTICAL_SLIDER 0x1000000

/* Slider flag word (h_pos | h_step << 16) and the extended settings. */
#define QE_SLIDER_EXT_DATA_VALID 0x1
#define QE_SLIDER_ZERO_CENTRAL 0x2
#define QE_SLIDER_SWAP_MIN_MAX 0x4
#define QE_SLIDER_RIGHT_TO_LEFT 0x4
#define QE_SLIDER_FRAME_RECT 0x200
#define QE_SLIDER_FRAME_ROUNDED 0x400
#define QE_SLIDER_CURSOR_3D 0x80000
#define QE_SLIDER_SLOT_3D 0x800000
#define QE_SLIDER_FRAME_3D 0x8000000
#define QE_LOWERED 0x400000
#define QE_RAISED 0x800000

/* Marker in the count of qe_get_obj_changes_in: marked objects instead of changed ones. */
#define QE_MARKED_OBJECTS 0xf8a432eb

/* Twenty fields, in this order: range, position, design (1 or 6), direction
   flags, cursor shape, cursor 3D level, colour, cursor icon, frame, frame 3D
   level, text colour, slot bits, slot 3D level, active colour, font height,
   group, double ruler, reserved, font type, position byte (design 1). */
typedef struct slider_ext_rec {
  int32_t field[20];
} slider_ext_rec;

QE_BEGIN_DECLS

/* Plain object requests. */
QE_API int qe_obj_state(int tree, int object, int state);
QE_API int qe_obj_refresh(int tree, int object, int a, int b);
QE_API int qe_obj_draw(int tree, int object);
QE_API int qe_obj_synchronize(int tree, int object, int tree2, int object2);
QE_API int qe_obj_scroll(int tree, int object, int a, int b, int c);
QE_API int qe_change_obj_size(int tree, int object, int a, int b, int c, int d, int e);
/* Command 117 with the own task id; the new object number. */
QE_API int qe_obj_copy(int a, int b, int c, int d, int e, int f);
/* The 80-byte description of the record after the object; 1, 0 at the end record. */
QE_API int qe_get_next_obj(int tree, int object, void* desc);
/* The object's 80-byte description; 1, 0 for the end record, -1 when missing. */
QE_API int qe_get_obj_desc(int tree, int object, void* desc);
QE_API int qe_set_obj_desc(int tree, int object, const void* desc);
/* One page of a memory list; *data is the reply's view, valid until the next request. */
QE_API int qe_get_memlist(int kind, int tree, int object, int start, void** data);
QE_API int qe_pool_used(int pool, int id, int32_t* buffer);
QE_API int qe_pool_copy(int a, int b, int c, int d);
QE_API int qe_set_name(int tree, int object, const char* name);
/* The resource's 100-byte information. */
QE_API int qe_get_rsc_info(int rsc, void* info);
/* The resource's 8-bit name into buffer; its share count, or -1 (buffer emptied).
   A buffer value the pointer check refuses gives -1 unsent. */
QE_API int qe_get_rsc_string(int rsc, char* buffer);
QE_API int qe_change_typ(int tree, int object, int type);

/* Objects and pool entries. `name` is an 8-bit text or a number (-1 and 0: none). */
QE_API int qe_obj_insert(int tree, int type, int a, int b, intptr_t name, int c, int d);
QE_API int qe_obj_delete(int tree, int object);
QE_API int qe_obj_redraw(int tree, int object);
QE_API int qe_pool_del(int pool, int id);
QE_API int qe_pool_addA(int pool, const void* data, int flags);

/* Object lists, allocated with qe_alloc (the caller frees them). */
QE_API void* qe_get_obj_desc_in(int id, int* count);
QE_API void* qe_get_obj_changes_in(int tree, int* count);
QE_API void* qe_get_marked_objs_in(int tree, int* count);
/* Types and numbers (16-bit each) of the pool `pool`, or with 0 of every record. */
QE_API int qe_get_obj_typs(int pool, int16_t* types, int16_t* numbers, int n);

/* Description rewriters. */
QE_API int qe_set_obj_cursor_style(int tree, int object, int style);
QE_API int qe_set_register_work_area(int tree, int object, int h_len, int v_len, int h_pos, int v_pos);

/* Values. */
QE_API int qe_get_state(int tree, int object);
QE_API int qe_set_state(int tree, int object, int state, int on);
QE_API int qe_get_pos(int tree, int object);
QE_API int qe_set_pos(int tree, int object, int value);
QE_API int qe_set_tab_pos(int tree, int object, int value, int index);
QE_API int qe_get_switch(int tree, int object);
QE_API int qe_set_switch(int tree, int object, int on);
QE_API int qe_get_handling(int tree, int object);
QE_API int qe_set_handling(int tree, int object, int flags, int on);
QE_API int qe_set_default_obj(int tree, int object);
QE_API int qe_set_keyboard_focus(int tree, int object);
QE_API int qe_get_attr(int tree, int object);
QE_API int qe_set_attr(int tree, int object, int flags, int on);
QE_API int qe_get_length(int tree, int object);
QE_API int qe_get_active_switch(int tree, int group);
/* The server answers the length (range) first, then the position. */
QE_API int qe_get_slider(int tree, int object, int* length, int* position);
QE_API int qe_set_slider(int tree, int object, int length, int position);
QE_API int qe_set_elements(int tree, int object, int flags, int on);
QE_API int qe_get_pvalue(int tree, int object, int index);
QE_API int qe_set_pvalue(int tree, int object, int index, int value);
QE_API int qe_get_color(int tree, int object);
QE_API int qe_get_slider_ext(int tree, int object, slider_ext_rec* rec);
QE_API int qe_set_slider_ext(int tree, int object, const slider_ext_rec* rec);

/* Texts of objects and pool entries, never formatted. */
QE_API int qe_set_text_unformatedW(int tree, int object, const qe_wchar* text, int line);
QE_API int qe_set_text_unformatedA(int tree, int object, const char* text, int line);

/* Forms. */
QE_API int qe_form_draw(int tree);
QE_API int qe_form_draw_ext(int tree, int pos, int flags);
QE_API int qe_form_redraw(int window);
QE_API int qe_diff_draw(int tree);
/* Raises the windows of a task; -1 = the own process. */
QE_API int qe_raise_task(int pid);

QE_END_DECLS

#endif
