/* The front end's process-wide working records and its last-error text, and
 * the hooks of the embedded target that do nothing on this platform. */
#ifndef QE_TOOLLINK_FRONTEND_FRONTEND_STATE_H
#define QE_TOOLLINK_FRONTEND_FRONTEND_STATE_H

#include <stdint.h>

#include "toollink/ovtcfg.h"
#include "toollink/ovtintcfg.h"

/* The options word of the settings file. */
typedef struct ST_CFG {
  uint16_t usStructLen;
  uint16_t usDummy;
  uint32_t ulCfg;
} ST_CFG;
static_assert(sizeof(ST_CFG) == 8, "the options record is 8 bytes");

/* The settings as last loaded: the five records back to back. */
typedef struct ST_PARA_SAVE {
  ST_ACCU_CONNECTION stConnect;
  ST_WLAN stWlan;
  ST_ISM stIsm;
  ST_XBEE stXBee;
  ST_CFG stCfg;
} ST_PARA_SAVE;
static_assert(sizeof(ST_PARA_SAVE) == 152 + 344 + 12 + 16 + 8, "the saved records lie back to back");

#define OVT_ERRBUF_SIZE 256

extern ST_ACCU_CONNECTION stConnect_m;
extern ST_WLAN stWlan_m;
extern ST_ISM stIsm_m;
extern ST_XBEE stXBee_m;
extern uint32_t ulCfg_m;
extern int EnSubToolType_m; /* EN_TOOL_SUB_TYPE_ */
extern ST_PARA_SAVE stParaSave_m;
extern int ucForceTransport_m; /* -1 none, 0 TCP, 1 UDP */
extern int ucForceNoGarp_m;    /* -1 none, 1 no GARP, 0 GARP */
extern int boClearIpOption_m;
extern char acErrBuf[OVT_ERRBUF_SIZE];

#ifdef __cplusplus
extern "C" {
#endif

/* Keeps at most 255 characters. */
void OvtSetLastErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* OvtGetLastErr(void);

int OvtCheckCon(void);
int OvtCheckIp(void);
int OvtFreeCh(void);
int OvtRestoreCh(void);
const char* OvtFreeGetLastMsg(void);
const char* OvtFreeGetLastMatch(void);
int UnMountSambaDrives(void);
void intercept(void);

#ifdef __cplusplus
}

namespace qe::frontend {
int _os_sigmask(int how);
}  // namespace qe::frontend
#endif

#endif
