/* Radio and WLAN module records that the front end hands to the console
 * program, and the actions that configure the modules with them. */
#ifndef QE_TOOLLINK_OVTINTCFG_H
#define QE_TOOLLINK_OVTINTCFG_H

#include <stdint.h>

#include "toollink/ovtcfg.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ST_ISM {
  uint16_t usStructSize;
  uint16_t usDummy;
  uint32_t eBaseChannel; /* ACCU_ISM_CH_ */
  uint32_t eBasePower;   /* ACCU_ISM_POW_ */
} ST_ISM;

typedef struct ST_XBEE {
  uint16_t usStructSize;
  uint16_t usDummy;
  uint32_t ePower; /* ACCU_XBEE_POW_ */
  uint16_t usPanId;
  uint8_t ubChannel;
  uint32_t eEncryption; /* ACCU_XBEE_ENCR_ */
} ST_XBEE;

/* Little-endian, as the front end writes it. */
typedef struct ST_WLAN {
  uint16_t usStructSize;
  uint16_t usDummy;
  char acSsid[33];
  uint8_t ucChannel;
  char acRes[2];
  uint32_t eSecurity;
  char acKey[65];
  char acRes2[3];
  int8_t sbDhcp;
  char acRes3[2];
  uint32_t ulIp;
  uint32_t ulNetmask;
  uint32_t ulGateway;
  int8_t sbSpeed;
  char acUser[65];
  char acRes4[3];
  char acHostname[64];
  uint16_t usWlanMode;
  uint16_t usSupportedWlanStandards;
  uint8_t ucCountry;
  uint8_t ucTransport;
  uint8_t aubEnabledChannels[32];
  uint32_t eTransmitPower;
  uint8_t aubEnabledChannels2[32];
  uint8_t ucNoGarp;
  uint32_t eRoamingAggressiveness;
} ST_WLAN;

/* The actions: 0 on success, negative on failure. */
int ReconfigureIsm(ST_ACCU_CONNECTION* connection, const ST_ISM* ism);
int ReconfigureXBee(ST_ACCU_CONNECTION* connection, const ST_XBEE* xbee);
int ReadXBeeModuleInfo(ST_ACCU_CONNECTION* connection);
int ReconfigureWlan(ST_ACCU_CONNECTION* connection, const ST_WLAN* wlan, const char* serial);
/* Uploads a package to the tool: 0, -1 (no tool, upload failed), -5 (serial mismatch). */
int OvtUpdateTool(ST_ACCU_CONNECTION* connection, const char* serial);

#ifdef __cplusplus
}

#include <cstddef>
static_assert(sizeof(ST_ISM) == 12 && sizeof(ST_XBEE) == 16, "module records keep their file size");
static_assert(offsetof(ST_XBEE, usPanId) == 8 && offsetof(ST_XBEE, ubChannel) == 10 &&
                  offsetof(ST_XBEE, eEncryption) == 12,
              "the XBee record keeps its layout");
static_assert(sizeof(ST_WLAN) == 344, "the WLAN record keeps its file size");
static_assert(offsetof(ST_WLAN, ucChannel) == 37 && offsetof(ST_WLAN, eSecurity) == 40 &&
                  offsetof(ST_WLAN, acKey) == 44 && offsetof(ST_WLAN, sbDhcp) == 112 && offsetof(ST_WLAN, ulIp) == 116 &&
                  offsetof(ST_WLAN, sbSpeed) == 128 && offsetof(ST_WLAN, acUser) == 129 &&
                  offsetof(ST_WLAN, acHostname) == 197 && offsetof(ST_WLAN, usWlanMode) == 262 &&
                  offsetof(ST_WLAN, ucCountry) == 266 && offsetof(ST_WLAN, aubEnabledChannels) == 268 &&
                  offsetof(ST_WLAN, eTransmitPower) == 300 && offsetof(ST_WLAN, aubEnabledChannels2) == 304 &&
                  offsetof(ST_WLAN, ucNoGarp) == 336 && offsetof(ST_WLAN, eRoamingAggressiveness) == 340,
              "the WLAN record keeps its layout");
#endif

#endif
