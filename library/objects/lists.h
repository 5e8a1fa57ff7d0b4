/* List, table and mark calls: lines of lists and tables, tab stops and column
   elements, mark bytes, and the text of list objects. */
#ifndef QE_LISTS_H
#define QE_LISTS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

/* qe_change_listW kinds. */
#define QE_LIST_CHANGE_POS 0
#define QE_LIST_INS_LINES 1
#define QE_LIST_REPLACE_LINES 2
#define QE_LIST_APPEND_LINES 3
#define QE_LIST_DEL_LINES 4

/* qe_set_tab_ext kinds. */
#define QE_TAB_COLOR 10
#define QE_TAB_TYP 11
#define QE_TAB_ATTR 12
#define QE_TAB_HANDLE 13
#define QE_TAB_TEMPLATE 14
#define QE_TAB_VALIDITY 15

QE_BEGIN_DECLS

/* Lines of a list: count -1 takes `lines` as one text of lines. */
QE_API int qe_set_listW(int tree, int object, const void* lines, int count, int position, const qe_wchar* text,
                        int kind);
QE_API int qe_set_listA(int tree, int object, const void* lines, int count, int position, const char* text,
                        int kind);
/* Inserts, replaces, appends or deletes lines, or (kind 0) scrolls to a and
   puts the cursor on b; -1 without a request for missing lines. */
QE_API int qe_change_listW(int tree, int object, int kind, const void* lines, int count, int position, int a,
                           int b);
QE_API int qe_change_listA(int tree, int object, int kind, const void* lines, int count, int position, int a,
                           int b);
QE_API int qe_set_linfo(int tree, int object, int a, int b, int c);
QE_API int qe_set_tabs(int tree, int object, int a, int n, const int32_t* tabs);
/* The number of tabs; `tabs` gets a new array of them (the caller frees it). */
QE_API int qe_get_tabs(int tree, int object, int32_t* first, int32_t** tabs);
/* Column values of kinds 10..13 (rows x per_row numbers) or the texts of kinds 14 and 15. */
QE_API int qe_set_tab_ext(int tree, int object, int kind, const void* values, int rows, int per_row);
QE_API int qe_set_tab_elementW(int tree, int object, int a, int b, const qe_wchar* text1, int c, int d, int e,
                               int f, const qe_wchar* text2, const qe_wchar* text3);
QE_API int qe_set_tab_elementA(int tree, int object, int a, int b, const char* text1, int c, int d, int e, int f,
                               const char* text2, const char* text3);
/* Mark bytes, 1,024 at a time; the answer of the last chunk. */
QE_API int qe_set_lmarks(int tree, int object, const uint8_t* marks, int length);
QE_API int qe_get_lmarks(int tree, int object, uint8_t* buffer, int length);
QE_API int qe_set_mark(int tree, int object, int a, int b);
QE_API int qe_get_ltext_info(int tree, int object, int32_t* o1, int32_t* o2, int32_t* o3, int32_t* o4, int32_t* o5,
                             int32_t* o6, int32_t* o7, int32_t* o8, int32_t* o9, int32_t* o10, int32_t* o11);
/* The text of a list (kind 0 all lines, 1 the selection, 2 the marked lines);
   its length in units. */
QE_API int qe_get_ltextW(int tree, int object, int kind, qe_wchar* buffer, uint8_t* marks, int mark_length,
                         int32_t* o1, int32_t* o2);
QE_API int qe_get_ltextA(int tree, int object, int kind, char* buffer, uint8_t* marks, int mark_length,
                         int32_t* o1, int32_t* o2);
QE_API int qe_change_ltextW(int tree, int object, int kind, int a, int b, const qe_wchar* text);
QE_API int qe_change_ltextA(int tree, int object, int kind, int a, int b, const char* text);
QE_API int qe_set_line_distance(int tree, int object, int a, int b);
/* A list of lines with a value each and images (`images` of `image_count`). */
QE_API int qe_set_image_listW(int tree, int object, const int32_t* values, const qe_wchar* const* list, int count,
                              const void* const* images, int image_count, const qe_wchar* text, int d, int e, int f);
QE_API int qe_set_image_listA(int tree, int object, const int32_t* values, const char* const* list, int count,
                              const void* const* images, int image_count, const char* text, int d, int e, int f);
QE_API int qe_get_line_distance(int tree, int object, int32_t* a, int32_t* b);

QE_END_DECLS

#endif
