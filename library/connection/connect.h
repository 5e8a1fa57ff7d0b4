/* Joining a display's server and leaving it, and the connection's settings. */
#ifndef QE_CONNECT_H
#define QE_CONNECT_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Connects the program (argv[0] is its task name); the own task index, or -1
   when the connection failed. Ends the program on the fatal failures. */
QE_API int qe_init_appl(int argc, char** argv);
/* Ends the connection; 0. qe_abort does the same. */
QE_API int qe_deinit_appl(void);
QE_API int qe_abort(void);

/* At most n characters of the display name and a zero (n + 1 bytes); n, or 0
   with an empty text when none is set. */
QE_API int qe_get_displayname(char* buffer, int n);
/* A copy of at most 63 characters; NULL clears it. 0. */
QE_API int qe_set_displayname(const char* text);
/* -1 only reads; returns the mode in force. */
QE_API int qe_set_remote_mode(int mode);
/* -1 only reads; returns the previous mode. */
QE_API int qe_set_expert_mode(int mode);
QE_API int32_t qe_getpid(void);
/* 0 unless entry 0 is "QeLinkC"; then its number at byte 280 (1200..999999), else 1000000. */
QE_API int qe_is_task_redirected(void);
QE_API int qe_get_version(void);
QE_API const char* qe_get_version_string(void);
QE_API const char* qe_get_version_date(void);
/* The system text of error number `number` (-1: the last error), at most 99 characters. */
QE_API const char* qe_strerrorA(int number);
QE_API const qe_wchar* qe_strerrorW(int number);
QE_API const char* qe_strerror(int number);
QE_API const char* win_strerror(int number);
/* Sleeps ms milliseconds, ended early by an answer or signal 1; the milliseconds slept. */
QE_API int qe_tsleep(int ms);
QE_API int _qe_send_a_signal_to(int32_t pid, int32_t sig);
/* Sends command 21 for an installed icon and forgets its key; the answer. */
QE_API int32_t qe_free_icon(int32_t key);
/* The embed record of "-embed=" (eight int32), NULL without the option. */
QE_API int32_t* qe_get_embed_info(void);

QE_END_DECLS

#ifdef __cplusplus
#include <string>

namespace qe {

// The port of the display link on a display's host. Tests point it elsewhere
// through QE_LINK_PORT; nothing else sets that variable.
[[nodiscard]] int link_port();

// The 40-byte remote start request followed by the host name and its zero.
[[nodiscard]] std::string remote_start_request(const std::string& host);

// Makes the transport use task `index` of the attached area (after the
// registration found its entry); false when the entry's module does not lie
// where the layout puts it.
[[nodiscard]] bool connect_requests(int32_t index);
// Forgets the transport's view of the area.
void disconnect_requests();

// Remembers an installed icon's key until qe_free_icon.
void remember_icon(int32_t key);

}  // namespace qe
#endif

#endif
