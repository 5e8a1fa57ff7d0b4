/* Small operating-system helpers of the tool link: tick timers, critical
 * sections, sleeping and threads. Time values handed to the tool link are
 * ticks of 10 ms; timers and tick counts are milliseconds of a monotonic
 * clock cut to 32 bits, compared by unsigned difference so that nothing
 * stalls when the count wraps. */
#ifndef QE_TOOLLINK_OSFUNC_H
#define QE_TOOLLINK_OSFUNC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A running time span: start tick and length, both in milliseconds. */
typedef struct TIMER {
  uint32_t start;
  uint32_t length;
} TIMER;

/* The millisecond tick count. */
uint32_t clock_getTick(void);
uint32_t clock_MsecToTicks(uint32_t msec);
uint32_t clock_TicksToMsec(uint32_t ticks);

/* {now, ticks x 10}. */
TIMER timer_start(uint32_t ticks);
/* Non-zero while now lies in [start, start + length); a length of 0 never runs. */
int timer_isRunning(const TIMER* timer);
/* Milliseconds left, 0 once expired. */
uint32_t timer_getRestMSec(const TIMER* timer);
TIMER timer_reset(void);
int timer_isActive(const TIMER* timer);
/* The length in ticks. */
uint32_t timer_getTimeoutTime(const TIMER* timer);

/* Sleeps `msec` milliseconds, at least 1. */
void CptSleepDeep(uint32_t msec);

/* A critical section: re-entrant for the thread that holds it. */
typedef struct CS {
  void* impl;
} CS;
void csInit(CS* cs);
void csDelete(CS* cs);
void csEnter(CS* cs);
void csLeave(CS* cs);

/* Threads. The routine's result is the thread's exit code. */
typedef int (*CPT_THREAD_ROUTINE)(void* data);
typedef struct CPT_THREAD* CPT_THREAD_HANDLE;
/* 0, 12 when memory is short, else the system's error number. The stack size
 * is the system's: the extra stack is accepted and not applied. */
int CptThreadCreate(CPT_THREAD_ROUTINE routine, void* data, CPT_THREAD_HANDLE* handle, uint32_t extraStack);
/* The exit code; the handle is closed. 22 when the thread was not started. */
int CptThreadJoin(CPT_THREAD_HANDLE* handle);
/* Sets the calling thread's exit code; the thread ends when its routine returns. */
void CptThreadExit(int code);
void CptThreadInit(void);
/* Non-zero once the thread's routine has begun. */
int CptThreadStarted(CPT_THREAD_HANDLE handle);

#ifdef __cplusplus
}

namespace qe::toollink {
/* The timer calls at a given tick count. */
bool timer_running_at(const TIMER& timer, uint32_t now);
uint32_t timer_rest_at(const TIMER& timer, uint32_t now);
}  // namespace qe::toollink
#endif

#endif
