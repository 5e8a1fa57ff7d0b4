/* Desktop shell objects: ".qelnk" links that name a program, its options,
   working directory, environment, icon and display names. */
#ifndef QE_SHELL_OBJECTS_H
#define QE_SHELL_OBJECTS_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"

#define QE_SHELL_TERMINAL_REQUIRED 0x1 /* run inside the terminal program */
#define QE_SHELL_IS_DIRECTORY 0x2
#define QE_SHELL_VERSION 6100
#define QE_SHELL_LIST_ROOM 100 /* entries of the NAMEnn and HELPnn lists */

/* The object in memory. The file keeps 32-bit words; here the texts and lists
   are native pointers, so the record grows on 64-bit. Texts are 16-bit. */
typedef struct shell_object {
  int32_t version;
  int32_t flags;
  int32_t value2, value3; /* kept as read */
  int32_t icon_size;
  uint8_t* icon; /* at least 766 bytes */
  qe_wchar* name;
  qe_wchar* help;
  qe_wchar** names; /* NAMEnn, room for 100 */
  qe_wchar** helps; /* HELPnn, room for 100 */
  int32_t name_count;
  qe_wchar* task_name;
  qe_wchar* icon_name;
  qe_wchar* options;
  qe_wchar* working_dir;
  qe_wchar** environ_list; /* "NAME=value" */
  int32_t environ_count;
} shell_object;

/* The same record with 8-bit texts: what the A functions take and
   qe_shell_obj_getA gives. */
typedef struct shell_object_desc {
  int32_t version;
  int32_t flags;
  int32_t value2, value3;
  int32_t icon_size;
  uint8_t* icon;
  char* name;
  char* help;
  char** names;
  char** helps;
  int32_t name_count;
  char* task_name;
  char* icon_name;
  char* options;
  char* working_dir;
  char** environ_list;
  int32_t environ_count;
} shell_object_desc;

QE_BEGIN_DECLS

/* A new object (freed with qe_shell_obj_free), or NULL for an unreadable,
   short or malformed file. */
QE_API shell_object* qe_shell_obj_getW(const qe_wchar* path);
QE_API shell_object_desc* qe_shell_obj_getA(const char* path);
/* Writes the file (version set to 6100): the bytes written, or -1 when it
   cannot be created or written.
   From any task but "ZuDiveriz" the first live "ZuDiveriz" is told the path. */
QE_API int qe_shell_obj_setW(const qe_wchar* path, shell_object* object);
QE_API int qe_shell_obj_setA(const char* path, const shell_object_desc* record);
/* Frees an object of either form; NULL does nothing. */
QE_API void qe_shell_obj_free(void* object);
/* Runs the object's program with `argument` appended: the start's result, or -1. */
QE_API int qe_shell_execW(const shell_object* object, const qe_wchar* argument, int mode);
QE_API int qe_shell_execA(const shell_object_desc* record, const char* argument, int mode);
/* "file.qelnk rest": runs the object with the rest as its argument; -1 when
   the first word names no readable ".qelnk" file. */
QE_API int qe_shell_obj_execA(const char* command, int mode);
QE_API int qe_shell_obj_execW(const qe_wchar* command, int mode);

QE_END_DECLS

#ifdef __cplusplus
#include <cstddef>
#include <vector>

namespace qe {
// A 16-bit copy of a caller's 8-bit record; NULL when it cannot be made.
QE_API shell_object* shell_obj_from_desc(const shell_object_desc* record);
// The file's bytes parsed; NULL when malformed. Reads nothing outside `size`.
QE_API shell_object* parse_shell_object(const uint8_t* data, size_t size);
// The file's bytes for `object`.
QE_API std::vector<uint8_t> encode_shell_object(const shell_object& object);
}  // namespace qe
#endif

#endif
