/* The front end program WinOvtQeConfig: its start, command line, the main
 * form's event loop and sending a configuration to the tool. */
#ifndef QE_TOOLLINK_FRONTEND_OVTQECFG_H
#define QE_TOOLLINK_FRONTEND_OVTQECFG_H

#include "toollink/ovtcfg.h"
#include "toollink/ovtintcfg.h"

#define OVT_TASK_NAME "RF Settings"
#define OVT_CAPTION "Virozire DU Zivarurazered v%s"

#ifdef __cplusplus
extern "C" {
#endif

int qew_main(int argc, char** argv);
/* The program: 0 (1 when its own path is not found). */
int OvtQeConfig(int argc, char** argv);
void HandleArguments(int argc, char** argv);
void SetClearIpOption(int flag);
int IsClearIpOptionActive(void);
void QeClearIpAdress(void);
void defaultConfiguration(void);
void ValidateWlanParameter(ST_WLAN* wlan);
void InitWirelessAPConfigurationTab(void);
/* 1 when the connection, WLAN or RF868 record differs from the one given. */
int OvtQeHandler(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan, ST_ISM* ism, ST_XBEE* xbee, int* window);
int OvtQeValidate(void);
int OvtQeSend(void);
int cfgLoop(int (*action)(void));
int cfgWlan(void);
int cfg868(void);
int cfgXBee(void);
int cfgDiag(void);
int cfgSUp(void);
int cfgSUpCert(void);

#ifdef __cplusplus
}
#endif

#endif
