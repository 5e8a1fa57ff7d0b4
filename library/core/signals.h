/* Processes, signals and time: how processes wake and stop one another, how
   they wait, client timers, and the time, memory and CPU figures. */
#ifndef QE_SIGNALS_H
#define QE_SIGNALS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Library signals (not POSIX signals). */
#define QE_SIG_ALIVE 0     /* liveness test, never sent */
#define QE_SIG_WAKE 1      /* an answer, event or turn is ready */
#define QE_SIG_REQUEST 2   /* a remote request waits (link task) */
#define QE_SIG_TERM 22     /* terminate */
#define QE_SIG_KILL 257    /* terminate; as a message it ends the receiver with code 1 */

#define QE_MSG_SIGNAL 1025 /* message carrying a signal: wparam sender, lparam signal */
#define QE_MSG_ANSWER 10000 /* ends every wait */

/* Sends signal `sig` to process `pid`. 0: pid while it lives, else -1;
   22/257: 1 when terminated, -1 on failure, sig when there is no such process;
   others: 1 when posted, else -1 (also without a thread-table entry). */
QE_API int qe_kill(int32_t pid, int32_t sig);

/* Message-pumping sleep: n * 10 ms, or with the high bit set (n & 0x7fffffff) * 4 ms;
   1 yields; 0 gives -1. 0 when the whole time passed, else the milliseconds slept. */
QE_API int tsleep(uint32_t n);
/* tsleep for a loop that reads the clock itself: a wake-up returns 1, not the
 * milliseconds slept, which saves a look at the clock per sleep. */
QE_API int _qe_tsleep_untold(uint32_t n);
/* n * 1,024 ms; n = 0 waits for the next signal. Returns 0. */
QE_API int qe_dll_sleep(uint32_t n);
/* Waits for the next wake-up: 1 for signal 1, 10000 for message 10000. */
QE_API int qe_pause(void);
/* Dispatches the pending messages once. */
QE_API void letWindowsWork(void);
/* Installs the window-event handler (0 clears it); returns it. */
QE_API intptr_t _qe_set_window_event(intptr_t handler);
/* Receives the messages the library's waits take and do not use themselves
   (signal 2 among them, as message 1025 with lparam 2); NULL drops them. */
QE_API void _qe_set_message_handler(void (*handler)(uint32_t message, int64_t wparam, int64_t lparam));
/* The server's display pump (set_display_pump of the library's waits); it answers
   non-zero when a wait should end. Null removes it. */
QE_API void _qe_set_display_pump(int (*pump)(void));

/* Starts (id -1), changes or stops (interval 0) a one-shot client timer;
   intervals below 100 ms become 100. The timer id (from 1000), or -1. */
QE_API int qe_timer(int32_t id, int32_t interval, int32_t reserved);

/* Local time through the pointers that are not null; 0. */
QE_API int qe_time(int* year, int* month, int* day, int* hours, int* minutes, int* seconds);
/* Milliseconds since boot. */
QE_API uint32_t qe_get_ticks(void);
/* Microseconds since boot, low 32 bits. */
QE_API uint32_t qe_get_uticks(void);
/* The clock qe_get_ticks and qe_get_uticks read, in microseconds, for a caller
   that decides itself when time passes (a test); null gives the system's back. */
QE_API void _qe_set_tick_source(uint64_t (*source_us)(void));
/* Two-digit years: below 80 -> 20yy, 80..999 -> + 1900. */
QE_API int qe_convert_year(int year);
/* Memory in KB through the pointers that are not null ("page file" = RAM + swap);
   the percentage of it in use. */
QE_API int mfree(long* total_page_kb, long* free_page_kb, long* total_phys_kb, long* free_phys_kb);
/* Machine CPU load in percent since the previous call (0 on the first); -1 for which > 0. */
QE_API int qe_get_cpu_usage(int which);

/* The connection state of the process, saved and made current again. */
typedef struct qe_display_env qe_display_env;
QE_API qe_display_env* qe_save_display_env(void);
/* Makes a saved state current and frees it; NULL does nothing (-1). */
QE_API int qe_rebuild_display_env(qe_display_env* env);

QE_API int qe_set_screen_saver(void);
/* A lower-cased copy of environment variable `name` (looked up in upper case),
   valid until the next call for that name; NULL when unset. */
QE_API char* qe_getenv(const char* name);

QE_END_DECLS

#endif
