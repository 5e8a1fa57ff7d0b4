/* The values in which the programs built on the tool link differ: the
 * console program's are the default; the certificate uploader sets its own
 * before it opens a port. One place for each of them. */
#ifndef QE_TOOLLINK_PROFILE_H
#define QE_TOOLLINK_PROFILE_H

#include <stdint.h>

/* A traffic dump of every port opened: `open` gets the port string as the
 * caller gave it and returns the dump's context (null: no dump). */
typedef struct PORT_DUMP_HOOKS {
  void* (*open)(const char* portString);
  void (*bytes)(void* dump, const char* direction, const void* data, uint32_t count);
  void (*close)(void* dump);
} PORT_DUMP_HOOKS;

typedef struct TOOLLINK_PROFILE {
  uint32_t replyTimeout;     /* ticks: the frame layer's default reply time-out */
  uint32_t sendTimeout;      /* ticks: writing a frame and flushing it, each */
  uint32_t retryPauseMask;   /* pause between attempts: (ms tick & mask) + extra ms */
  uint32_t retryPauseExtra;
  uint32_t portStringLimit;  /* port strings must be shorter than this */
  int dataPackBuffers;       /* packs the DataPack pool hands out */
  const PORT_DUMP_HOOKS* dump; /* or null */
} TOOLLINK_PROFILE;

#ifdef __cplusplus
extern "C" {
#endif

extern const TOOLLINK_PROFILE TOOLLINK_PROFILE_CONSOLE;
/* Null restores the console program's profile. */
void toollink_setProfile(const TOOLLINK_PROFILE* profile);
const TOOLLINK_PROFILE* toollink_profile(void);

#ifdef __cplusplus
}
#endif

#endif
