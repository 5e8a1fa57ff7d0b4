/* The API protocol: every task of a display records its calls, answers,
   events, signals and text lines into the shared trace "QeTaskMgr" while the
   server runs with "-debug", "-log" or "-proto"; the trace can be saved as an
   ".api" profile. */
#ifndef QE_TRACE_H
#define QE_TRACE_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Entry and exit markers that lead the protocol lines of a call. */
#define QE_PROTO_ENTRY 0x0C
#define QE_PROTO_EXIT 0x9D

/* Size of the area the server creates and the trace bytes it holds. */
#define QE_TRACE_AREA_SIZE 1002060
#define QE_TRACE_CAPACITY 1000000

/* Points the protocol switch at the task table's entry 0 (1) or clears it (0);
   1 when the switch is set afterwards. */
QE_API int qe_enable_proto(int on);
/* Sets the protocol mask while the protocol is on and returns the old one; else 0. */
QE_API int32_t qe_set_proto_mask(int32_t mask);
/* The mask while the protocol is on, else 0. */
QE_API int32_t server_proto_mask(void);

/* One record of `kind`. `header` is a request header (eight int32 words; kind 0
   takes its command word), `data` the payload. `count` is the count byte: int32
   words for the word kinds, bytes for the others, -1 for a zero-terminated text
   (16-bit for kind 69); for kind 0 the request's count word (low byte: argument
   slots, top byte: the number that names a text call). -1 when not connected or
   off, 0 when filtered out or there is no trace area, 1 when handled. */
QE_API int qe_write_proto_ctrl(int kind, const void* header, const void* data, int count);

/* A text line of the protocol (kind 69); -1 while the protocol is off. */
QE_API int qe_write_protoA(const char* format, ...) __attribute__((format(printf, 1, 2)));
QE_API int qe_write_protoW(const qe_wchar* format, ...);

/* Writes the trace as an API profile to `file` (display: that display's task
   table; the third argument is not used). 1, or 0 when there is no trace. */
QE_API int qe_save_proto(const char* file, const char* display, int reserved);

QE_END_DECLS

#ifdef __cplusplus
#include <cstdint>
#include <initializer_list>

namespace qe {

/* Record kinds written by the library. */
enum TraceKind : int {
  kTraceRequest = 0,
  kTraceSleepEnd = 1,
  kTraceSleepStart = 2,
  kTraceEventCall = 3,
  kTraceEventRead = 5,
  kTraceSend = 7,
  kTraceCrash = 16,
  kTraceDiagnostic = 17,
  kTraceInit = 18,
  kTraceResult = 23,
  kTraceSignal = 24,
  kTraceTaskEvent = 25,
  kTraceEventRemoved = 46,
  kTraceDefineCallback = 49,
  kTraceCallbackStart = 50,
  kTraceCallbackEnd = 51,
  kTraceDeinit = 68,
  kTraceLine = 69,
  kTraceOff = 71,
};

/* The connection hands the protocol the mapped task table (T entries of 428
   bytes), the number of entries and its own index; the server passes index 0.
   Also connects the heap's diagnostics to the protocol. */
QE_API void trace_connect(uint8_t* task_table, int max_tasks, int task_index);
/* Forgets the task table and closes the trace area (at deinit). */
QE_API void trace_disconnect();
/* The own index as the trace writes it; the server changes it for the records
   it writes on a task's behalf. */
QE_API void trace_set_task_index(int task_index);

/* Server start-up with "-debug", "-log" or "-proto": creates "QeTaskMgr"
   afresh (any old one deleted), sets up its fifo and switches the protocol on
   in entry 0 (byte 349 := 13, mask := 0xFDFF). 1, or 0 when the area cannot be
   made (the caller prints its message). */
int trace_activate_protocol(uint8_t* task_table);

/* The next request is not recorded (a call that writes its own line). */
void trace_skip_next_request();

/* Text lines of the library's file and process calls, by code ('7' open, 'B'
   lseek, '@' rename ...), written when mask bit 11 (for task 0 also bit 5) is
   set: the call with its first argument (a name, else `first` in hex), the
   numeric arguments, and for rename the second name. */
void trace_os_call(char code, const char* name, intptr_t first, std::initializer_list<long> numbers,
                   const char* second_name = nullptr);
/* The result line; for -1 (and a null result of R, S, V) with errno's text. */
void trace_os_result(char code, long result, int error_number);

/* Microsecond tick for the trace: `now` unless it is not after `last`
   (compared modulo 2^32), then last + 1. */
uint32_t trace_next_tick(uint32_t last, uint32_t now);

}  // namespace qe
#endif

#endif
