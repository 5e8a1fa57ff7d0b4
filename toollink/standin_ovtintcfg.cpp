// Stand-ins until the radio and WLAN module configuration lands.
#include "toollink/ovtintcfg.h"

extern "C" {

int ReconfigureIsm(ST_ACCU_CONNECTION*, const ST_ISM*) { return -1; }
int ReconfigureXBee(ST_ACCU_CONNECTION*, const ST_XBEE*) { return -1; }
int ReadXBeeModuleInfo(ST_ACCU_CONNECTION*) { return -1; }
int ReconfigureWlan(ST_ACCU_CONNECTION*, const ST_WLAN*, const char*) { return -1; }

}  // extern "C"
