/* Client resource-file requests: loading, creating, saving, renaming, sharing
 * and freeing resources on the server, the per-process cache of the current
 * resource, and the installation directory.
 *
 * Where a function takes a name or an id, a value the pointer check
 * (_qe_addr_check) accepts is a text, anything else a resource id. The server
 * always receives 8-bit text; relative paths are made absolute first. */
#ifndef QE_RESOURCES_H
#define QE_RESOURCES_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Load kinds of qe_rs_load_ext's flags (the server's load kinds). */
#define QE_RS_LOAD_PLAIN 0
#define QE_RS_LOAD_EDITOR 1
#define QE_RS_LOAD_DIALOG 2
#define QE_RS_LOAD_QUIET 3
#define QE_RS_LOAD_MEMORY 16

/* Loads a resource (.rsc with its text files); its id, current afterwards, or -1. */
QE_API int qe_rs_loadA(const char* path);
QE_API int qe_rs_loadW(const qe_wchar* path);
/* Loads shared, or adds this task to the users of an already loaded resource. */
QE_API int qe_rs_load_sharedA(const char* path);
QE_API int qe_rs_load_sharedW(const qe_wchar* path);
/* Shares a resource that is already loaded; -1 without loading when none is. */
QE_API int qe_rs_shareA(const char* path);
QE_API int qe_rs_shareW(const qe_wchar* path);
/* The general load: `mode` 0 private, 1 shared, 2 share only; `flags` the load
 * kind. With QE_RS_LOAD_MEMORY the three files come from memory: sizes, the
 * sizes sent (0 < sent < size: gzip or LZW packed data of `sent` bytes), and
 * the data (generated resource libraries compile them in). */
QE_API int qe_rs_load_ext(const char* name, int mode, int flags, int32_t sizeof_rsc, int32_t sizeof_txt,
                          int32_t sizeof_hin, int32_t sent_rsc, int32_t sent_txt, int32_t sent_hin,
                          const void* rsc, const void* txt, const void* hin);
/* Creates an empty resource; its id or -1. */
QE_API int qe_rs_creatA(const char* name);
QE_API int qe_rs_creatW(const qe_wchar* name);
QE_API int qe_rs_creat_sharedA(const char* name);
QE_API int qe_rs_creat_sharedW(const qe_wchar* name);
/* Saves the current resource as the four files at `path` (or, given an id,
 * under its own name); 0 or -1. */
QE_API int qe_rs_saveA(const char* path_or_id);
QE_API int qe_rs_saveW(const qe_wchar* path_or_id);
/* Gives a resource (by name or id) a new name; 1 or -1. */
QE_API int qe_rs_renameA(const char* name_or_id, const char* new_name);
QE_API int qe_rs_renameW(const qe_wchar* name_or_id, const qe_wchar* new_name);
/* Releases this task's share of resource `id`: 1 freed, 0 still shared, -1. */
QE_API int qe_rs_free(int id);
/* Makes a resource (by name or id) current; the current resource. */
QE_API int qe__rs_change(intptr_t name_or_id);
/* The current resource (asked of the server when not known); -1 none. */
QE_API int qe_rs_name(void);
/* A new resource of the same name holding a copy of tree `tree`; its id or -1. */
QE_API int qe_rs_creat_copy(int id, int tree);
/* Sets the cached current resource; returns it. */
QE_API int _qe_set_rs_st_ptr(int id);

/* The installation directory into buffer (room for 2,000 bytes): 0, or -1
 * with an empty buffer when it cannot be found. */
QE_API int qe_get_rscpath(char* buffer);
QE_API int qe_get_sarvint9_pathA(char* buffer);
QE_API int qe_get_sarvint9_pathW(qe_wchar* buffer);

QE_END_DECLS

#ifdef __cplusplus
#include <string>

namespace qe {
// The installation directory: SARVINT9 when it names a directory, else the
// directory above a BIN32 that holds the running program or an executable
// "Sarvint9" on PATH, else the PATH element cut right after the first of
// "SARVINT9", "sarvint9", "Sarvint9". Empty when none is found.
[[nodiscard]] QE_API std::string find_install_dir();
// "%s/%s" with the current directory for a relative path; a path beginning
// with '/' or '\' or with ':' as its second character stays. Empty when the
// current directory cannot be read.
[[nodiscard]] std::string absolute_rsc_path(const char* path);
// Forgets the current resource and the loaded count (the connection ends).
void reset_rsc_state();
// Resources this process loaded or created and has not freed.
int own_resource_count();
}  // namespace qe
#endif

#endif
