/* Edit fields, valid-character sets, edit and list events, combo boxes, spin
   controls, parameter objects and register cards. */
#ifndef QE_CHOICES_H
#define QE_CHOICES_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

#define QE_COMBO_BOX_INSERT 0x10000
#define QE_COMBO_BOX_APPEND 0x20000
#define QE_COMBO_BOX_SORT 0x40000 /* not acted on by the library */
#define QE_COMBO_BOX_DELETE 0x80000

QE_BEGIN_DECLS

/* The value, template and class string of an edit field; -1 without a request
   for a NULL text or texts that do not fit. */
QE_API int qe_set_etextW(int tree, int object, const qe_wchar* value, const qe_wchar* templ, const qe_wchar* classes);
QE_API int qe_set_etextA(int tree, int object, const char* value, const char* templ, const char* classes);
QE_API int qe_get_etextW(int tree, int object, qe_wchar* value, qe_wchar* templ, qe_wchar* classes);
QE_API int qe_get_etextA(int tree, int object, char* value, char* templ, char* classes);
/* The 256 entries of a class's valid-character set (NULL removes it). */
QE_API int qe_set_etext_validW(int cls, const qe_wchar* chars);
QE_API int qe_set_etext_validA(int cls, const char* chars);
QE_API int qe_get_etext_validW(int cls, qe_wchar* buffer);
QE_API int qe_get_etext_validA(int cls, char* buffer);

/* Key, cursor position and flag of the current edit event; bit 15 of its position word. */
QE_API int qe_get_etext_event(int32_t* key, int32_t* pos, int32_t* flag);
/* The current event's key, taken once. */
QE_API int qe_getc(void);
QE_API int qe_unget_key(int tree, int object, ...);
QE_API int qe_get_list_event(int ignored1, int ignored2, int32_t* source_pos, int32_t* selected_pos, int32_t* dest_id,
                             int32_t* dest_rsc, int32_t* dest_tree, int32_t* dest_name, int32_t* dest_pos);

/* Entries and edit texts of a combo box; the caller frees what it gets. */
QE_API int qe_get_combo_boxW(int tree, int object, qe_wchar*** list, int* count, qe_wchar** value, qe_wchar** templ,
                             qe_wchar** classes);
QE_API int qe_get_combo_boxA(int tree, int object, char*** list, int* count, char** value, char** templ,
                             char** classes);
QE_API int qe_set_combo_boxW(int tree, int object, const qe_wchar* const* list, int count, const qe_wchar* value,
                             const qe_wchar* templ, const qe_wchar* classes);
QE_API int qe_set_combo_boxA(int tree, int object, const char* const* list, int count, const char* value,
                             const char* templ, const char* classes);
/* Inserts, appends or deletes an entry; the index it went to, or -1. */
QE_API int qe_combo_box_ctrlW(int tree, int object, const qe_wchar* text, int flags, int index, ...);
QE_API int qe_combo_box_ctrlA(int tree, int object, const char* text, int flags, int index, ...);

/* A spin control's maximum and value (its count and position when read) and text. */
QE_API int qe_set_spin_controlW(int tree, int object, int maximum, int value, const qe_wchar* text);
QE_API int qe_set_spin_controlA(int tree, int object, int maximum, int value, const char* text);
QE_API int qe_get_spin_controlW(int tree, int object, int32_t* count, int32_t* position, qe_wchar* buffer);
QE_API int qe_get_spin_controlA(int tree, int object, int32_t* count, int32_t* position, char* buffer);

/* Lines and values of a parameter object. `current` is the entry the object
   shows afterwards. */
QE_API int qe_set_para_objW(int tree, int object, const qe_wchar* const* list, const int32_t* values, int count,
                            int current);
QE_API int qe_set_para_objA(int tree, int object, const char* const* list, const int32_t* values, int count,
                            int current);
QE_API int qe_get_para_objW(int tree, int object, qe_wchar*** list, int32_t** values, int* count, int* pos);
QE_API int qe_get_para_objA(int tree, int object, char*** list, int32_t** values, int* count, int* pos);
/* Pages of a register card: texts, 12-bit values, 4-bit kinds and a character each. */
QE_API int qe_set_registerW(int tree, int object, const qe_wchar* const* texts, int32_t* values, const int32_t* kinds,
                            const qe_wchar* chars, int count, int current);
QE_API int qe_set_registerA(int tree, int object, const char* const* texts, int32_t* values, const int32_t* kinds,
                            const char* chars, int count, int current);
QE_API int qe_get_registerW(int tree, int object, qe_wchar*** texts, int32_t** values, int32_t** kinds,
                            qe_wchar** chars, int* count, int* pos);
QE_API int qe_get_registerA(int tree, int object, char*** texts, int32_t** values, int32_t** kinds, char** chars,
                            int* count, int* pos);

QE_END_DECLS

#endif
