/* The file selection dialog: the file manager "VarnokMan" in its file-select
   mode, answering through an inter-task message slot. */
#ifndef QE_FILE_SELECTOR_H
#define QE_FILE_SELECTOR_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

/* Flags, passed to the file manager whole. */
#define QE_FSEL_ACCESS 0x1
#define QE_FSEL_CONT_SUBDIR 0x2
#define QE_FSEL_NO_SUBDIR 0x4
#define QE_FSEL_NO_CHDIR 0x8
#define QE_FSEL_NO_EXTINFO 0x10
#define QE_FSEL_REMOTE_DEVICES 0x20
#define QE_FSEL_SHOW_SYMBOLS 0x40
#define QE_FSEL_SHOW_BIG_SYMBOLS 0x40
#define QE_FSEL_SHOW_TEXT 0x80
#define QE_FSEL_SHOW_DETAILS 0x80
#define QE_FSEL_MKDIR 0x100
#define QE_FSEL_NO_ICON_CONTENT 0x200
#define QE_FSEL_MULTI_SELECT 0x400
#define QE_FSEL_CAPTION_OPEN 0x800
#define QE_FSEL_CAPTION_SAVE 0x1000
#define QE_FSEL_SHOW_FILETREE 0x2000
#define QE_FSEL_SHOW_SMALL_SYMBOLS 0x4000
#define QE_FSEL_CAPTION_SELECT_TASK 0x8000
#define QE_FSEL_MULTI_DIR 0x10000

/* Preview callbacks: (path, w3, w0, w1, w2) of the file manager's request. */
typedef int (*qe_fsel_previewA_fn)(const char* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2);
typedef int (*qe_fsel_previewW_fn)(const qe_wchar* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2);

QE_BEGIN_DECLS

/* Runs the selector. filters: count > 1 an array of texts, count 1 or -1 one
   text of filters separated by ';', count 0 none. result holds the initial
   path and receives the chosen one: it must have room for qe_sizeof_data()
   bytes. 1 (chosen), 0x80000000 | filter index (chosen with that filter), 0
   (nothing chosen, result as before) or -1 (NULL result, no message slot).
   Double quotes in the texts put on the command line are left out: they
   cannot be escaped there. */
QE_API int qe_fselW(const qe_wchar* config, const qe_wchar* start, const void* filters, int count, qe_wchar* result,
                    int flags);
/* The same with 8-bit texts; result needs room for 2,000 bytes. */
QE_API int qe_fselA(const char* config, const char* start, const void* filters, int count, char* result, int flags);
/* Caption of the following selections (at most 1,000 units); 1, or 0 when
   format is NULL (caption removed). */
QE_API int qe_fsel_captionW(const qe_wchar* format, ...);
QE_API int qe_fsel_captionA(const char* format, ...);
/* Extra selection entries with a title; count <= 0 keeps only the title. */
QE_API int qe_fsel_ext_selectionW(const qe_wchar* title, const qe_wchar* const* entries, int count, int position);
QE_API int qe_fsel_ext_selectionA(const char* title, const char* const* entries, int count, int position);
/* The preview type and callback; the 8-bit callback wins when both are set. */
QE_API int qe_fsel_previewW(int type, qe_fsel_previewW_fn callback);
/* 0 for a NULL callback, 1 for types 6, 21 and 33, else -1. */
QE_API int qe_fsel_previewA(int type, qe_fsel_previewA_fn callback);
/* Several files: a list (freed with qe_free_list) of n texts, NULL with n = 0
   when nothing was chosen. With `directory` (room for 5,000 characters) it
   receives the directory and the entries are names, else each entry is a
   whole path. */
QE_API char** qe_fsel_multiA(const char* config, const char* start, const void* filters, int count, int flags,
                             char* directory, int* n);
QE_API qe_wchar** qe_fsel_multiW(const qe_wchar* config, const qe_wchar* start, const void* filters, int count,
                                 int flags, qe_wchar* directory, int* n);

QE_END_DECLS

#ifdef __cplusplus
#include <string>
#include <vector>

namespace qe {
// The file manager's whole command line and how many units of it the
// started program sees (the rest reaches it only through the message).
struct FselCommand {
  std::u16string line;
  size_t started = 0;
};
QE_API FselCommand fsel_command(const qe_wchar* config, const qe_wchar* start,
                                const std::vector<std::u16string>& filters, int flags, int32_t task, int32_t slot);
}  // namespace qe
#endif

#endif
