#include "toollink/frontend/frontend_state.h"

#include <stdarg.h>
#include <stdio.h>

ST_ACCU_CONNECTION stConnect_m;
ST_WLAN stWlan_m;
ST_ISM stIsm_m;
ST_XBEE stXBee_m;
uint32_t ulCfg_m;
int EnSubToolType_m;
ST_PARA_SAVE stParaSave_m;
int ucForceTransport_m = -1;
int ucForceNoGarp_m = -1;
int boClearIpOption_m;
char acErrBuf[OVT_ERRBUF_SIZE];

void OvtSetLastErr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(acErrBuf, sizeof acErrBuf, format, args);
  va_end(args);
}

const char* OvtGetLastErr(void) { return acErrBuf; }

// The embedded target checks its connection and frees its channels here; the
// front end reaches the tool only through the console program.
int OvtCheckCon(void) { return 0; }
int OvtCheckIp(void) { return 0; }
int OvtFreeCh(void) { return 1; }
int OvtRestoreCh(void) { return 1; }
const char* OvtFreeGetLastMsg(void) { return " "; }
const char* OvtFreeGetLastMatch(void) { return " "; }
int UnMountSambaDrives(void) { return 0; }
void intercept(void) {}

namespace qe::frontend {
int _os_sigmask(int) { return 0; }
}  // namespace qe::frontend
