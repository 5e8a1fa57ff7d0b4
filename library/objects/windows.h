/* Window, pointer and task calls: window ids and management, the window-area
   calculation, designs, the window stack, pointer input and interactive
   rectangles, sizes, work areas and monitors, task icons and languages, and
   what the task table and the display list say about tasks and displays.
   What the window-stack words, the pointer values and the pass-through
   arguments mean is the server's; these calls carry them unchanged. */
#ifndef QE_WINDOWS_H
#define QE_WINDOWS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"
#include "library/transport/display_list.h"

/* qe_mouse_info modes. */
#define QE_MOUSEINFO_ALWAYS 0x1
#define QE_MOUSEINFO_IFUPPER 0x2
#define QE_MOUSEINFO_ABSOLUTE 0x4
#define QE_MOUSEINFO_RELATIVE 0x8
#define QE_GET_TOUCHED_OBJ 0x1000

/* qe_clip_cursor modes; the coordinate kinds sit in bits 4 and 5. */
#define QE_CLIP_CURSOR_ALWAYS 0x1
#define QE_CLIP_CURSOR_WHEN_PRESSED 0x2
#define QE_CLIP_GRAB_MENUS 0x100

/* qe_set_cursor_mode. */
#define QE_CURSOR_INVISIBLE 0
#define QE_CURSOR_NORMAL 1
#define QE_CURSOR_BUSY 5

/* qe_get_display_list modes. */
#define QE_GET_ALL_DISPLAYS 0
#define QE_GET_ACTIVE_DISPLAYS 1

/* Records of qe_get_window_stack: 44 bytes, eleven words as the server answers
   them; the extended form adds words 11..14 (qe_get_window_stack_ext). */
#define QE_WINDOW_STACK_WORDS 11
#define QE_WINDOW_STACK_EXT_WORDS 15
/* Areas qe_get_monitor_areas returns at most. */
#define QE_MAX_MONITORS 10

typedef struct qe_window_stack_rec {
  int32_t word[QE_WINDOW_STACK_WORDS];
} qe_window_stack_rec;

typedef struct qe_window_stack_ext_rec {
  int32_t word[QE_WINDOW_STACK_EXT_WORDS];
} qe_window_stack_ext_rec;

/* x, y, width, height. */
typedef struct qe_monitor_area {
  int32_t x, y, width, height;
} qe_monitor_area;

QE_BEGIN_DECLS

/* Windows. */
QE_API int qe_get_window_id(int a, int b, int c);
QE_API int qe_manage_window(int window, int mode);
/* The 256-byte area record of a window of style f (0: without border) into out. */
QE_API int qe_calculate_window(int a, int b, int c, int d, int e, int f, int g, void* out);
/* Loads the design `name` (8-bit), NULL for the default. */
QE_API int qe_new_design(const char* name);
/* Hands the server a design record; -1 unsent for a length that does not fit. */
QE_API int qe_set_system_struct(int kind, const void* data, int length, int flags);
/* No desktop on this system: -1. */
QE_API int qe_desktop(void);
/* Up to max records of the window stack into buffer; their number. */
QE_API int qe_get_window_stack(void* buffer, int max, int mode);
/* Up to 100 records in the extended form, in a block the caller frees with
   qe_free; NULL when there are none. */
QE_API qe_window_stack_ext_rec* qe_get_window_stack_ext(int mode, int* count);

/* Pointer and interactive rectangles. */
QE_API int qe_mouse_info(int mode, int window, int* first, int* second, int* third, int* fourth, int* fifth);
QE_API int qe_move_box(int a, int b, int c, int d, int x, int y, int width, int height, int* new_x, int* new_y);
/* Moves an outline of at most 150 vector elements (12 bytes each). */
QE_API int qe_move_shape(const void* elements, int count, int x, int y, int width, int height, int* new_x,
                         int* new_y);
/* The four outputs are written only when the answer is 1. */
QE_API int qe_size_box(int a, int b, int c, int d, int e, int f, int* o1, int* o2, int* o3, int* o4);
/* rect: x, y, width, height; NULL sends four zeros. */
QE_API int qe_clip_cursor(int tree, int object, int mode, const int32_t* rect);
QE_API int qe_move_cursor(int x, int y);
QE_API int qe_set_cursor_mode(int mode);
/* Column and row under the pointer and the three button states; NULL outs are skipped. */
QE_API int qe_get_obj_cursor(int tree, int object, int* column, int* row, int* left, int* middle, int* right);
/* What lies under the pointer; 0 (nothing stored) when nothing does. */
QE_API int qe_get_touched_obj(int* pid, int* window, int* tree, int* fourth, int* fifth, int* object, int* last);

/* Sizes and areas. */
QE_API int qe_get_size_of(int kind, int* a, int* b, int* c, int* d);
QE_API int qe_get_obj_size(int tree, int object, int* x, int* y, int* width, int* height);
QE_API int qe_get_screen_size(int* width, int* height);
QE_API int qe_get_work_area_absolut(int a, int b, int* x, int* y, int* width, int* height);
QE_API int qe_get_work_area(int a, int b, int* width, int* height);
/* The monitors' areas (at most QE_MAX_MONITORS) in a block the caller frees
   with qe_free; NULL with count 0 when the server gives none. */
QE_API qe_monitor_area* qe_get_monitor_areas(int* count);

/* Task icons, design and language. */
/* kind 0 or 2: data is an 8-bit file name (or a value); 1: a 766-byte icon record. */
QE_API int qe_set_task_icon(int kind, intptr_t data, int a, int b);
QE_API int qe_set_task_iconnameW(const qe_wchar* name);
QE_API int qe_set_task_iconnameA(const char* name);
/* Forgets the cached task language first. */
QE_API int qe_set_language(int a, int b, int c);
QE_API int qe_change_language(int language);

/* The version window from the installation's RSC/version: the title (8-bit;
   empty: the text of object icon_obj >> 16 of the icon's tree), the version
   (16-bit) and the build line (8-bit) until OK or close. 0, or -1 without a
   resource directory or when the form cannot be loaded. */
QE_API int qe_version_dialog(const char* text, const qe_wchar* text16, const char* text8, int icon_rsc,
                             int icon_tree, int icon_obj);

/* Library-only calls. */
/* The low byte goes into the server's task entry; returns value. */
QE_API int qe_set_framegrabber(int value);
QE_API void qe_bell(void);
QE_API void quillet(void);
/* The task index of process pid (or of a remote task's id), -1 when none. */
QE_API int qe_is_task(int32_t pid);
/* Other running tasks of the program named by the path's last part with the
   own link owner; backslashes in the path become '/'. */
QE_API int qe_get_task_countA(char* path);
QE_API int qe_get_task_countW(qe_wchar* path);
/* The task name of pid, at most max characters and a terminator; their number. */
QE_API int qe_get_task_nameW(int32_t pid, qe_wchar* buffer, int max);
QE_API int qe_get_task_nameA(int32_t pid, char* buffer, int max);
/* The displays (QE_GET_ALL_DISPLAYS or QE_GET_ACTIVE_DISPLAYS) in a block the
   caller frees with qe_free; NULL with count 0 when there are none. */
QE_API display_entry* qe_get_display_list(int* count, int mode);

QE_END_DECLS

#endif
