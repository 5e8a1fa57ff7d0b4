// Stand-in until remote devices are reached through the display link: the
// remote-information record of the own display.
#ifndef QE_STANDIN_REMOTE_INFO_H
#define QE_STANDIN_REMOTE_INFO_H

#include <stdint.h>

#include "qe_export.h"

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

QE_BEGIN_DECLS
/* Fills `record` for the task: the baud rate, -1 without information. */
QE_API int qe_get_remote_info(int task, Qe_remote_info* record);
QE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(Qe_remote_info) == 212, "the remote-information record is 212 bytes");
#endif

#endif
