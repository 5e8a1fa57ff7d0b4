/* Text calls: object, help and clipboard texts, text widths, object texts as
   text lists, inline control sequences, and the names of objects and pools. */
#ifndef QE_TEXTS_H
#define QE_TEXTS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

/* Inline control markers. */
#define QE_TXT_CTRLW 0xFFFF
#define QE_TXT_CTRLA 5
#define QE_ICON_CTRLW 4
#define QE_ICON_CTRLA 4

/* qe_clip_read modes. */
#define QE_CLIP_TEXTA 0
#define QE_CLIP_TEXTW 1

QE_BEGIN_DECLS

/* 1 when formatting is on and the text is a pointer without inline controls. */
QE_API int qe_text_formatingA(const char* text);
QE_API int qe_text_formatingW(const qe_wchar* text);

/* Object texts: a printf-style format while formatting is on. Queued. */
QE_API int qe_set_textW(int tree, int object, const qe_wchar* format, int line, ...);
QE_API int qe_set_textA(int tree, int object, const char* format, int line, ...);
/* As qe_set_text*, sent at once. */
QE_API int qe_change_textW(int tree, int object, const qe_wchar* format, ...);
QE_API int qe_change_textA(int tree, int object, const char* format, ...);
/* The object's text taken from another object or pool entry. Queued. */
QE_API int qe_set_text_from(int tree, int object, int a, int b, int c);
QE_API int qe_set_data_reference(int tree, int object, int a, int b, int c);
QE_API int qe_set_obj_helpW(int tree, int object, const qe_wchar* format, ...);
QE_API int qe_set_obj_helpA(int tree, int object, const char* format, ...);

/* Window, list and graphic-box captions: a printf-style format while
   formatting is on. The reading forms copy the caption only on answer 1
   (the buffer is emptied first). */
QE_API int qe_set_captionW(int tree, int object, const qe_wchar* format, ...);
QE_API int qe_set_captionA(int tree, int object, const char* format, ...);
QE_API int qe_get_captionW(int tree, int object, qe_wchar* buffer);
QE_API int qe_get_captionA(int tree, int object, char* buffer);

/* The text of an object (line: a list's line, -1 the current one); the
   buffer is emptied first. The answer, -1 on failure. */
QE_API int qe_get_textW(int tree, int object, qe_wchar* buffer, int line);
QE_API int qe_get_textA(int tree, int object, char* buffer, int line);
/* The help text: 1, or 0 without help (the buffer then holds an empty text). */
QE_API int qe_get_obj_helpW(int tree, int object, qe_wchar* buffer);
QE_API int qe_get_obj_helpA(int tree, int object, char* buffer);
/* Pixel width of a text; size 255 (any byte with bit 7) is the current size. */
QE_API int qe_get_text_widthW(int size, int font, const qe_wchar* text, int reserved);
QE_API int qe_get_text_widthA(int size, int font, const char* text, int reserved);

/* Characters of a text (CR LF counted once), its lines and, when `starts` is
   given, the start of each line. */
QE_API int _qe_sizeof_text(const qe_wchar* text, int* lines, const qe_wchar** starts);
/* The clipboard's text (mode QE_CLIP_TEXTA or QE_CLIP_TEXTW) in a block the
   caller frees; its length, 0 and NULL when empty. */
QE_API int qe_clip_read(int mode, void** text);
/* The lines of an object (or names, trees -1000/-1001) as a text list; count
   gets the number of lines. width 2: 16-bit texts, else 8-bit. */
QE_API void** __qe_get_textlist(int tree, int object, int* count, int width);
QE_API qe_wchar** qe_get_textlistW(int tree, int object, int* count);
QE_API char** qe_get_textlistA(int tree, int object, int* count);
/* Frees each non-null text and the list; 0. */
QE_API int qe_free_list(void* list, int count);
/* 8-bit lines (count -1: one text) as new 16-bit copies in `single` or `array`. */
QE_API void* convert_list_from_ansi(const void* list, int count, qe_wchar** single, qe_wchar*** array);

/* Inline control sequences written into a buffer; their length (0 refused). */
QE_API int qe_make_text_ctrlW(qe_wchar* buffer, int p1, int p2, int p3, int p4);
QE_API int qe_make_text_ctrlA(char* buffer, int p1, int p2, int p3, int p4);
QE_API int qe_make_text_iconW(qe_wchar* buffer, int size, int color, int icon);
QE_API int qe_make_text_iconA(char* buffer, int size, int color, int icon);

/* Names: of an object (1) or pool entry (0), -1 unknown. */
QE_API int qe_get_name(int tree, int object, char* buffer);
/* 1 when `name` is used elsewhere than at (kind, excluded) in the current
   resource: kind 0 trees, 1 objects, 2 pool entries, -1 all; 0 when free. */
QE_API int qe_check_unique_name(int kind, int excluded, const char* name, int resource);
/* Object and tree names of the current resource as 8-bit text lists. */
QE_API int qe_get_obj_defs(int32_t* count1, int32_t* count2, char*** names);
QE_API int qe_get_tree_defs(int32_t* count1, int32_t* count2, char*** names);

QE_END_DECLS

#endif
