/* Shared-memory modules: named blocks of memory that processes create, open,
   close and delete by name, recorded in the machine's module registry. */
#ifndef QE_MODULES_H
#define QE_MODULES_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

#define QE_MAX_MODULES 128     /* records of the registry */
#define QE_MAX_ATTACHMENTS 127 /* attachments made per module */
#define QE_MODULE_NAME_MAX 99  /* characters of a full module name */

/* Result of _mkdata_module and modlink when the module cannot be made or found. */
#define QE_MODULE_FAILED ((void*)-1)

/* With this bit in the flags of qe_create_shared_memory the name gets no display suffix. */
#define QE_MODULE_PLAIN_NAME 0x1000000
/* With this bit a live module of the name is kept and the call fails, instead
   of the module being deleted and made anew. */
#define QE_MODULE_KEEP_LIVE 0x2000000

/* One record of the registry "QeModuleInfo", 2,324 bytes. The view and handle
   words hold numbers that mean something only inside the process named beside
   them, never addresses. */
typedef struct qe_module_record {
  char name[128];    /* registered (full) name */
  char mapping[128]; /* name of the shared object holding the bytes */
  int32_t creator_view;
  int32_t creator_handle;
  int32_t creator_pid;
  int32_t view[128];   /* attachment j: view, handle, process, references */
  int32_t handle[128];
  int32_t pid[128];
  int32_t refs[128];
  int32_t size;
  int32_t attachments;
} qe_module_record;

/* Process start-up and clean-up; both return 1 (InitAppl 0 when the registry
   cannot be made). */
QE_API int InitAppl(void);
QE_API int DeinitAppl(void);

/* Full name of module `name` on the current display into `out` (100 bytes);
   the display name into `display_out` (64 bytes) when a suffix is used.
   0; -1 with an empty `out` for a null name or a full name over 99 characters. */
QE_API int qe_make_modul_name(const char* name, char* out, char* display_out);

/* Creates a zeroed module of `size` bytes; the creator's view, or QE_MODULE_FAILED. */
QE_API void* _mkdata_module(const char* full_name, long size);
/* Attaches the calling process: the view (and its handle through `handle`);
   QE_MODULE_FAILED when not registered or fully attached, NULL when it cannot be mapped. */
QE_API void* modlink(const char* full_name, int reserved, intptr_t* handle);
/* Drops one reference of an attachment; 0, or -1 when it is not one. */
QE_API int munlink(void* address, intptr_t handle);
/* Deletes a module from the registry; 0, or -1 when it is not registered. */
QE_API int munload(const char* full_name);

/* Creates module `name` afresh and returns the caller's attached view, or NULL.
   Flags -1 or QE_MODULE_PLAIN_NAME: no display suffix. */
QE_API void* qe_create_shared_memory(const char* name, long size, long flags);
QE_API int qe_free_shared_memory(const char* name);
/* The view of module `name` on the current display, or NULL. */
QE_API void* qe_shared_memory_open(const char* name);
/* Drops one reference: 1 while references remain, else the attachments the
   module still has; 0 when not found. NULL: drops every attachment, 0. */
QE_API int qe_shared_memory_close(const char* name);

/* Has the server create module `name` on the current display, so that it
   outlives the calling process, and opens it: the view, or NULL (also for an
   empty name or a size the server does not grant). Flags -1 count as 0. */
QE_API void* qe_shared_memory_create(const char* name, long size, long flags);
/* Drops every reference of the calling process to module `name`, then has
   the server delete it: 0, or -1 (also for an empty name). */
QE_API int qe_shared_memory_delete(const char* name);

/* Removes every attachment of process `pid` (unmapping this process's views
   when `unmap` is 1); returns how many were removed. */
QE_API int qe_dll_clear_process_moduls(int32_t pid, int unmap);
/* The registry's records and, through `count`, how many are in use. */
QE_API qe_module_record* qe_get_modul_dir(int32_t* count);

/* Thread table: tid 0 removes, -1 looks up, any other value records. */
QE_API int32_t qe_dll_thread_id(int32_t pid, int32_t tid);
/* Process numbers; on this platform a process's number is its id. */
QE_API int32_t qe_dll_compress_pid(int32_t pid);
QE_API int32_t qe_dll_find_compressed_pid(int32_t pid);
QE_API int32_t qe_dll_decompress_pid(int32_t number);
QE_API int32_t qe_dll_getpid(void);

/* Wildcard match ('*', '?') of `name` against the first `length` characters
   of `pattern`: 0 on a match, else -1. */
QE_API int qe_dll_cmpnam(const char* name, const char* pattern, int length, int ignore_case);

QE_END_DECLS

#ifdef __cplusplus
#include <optional>

#include "platform/process.h"
namespace qe {
// The process that created the module this process mapped at `address`
// (pid and start time); {0, 0} when the address is no view of this process.
QE_API platform::ProcessIdentity module_creator(const void* address);
// The size registered for a module, read under the registry's lock (other
// processes shift the records while they remove one); 0 when unknown.
// `full_name` is the name qe_make_modul_name gives.
QE_API size_t registered_module_size(const char* full_name);
// The same for a module of the current display.
QE_API size_t display_module_size(const char* name);
// What the registry records of module `full_name`, read under its lock:
// its size, its creator's process number, and whether process `pid` holds an
// attachment of it. Empty when it is not registered.
struct ModuleFacts {
  int32_t size = 0;
  int32_t creator = 0;
  bool attached = false;
};
QE_API std::optional<ModuleFacts> module_facts(const char* full_name, int32_t pid);
// Forgets the modules nobody holds any more and removes what ended processes
// left in the runtime directory (mutex objects, message ports); the number
// of objects removed.
QE_API int collect_dead_objects();
}  // namespace qe
#endif

#endif
