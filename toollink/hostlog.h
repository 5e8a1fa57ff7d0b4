/* The syslog client: BSD syslog messages as UDP datagrams. One client per
 * process; it never blocks and never prints. The LOG_ names are also those
 * of the C library's <syslog.h>, so no unit that includes this header may
 * include that one. */
#ifndef QE_TOOLLINK_HOSTLOG_H
#define QE_TOOLLINK_HOSTLOG_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define LOG_EMERG 0
#define LOG_ALERT 1
#define LOG_CRIT 2
#define LOG_ERR 3
#define LOG_WARNING 4
#define LOG_NOTICE 5
#define LOG_INFO 6
#define LOG_DEBUG 7
#define LOG_PRIMASK 0x07

#define LOG_KERN (0 << 3)
#define LOG_USER (1 << 3)
#define LOG_MAIL (2 << 3)
#define LOG_DAEMON (3 << 3)
#define LOG_AUTH (4 << 3)
#define LOG_SYSLOG (5 << 3)
#define LOG_LPR (6 << 3)
#define LOG_NEWS (7 << 3)
#define LOG_UUCP (8 << 3)
#define LOG_CRON (9 << 3)
#define LOG_AUTHPRIV (10 << 3)
#define LOG_FTP (11 << 3)
#define LOG_LOCAL0 (16 << 3)
#define LOG_LOCAL1 (17 << 3)
#define LOG_LOCAL2 (18 << 3)
#define LOG_LOCAL3 (19 << 3)
#define LOG_LOCAL4 (20 << 3)
#define LOG_LOCAL5 (21 << 3)
#define LOG_LOCAL6 (22 << 3)
#define LOG_LOCAL7 (23 << 3)
#define LOG_FACMASK 0x03F8

#define LOG_PID 0x01
#define LOG_CONS 0x02
#define LOG_ODELAY 0x04
#define LOG_NDELAY 0x08
#define LOG_NOWAIT 0x10
#define LOG_PERROR 0x20

/* Longest message, header included. */
#define HOSTLOG_MAX_MESSAGE 1024

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the client towards `host` (service "syslog", else port 514; the
 * environment variable OVT_SYSLOG_PORT, when set, replaces the port). 1 when
 * at least one socket exists, else 0. */
int HostOpenLog(const char* host, const char* tag, int options, int facility);
void HostLogMessage(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void HostLogMessageV(int priority, const char* format, va_list args);
/* Sets a non-zero mask; the previous mask. */
uint32_t HostSetLogMask(uint32_t mask);
void HostCloseLog(void);
int HostLogConnected(void);
/* The text of the last resolution error ("" when none). */
const char* HostLogLastError(void);

/* The client's own error and warning reports: they do nothing. */
void Errx(const char* format, ...);
void Warnx(const char* format, ...);

#ifdef __cplusplus
}

#include <ctime>

namespace qe::toollink {

struct SyslogHeader {
  int priority;  // facility already added
  std::time_t when;
  const char* host;
  const char* tag;  // may be empty
  long pid;         // < 0: not written
};
/* Builds one message into `out` (at most `size` bytes, no terminator): the
 * byte count, or -1 on a formatting error. */
[[nodiscard]] int format_syslog(char* out, size_t size, const SyslogHeader& header, const char* format,
                                va_list args);

}  // namespace qe::toollink
#endif

#endif
