/* Directory listings, devices, the user directory, and the small routines the
 * programs use with them: substring search, lower-casing, a Shell sort and
 * byte-order swapping.
 *
 * Devices are the machine's mounted file systems (there are no drive
 * letters): a device's path is its mount point followed by '/'. The 8-bit
 * forms (ending in A) convert paths with the file-name conversion of the text
 * layer and return 8-bit texts. */
#ifndef QE_DIRS_H
#define QE_DIRS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Kinds of file list entries. */
#define QE_LIST_FILE 1
#define QE_LIST_DIRECTORY 2

/* One file or directory of a list. Date word: year * 65536 + month * 256 +
 * day; time word: hour * 256 + minute (local time of the last write). The
 * size is clamped to 0x7fffffff. Texts are blocks of the checked heap. */
typedef struct file_list_entry {
  qe_wchar* name;
  qe_wchar* second; /* NULL for local lists */
  int32_t kind;     /* QE_LIST_FILE or QE_LIST_DIRECTORY */
  int32_t mode;     /* mode bits of the file layer; QE_FILE_HAS_SUBDIRS */
  int32_t size;
  int32_t date;
  int32_t time;
} file_list_entry;

/* The same entry with 8-bit texts (qe_get_file_listA). */
typedef struct file_list_entryA {
  char* name;
  char* second;
  int32_t kind;
  int32_t mode;
  int32_t size;
  int32_t date;
  int32_t time;
} file_list_entryA;

/* Lists a directory (an empty path is "/") in the order the directory gives:
 * every directory but "." and ".." into `directories`, and the files whose
 * lower-cased names match one of the lower-cased `patterns` ('*' and '?';
 * with no pattern no file) into `files`. With date and time both other than
 * -1, only files not earlier than (date, time) are kept, or with date < 0
 * not later than (date & 0x7fffffff, time & 0x7fffffff). With subdir_check
 * >= 0 directories that hold directories get QE_FILE_HAS_SUBDIRS (on network
 * file systems every directory gets it without looking). Any list or count
 * pointer may be NULL (that list is not kept). Names that are not valid UTF-8
 * are left out. 1, or -1 when the directory cannot be read (all outputs
 * cleared). Free the lists with qe_free_file_list. */
QE_API int qe_get_file_listW(const qe_wchar* path, const qe_wchar* const* patterns, int pattern_count, int date,
                             int time, file_list_entry** directories, file_list_entry** files,
                             int* directory_count, int* file_count, int subdir_check);
QE_API int qe_get_file_listA(const char* path, const char* const* patterns, int pattern_count, int date,
                             int time, file_list_entryA** directories, file_list_entryA** files,
                             int* directory_count, int* file_count, int subdir_check);
/* Frees a list of either form and its texts; NULL is accepted. */
QE_API void qe_free_file_list(void* list, int count);

/* The single-entry search of the original platform, over the file lists:
 * FindFirstFileX with the path "dir/" + a pattern starts a search for the
 * entries of "dir" whose names match the pattern case-insensitively
 * ('*', '?'; "*.*" matches every name), directories and files alike; the
 * directories come first, each kind in the order the directory gives, "."
 * and ".." never. Each call fills `data` with the next entry. */
#define QE_FIND_ATTRIBUTE_READONLY 0x1
#define QE_FIND_ATTRIBUTE_DIRECTORY 0x10
#define QE_FIND_ATTRIBUTE_NORMAL 0x80 /* neither of the above */

/* 100-ns ticks since 1601-01-01 UTC, low word first. */
typedef struct qe_find_time {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
} qe_find_time;

/* One entry, laid out as the original platform's 16-bit search record (592
 * bytes). There is no creation time on every file system: it is the last
 * write time. No short names: cAlternateFileName stays empty. */
typedef struct qe_find_data {
  uint32_t dwFileAttributes;
  qe_find_time ftCreationTime;
  qe_find_time ftLastAccessTime;
  qe_find_time ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  uint32_t dwReserved0;
  uint32_t dwReserved1;
  qe_wchar cFileName[260];
  qe_wchar cAlternateFileName[14];
} qe_find_data;

/* FindFirstFileX's failure. */
#define QE_FIND_INVALID ((void*)-1)

/* The search's handle with the first entry in `data`, or QE_FIND_INVALID
 * with the last error QE_ERR_FILE_NOT_FOUND (nothing matches, or the pattern
 * is empty), QE_ERR_PATH_NOT_FOUND (no such directory) or the error of the
 * listing. */
QE_API void* FindFirstFileX(const qe_wchar* path, qe_find_data* data);
/* The next entry: 1, or 0 with the last error QE_ERR_NO_MORE_FILES at the end
 * or QE_ERR_INVALID_HANDLE for a handle that is no open search. */
QE_API int FindNextFileX(void* search, qe_find_data* data);
/* Ends a search: 1, or 0 (QE_ERR_INVALID_HANDLE) for no open search. */
QE_API int FindCloseX(void* search);

/* Results of qe_get_device_infoW: the kind of file system. */
#define QE_FS_NTFS 9216
#define QE_FS_FAT 5120
#define QE_FS_OTHER 1024

/* Device of `path`: the volume label (at most 100 characters, "" when the
 * file system has none) into `volume`, capacity and free space (for this
 * user) in units of 1,000 bytes, clamped to 0x7fffffff. Any output may be
 * NULL. The kind of file system, or -1 (capacity and free space then
 * 1,000,000). The 8-bit form writes at most 100 bytes of label. */
QE_API int qe_get_device_infoW(const qe_wchar* path, qe_wchar* volume, int32_t* capacity_kb, int32_t* free_kb);
QE_API int qe_get_device_infoA(const char* path, char* volume, int32_t* capacity_kb, int32_t* free_kb);

/* Device types of the table (as the drive types of the original system). */
#define QE_DEVICE_UNKNOWN 0
#define QE_DEVICE_REMOVABLE 2
#define QE_DEVICE_FIXED 3
#define QE_DEVICE_REMOTE 4
#define QE_DEVICE_CDROM 5
#define QE_DEVICE_RAMDISK 6

/* At most this many devices, with these longest texts (characters). */
#define QE_DEVICE_MAX 32
#define QE_DEVICE_PATH_MAX 59
#define QE_DEVICE_VOLUME_MAX 63
#define QE_DEVICE_FS_MAX 31

/* One device of the table. The texts lie in the table's own block. */
typedef struct qe_device_entry {
  qe_wchar* path;   /* mount point and '/' */
  qe_wchar* volume; /* label, or "" */
  qe_wchar* fs_name;
  int32_t type; /* QE_DEVICE_... */
  int32_t capacity_kb;
  int32_t free_kb;
  int32_t spare;
} qe_device_entry;

/* The local devices: one block of the checked heap (free it with qe_free)
 * holding the entries, an entry with a NULL path after the last, and their
 * texts. Pseudo file systems and mount points of more than
 * QE_DEVICE_PATH_MAX characters are left out. `count` (may be NULL) gets the
 * number of entries. The first argument is not used. NULL when nothing can
 * be listed. */
QE_API qe_device_entry* qe_get_device_tableW(int unused, int* count);

/* The mount point that holds `path` (followed by '/' unless it is "/"), in
 * one static buffer per form and process; "" for a path that cannot be
 * resolved. */
QE_API const qe_wchar* GetVolumeRootNameW(const qe_wchar* path);
QE_API const char* GetVolumeRootNameA(const char* path);

/* The per-user directory (USER_PATH, else $XDG_CONFIG_HOME/sarvint9 or
 * ~/.config/sarvint9) + "/USER" + "/" and the display name's letters, digits
 * and '_'; created when missing. `buffer` needs room for 1,000 bytes (or 16-bit
 * units). The length, or -1 (buffer emptied) when the directory cannot be
 * made or is longer. */
QE_API int qe_get_sarvint9_user_pathA(char* buffer);
QE_API int qe_get_sarvint9_user_pathW(qe_wchar* buffer);
#define QE_USER_PATH_BUFFER 1000

/* 1-based position of `pattern` in `text` at or after the 1-based `start`;
 * 0 when absent, for start < 1 or beyond the text's end, a NULL text or
 * pattern, or an empty pattern. */
QE_API int qe_findstrA(int start, const char* text, const char* pattern);
QE_API int qe_findstrW(int start, const qe_wchar* text, const qe_wchar* pattern);
/* The C library's lower case for characters below 256; others unchanged. */
QE_API int tolowerW(int c);
/* The smallest power of two above n, at least 2 (at most 0x40000000). */
QE_API int qe_calculate_binary_search_size(int n);
/* Shell sort in place (not stable); returns the exchanges of its last round. */
QE_API int qe_sort(void* base, int count, int size, int (*compare)(const void*, const void*));
/* Reverse the byte order of n 16-bit or 32-bit values in place. */
QE_API void qe_swap_short(void* data, int n);
QE_API void qe_swap_long(void* data, int n);

QE_END_DECLS

#endif
