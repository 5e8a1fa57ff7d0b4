/* Remote devices through the display link: host>path names, the link task
   that reaches a station, and the file requests it carries. */
#ifndef QE_REMOTE_H
#define QE_REMOTE_H

#include <stdint.h>

#include "qe_export.h"
#include "qe_types.h"
#include "library/files/dirs.h"
#include "library/transport/api_area.h"

/* The own display's connection id; a link's is its task index << 24. */
#define QE_REMOTE_OWN_DISPLAY 0x7f000000
/* What a request to a dead or not yet usable link gives. */
#define QE_REMOTE_LINK_LOST ((int32_t)0xff439eb2)
/* The last error of a lost link (connection aborted). */
#define QE_REMOTE_ERR_ABORTED 10053

typedef struct Qe_remote_info {
  char display[64];
  char hostname[64];
  unsigned char inetaddr[4];
  char interface_name[64];
  int32_t baudrate;
  uint32_t flags; /* 0x1 serial, 0x2 network, 0x10 local display, 0x200 own copy */
  int32_t os;
  int32_t cpu;
} Qe_remote_info;

#define QE_REMOTE_SERIAL 0x1
#define QE_REMOTE_NETWORK 0x2
#define QE_REMOTE_LOCAL 0x10
#define QE_REMOTE_OWN_COPY 0x200

QE_BEGIN_DECLS

/* Characters up to and including the '>' of "host>/dir" or "host>c:/dir"
   (the '>' before the first blank or tab), else 0. Every '\' of the path
   becomes '/'. */
QE_API int qe_is_remote_nameW(qe_wchar* path);
QE_API int qe_is_remote_nameA(char* path);

/* The connection id of a display, host name or dotted address:
   QE_REMOTE_OWN_DISPLAY, index << 24, 0 while the link is set up, or -1. */
QE_API int qe_get_remote_idA(const char* name);
QE_API int qe_get_remote_idW(const qe_wchar* name);
/* The connection bits of a file id, whose top byte is cleared; -1 for a
   local id, for -1, or in the server. */
QE_API int qe_get_remote_id_from_path(int* id);
/* The task entry of a process, or NULL. */
QE_API task_entry* qe_get_task_desc(int32_t pid);

/* Starts or joins the link to `name`; mi, md and mh (may be NULL) are the
   modem texts. The connection id, or -1. */
QE_API int qe_remote_connectA(const char* name, int baud, const char* mi, const char* md, const char* mh);
QE_API int qe_remote_shutdown(int id);

/* -2 for a local path, a connection id for a remote one, -1 on failure. */
QE_API int qe_open_connectionW(const qe_wchar* path);
QE_API int qe_open_connectionA(const char* path, int flags);
/* Releases one reference; 0. */
QE_API int qe_close_connection(int id, int flags);

/* Fills `record`; its baud rate, or -1. */
QE_API int qe_remote_info(int id, void* record);
QE_API int qe_get_remote_info(int id, Qe_remote_info* record);
/* 1,000,000 for a network link, else its baud rate; -1 without information. */
QE_API int qe_remote_speed(int id);

/* Reads "/VarnokMan.cfg" of the user directory again; the device count. */
QE_API int qe_read_device_list(void);

QE_API int qe_remote_openW(const qe_wchar* path, int mode, int id);
QE_API int qe_remote_creatW(const qe_wchar* path, int mode, int flag, int id);
QE_API int qe_remote_read(int handle, void* buffer, int length, int id);
QE_API int qe_remote_write(int handle, const void* buffer, int length, int id);
QE_API int qe_remote_lseek(int handle, int offset, int whence, int id);
QE_API int qe_remote_close(int handle, int id);
QE_API int qe_remote_getfstatW(int handle, const qe_wchar* path, int32_t* size, int32_t* mode, int32_t* owner,
                               int32_t* group, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                               int32_t* minute, int id);
QE_API int qe_remote_setfstatW(int handle, const qe_wchar* path, int mode, int owner, int group, int year,
                               int month, int day, int hour, int minute, int id);
QE_API int qe_remote_accessW(const qe_wchar* path, int mode, int id);
QE_API int qe_remote_renameW(const qe_wchar* old_path, const qe_wchar* new_path, int id);
QE_API int qe_remote_unlinkW(const qe_wchar* path, int id);
QE_API int qe_remote_mkdirW(const qe_wchar* path, int id);
QE_API int qe_remote_rmdirW(const qe_wchar* path, int id);
QE_API int qe_remote_copy_fileW(const qe_wchar* source, const qe_wchar* destination, int flags, int id);
QE_API int qe_remote_device_infoW(const qe_wchar* path, qe_wchar* volume, int32_t* capacity, int32_t* free_space,
                                  int id);
QE_API int qe_remote_get_filelistW(const qe_wchar* path, const qe_wchar* const* patterns, int count, int date,
                                   int time, file_list_entry** directories, file_list_entry** files,
                                   int* directory_count, int* file_count, int subdir_check, int id);
/* The station's device table (free it with qe_free), NULL on failure. */
QE_API qe_device_entry* qe_remote_get_device_tableW(int n, int* count, int id);
/* A whole file of the station in one request: its bytes into `buffer` (room
   for `buffer_size` bytes; the wire never carries that size, so a longer
   file gives -1 with error 122 and nothing written, *size telling how much
   room it needs) and its status through the pointers that are not null.
   The bytes read, or -1. */
QE_API int qe_remote_read_fileW(const qe_wchar* path, void* buffer, int32_t buffer_size, int32_t* size,
                                int32_t* mode, int32_t* owner, int32_t* group, int32_t* year, int32_t* month,
                                int32_t* day, int32_t* hour, int32_t* minute, int id);
/* Creates the station's file with `length` bytes (at most one bulk module's
   worth, else -1 with error 223) and the given status. The station's result. */
QE_API int qe_remote_creat_and_write_fileW(const qe_wchar* path, const void* data, int32_t length, int mode,
                                           int owner, int group, int year, int month, int day, int hour,
                                           int minute, int id);
QE_API int qe_remote_execW(const qe_wchar* command, const qe_wchar* second, int flags, int id);
QE_API int qe_remote_execA(const char* command, const char* second, int flags, int id);
QE_API int qe_remote_identA(const char* name, const char* text, int value, int id);
/* The station's text of error `code`, kept until the next call; NULL when none. */
QE_API const qe_wchar* qe_remote_get_last_error(int code, int id);

QE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(Qe_remote_info) == 212, "the remote-information record is 212 bytes");
static_assert(__builtin_offsetof(Qe_remote_info, hostname) == 64);
static_assert(__builtin_offsetof(Qe_remote_info, inetaddr) == 128);
static_assert(__builtin_offsetof(Qe_remote_info, interface_name) == 132);
static_assert(__builtin_offsetof(Qe_remote_info, baudrate) == 196);
static_assert(__builtin_offsetof(Qe_remote_info, cpu) == 208);

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qe::remote {

// Fields of a link task's entry.
inline constexpr size_t kEntryOwnCopy = 120;   // int16
inline constexpr size_t kEntryOs = 124;        // int16
inline constexpr size_t kEntryCpu = 126;       // int16
inline constexpr size_t kEntryState = 128;     // 16-bit text, 64 units
inline constexpr size_t kEntryHost = 256;      // 8-bit, 60 bytes
inline constexpr size_t kEntryHostSize = 60;
inline constexpr size_t kEntryBaud = 280;      // decimal text
inline constexpr size_t kEntryAddress = 316;   // 4 bytes

std::string entry_state(const task_entry& e);
std::string entry_host(const task_entry& e);
long entry_baud(const task_entry& e);
bool entry_named(const task_entry& e, const char* name, bool prefix);

// Fills the record from the server's entry and, for a link, its entry
// (null for the own display). `redirected` is the task's redirection value.
int fill_remote_info(const task_entry& server, const task_entry* link, int redirected, const char* display,
                     Qe_remote_info* record);

// A device of "/VarnokMan.cfg".
struct Device {
  std::u16string name;
  int os = 4;
  int link = 0;
  std::string modem;
};
QE_API std::vector<Device> parse_device_list(std::span<const uint8_t> file);

// One line of a listing: name, second text, kind, mode, size, date, time.
struct ListLine {
  std::u16string name, second;
  int32_t kind = 0, mode = 0, size = 0, date = 0, time = 0;
};
// Lines with fewer than six commas are skipped.
QE_API std::vector<ListLine> parse_listing(std::u16string_view text);

// A station's 16,384-byte device table as a block of the checked heap; NULL
// for any other size.
QE_API qe_device_entry* parse_device_table(std::span<const uint8_t> table, int* count);

// The baud of a link type or rate (-1 a network link); -2 for a wrong one.
int connect_baud(int baud);
// The command line that starts the link; empty when a text cannot stay one
// argument (a host that is no host name or dotted address, a quote in a
// modem text).
std::string link_command(const std::string& name, int baud, const char* mi, const char* md,
                                      const char* mh, long pid);

// The error number of a failed request by its reply's slot 0.
int32_t error_of_reply(int32_t slot0);

}  // namespace qe::remote
#endif

#endif
