/* Files, paths and directories: every program does its file work through
 * these functions. Open files are addressed by file ids: 16..255 for local
 * files, -1 for none. Each call leaves an entry and an exit line in the API
 * protocol.
 *
 * Paths are Linux paths. A '\' in a path is taken as '/'. 16-bit paths are
 * stored on disk as UTF-8; the 8-bit forms (ending in A) convert with the
 * file-name conversion of the text layer, and refuse a name that does not
 * survive the conversion unchanged. Remote paths (host>path) are not
 * reachable yet: they fail with -1.
 *
 * Failures return -1 (qe_write: 0, qe_getcwd: NULL) and set the library's
 * last error to a Windows-style error number (QE_ERR_...). */
#ifndef QE_FILES_H
#define QE_FILES_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Mode bits of files. On open, any bit of the groups 0x444, 0x222, 0x111
 * counts as read, write, execute. */
#define QE_FILE_READ 0x400
#define QE_FILE_WRITE 0x200
#define QE_FILE_EXECUTE 0x100
#define QE_FILE_DIRECTORY 0x40000
#define QE_FILE_HAS_SUBDIRS 0x1000000 /* file lists only */

/* qe_accessW: only a remote path may pass. */
#define QE_ACCESS_REMOTE_ONLY 0x200000
/* qe_copy_fileW: an existing destination is replaced. */
#define QE_COPY_OVERWRITE 0x1000000

/* Local file ids. */
#define QE_FIRST_FILE_ID 16
#define QE_LAST_FILE_ID 255

/* Error numbers of the last error word. */
#define QE_ERR_FILE_NOT_FOUND 2
#define QE_ERR_PATH_NOT_FOUND 3
#define QE_ERR_TOO_MANY_OPEN_FILES 4
#define QE_ERR_ACCESS_DENIED 5
#define QE_ERR_INVALID_HANDLE 6
#define QE_ERR_NOT_ENOUGH_MEMORY 8
#define QE_ERR_NOT_SAME_DEVICE 17
#define QE_ERR_NO_MORE_FILES 18
#define QE_ERR_WRITE_PROTECT 19
#define QE_ERR_SEEK 25
#define QE_ERR_GEN_FAILURE 31
#define QE_ERR_SHARING_VIOLATION 32
#define QE_ERR_NOT_SUPPORTED 50
#define QE_ERR_FILE_EXISTS 80
#define QE_ERR_INVALID_PARAMETER 87
#define QE_ERR_DISK_FULL 112
#define QE_ERR_INSUFFICIENT_BUFFER 122
#define QE_ERR_INVALID_NAME 123
#define QE_ERR_NEGATIVE_SEEK 131
#define QE_ERR_DIR_NOT_EMPTY 145
#define QE_ERR_BUSY 170
#define QE_ERR_ALREADY_EXISTS 183
#define QE_ERR_FILENAME_TOO_LONG 206
#define QE_ERR_FILE_TOO_LARGE 223
#define QE_ERR_INVALID_ADDRESS 487
#define QE_ERR_CANT_RESOLVE_FILENAME 1921

/* ---- Open-file table ---- */

/* Registers an open file. With id -1 (local) `handle` is its file descriptor:
 * a negative one gives -1, else the lowest free id 16..255 is taken (-1 when
 * none is free). Another id (remote) is registered as given, without handle.
 * Returns the id. */
QE_API int _qe_path_add(const qe_wchar* path, int id, int handle);
/* Marks the entry of id (or, for id -1, of handle) closed and frees its
 * number; 0, or -1 when there is no such entry. */
QE_API int _qe_path_free(int id, int handle);

/* ---- Files ---- */

QE_API int qe_openW(const qe_wchar* path, int mode);
QE_API int qe_openA(const char* path, int mode);
/* Creates or truncates; without a write bit in mode the new file is read-only. */
QE_API int qe_creatW(const qe_wchar* path, int mode);
QE_API int qe_creatA(const char* path, int mode);
/* Bytes transferred; a bad id gives -1 (read) and 0 (write). */
QE_API int qe_read(int id, void* buffer, int length);
QE_API int qe_write(int id, const void* buffer, int length);
/* whence 0 start, 1 current, 2 end: at the end a positive offset counts
 * backwards (5 = five bytes before the end). New position, or -1. */
QE_API long qe_lseek(int id, long offset, int whence);
/* The id, or -1. A time set on the id with qe_setfstatW is applied now. */
QE_API int qe_close(int id);
QE_API long qe_get_size(int id);

/* Status; every output may be NULL. size is clamped to 0x7fffffff; the time is
 * the modification time in local time. 0 or -1. */
QE_API int qe_getfstat(int id, int32_t* size, int* mode, int* owner, int* group, int* year, int* month,
                       int* day, int* hour, int* minute, int* is_directory);
QE_API int qe_getstatW(const qe_wchar* path, int32_t* size, int* mode, int* owner, int* group, int* year,
                       int* month, int* day, int* hour, int* minute, int* is_directory);
QE_API int qe_getstatA(const char* path, int32_t* size, int* mode, int* owner, int* group, int* year,
                       int* month, int* day, int* hour, int* minute, int* is_directory);
/* Mode bits (-1: unchanged) by id, or by path with id -1. A time (year -1:
 * unchanged; years above 1900 and two-digit years both work) is only taken
 * with an open id and applied when it is closed. owner and group are not used.
 * 0 or -1; a NULL path gives -1. */
QE_API int qe_setfstatW(int id, const qe_wchar* path, int mode, int owner, int group, int year, int month,
                        int day, int hour, int minute);
QE_API int qe_setfstatA(int id, const char* path, int mode, int owner, int group, int year, int month, int day,
                        int hour, int minute);

/* 0 when the access asked for (QE_FILE_READ, _WRITE, _EXECUTE, _DIRECTORY, 0
 * for existence) is possible, else -1. Execute asks for an executable
 * regular file. */
QE_API int qe_accessW(const qe_wchar* path, int mode);
QE_API int qe_accessA(const char* path, int mode);

/* ---- Names and directories: 0 or -1 ---- */

/* Does not replace an existing file. */
QE_API int qe_renameW(const qe_wchar* old_path, const qe_wchar* new_path);
QE_API int qe_renameA(const char* old_path, const char* new_path);
/* Files only. */
QE_API int qe_unlinkW(const qe_wchar* path);
QE_API int qe_unlinkA(const char* path);
/* An existing directory gives 0. */
QE_API int qe_mkdirW(const qe_wchar* path);
QE_API int qe_mkdirA(const char* path);
QE_API int qe_rmdirW(const qe_wchar* path);
QE_API int qe_rmdirA(const char* path);
QE_API int qe_chdirW(const qe_wchar* path);
QE_API int qe_chdirA(const char* path);
/* The current directory in buffer (size in characters, terminator included),
 * or NULL. A NULL buffer gets a block of the checked heap (free with qe_free). */
QE_API qe_wchar* qe_getcwdW(qe_wchar* buffer, int size);
QE_API char* qe_getcwdA(char* buffer, int size);

/* Copies a file with its mode and modification time: the bytes copied, or -1.
 * Without QE_COPY_OVERWRITE an existing destination gives -1. A copy that
 * fails part-way gives -1 and removes the partial destination file. */
QE_API long qe_copy_fileW(const qe_wchar* source, const qe_wchar* destination, int flags);
QE_API long qe_copy_fileA(const char* source, const char* destination, int flags);

/* ---- Attributes and the rest ---- */

/* st_mode (directory, owner read, write and execute bits) -> mode bits. */
QE_API int qe_mkvirtual_attr(int st_mode);
/* Mode bits -> st_mode bits of the owner (and S_IFDIR). */
QE_API int qe_mksystem_attr(int mode);
/* Does nothing; 0. */
QE_API int qe_check_filesystem(void);
/* 1. */
QE_API int support_unicode(void);

QE_END_DECLS

#endif
