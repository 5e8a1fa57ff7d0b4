/* Message boxes, resource dialogues and the line editor: the server draws the
   boxes, the library formats their texts and waits for the answer in its own
   event loop. */
#ifndef QE_DIALOGS_H
#define QE_DIALOGS_H

#include <stdarg.h>
#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

/* Object types of the standard buttons a box can carry (-1: none). */
#define QE_BOX_CANCEL 9
#define QE_BOX_OK 14
#define QE_BOX_CONTINUE 17
#define QE_BOX_YES 18
#define QE_BOX_NO 19

/* The answers: the button events (also QE_CANCEL_BOX .. QE_NO_BOX). */
#define QE_CANCEL (-2)
#define QE_OK (-3)
#define QE_CONTINUE (-4)
#define QE_YES (-5)
#define QE_NO (-6)
#define QE_KILL_TASK (-28)
#define QE_CHANGE_LANGUAGE (-79)

/* Text modes: the variable arguments of a format are 8-bit (1) or 16-bit (2) texts. */
#define QE_DIALOG_ARGS_8BIT 1
#define QE_DIALOG_ARGS_16BIT 2

QE_BEGIN_DECLS

/* Draws a box; its window id (remembered as the last box), or the failure result. */
QE_API int __qe_draw_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args);
QE_API int qe_draw_dialogboxW(const qe_wchar* format, int symbol, int b1, int b2, int b3, ...);
QE_API int qe_draw_dialogboxA(const char* format, int symbol, int b1, int b2, int b3, ...);
/* Draws a box and waits for its answer: -2..-6; -79 only inside a dialogue
   pass; the failure result when the box could not be drawn. */
QE_API int __qe_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args);
QE_API int qe_dialogboxW(const qe_wchar* format, int symbol, int b1, int b2, int b3, ...);
QE_API int qe_dialogboxA(const char* format, int symbol, int b1, int b2, int b3, ...);
/* Shows dialogue `dialogue` of resource `rsc` (-1 the current one), again in
   the new language after a language change; its answer, -1 without text. */
QE_API int __qe_dialog(int rsc, int dialogue, int mode, va_list args);
QE_API int qe_dialogW(int rsc, int dialogue, ...);
QE_API int qe_dialogA(int rsc, int dialogue, ...);
/* The dialogue's text (the caller frees it with qe_free) with its symbol,
   button types and extra word; NULL when it has none. */
QE_API qe_wchar* qe_get_dialog_info(int rsc, int dialogue, int* symbol, int* b1, int* b2, int* b3, int* extra);
QE_API int qe_set_dialog_text(int rsc, int dialogue, const qe_wchar* text);
/* The 27 layout words (108 bytes) of a box for `text` into `out`. */
QE_API int qe_calculate_dialogbox(const qe_wchar* text, int symbol, int buttons, int32_t* out);
/* Caption, template and character classes of the line editor (up to 255 characters each). */
QE_API int qe_set_line_editorA(const char* caption, const char* templ, const char* classes);
/* Lets the user edit the line in `buffer` (room for 256 characters): QE_OK
   with the edited line in it, or QE_CANCEL. Without a template of the
   caller's every position takes any character. */
QE_API int qe_line_editorA(char* buffer);

QE_END_DECLS

#endif
