/* Radio and WLAN module records that the front end hands to the console
 * program, and the actions that configure the modules with them. */
#ifndef QE_TOOLLINK_OVTINTCFG_H
#define QE_TOOLLINK_OVTINTCFG_H

#include <stdint.h>

#include "toollink/ovtcfg.h"

/* ST_ISM */
#define ACCU_ISM_CH_ONE 0
#define ACCU_ISM_CH_TWO 1
#define ACCU_ISM_CH_THREE 2
#define ACCU_ISM_CH_MAX 3
#define ACCU_ISM_POW_1MW 0
#define ACCU_ISM_POW_5MW 1
#define ACCU_ISM_POW_10MW 2
#define ACCU_ISM_POW_25MW 3
#define ACCU_ISM_POW_MAX 4

/* ST_XBEE */
#define ACCU_XBEE_POW_LOWEST 0
#define ACCU_XBEE_POW_LOW 1
#define ACCU_XBEE_POW_MEDIUM 2
#define ACCU_XBEE_POW_HIGH 3
#define ACCU_XBEE_POW_HIGHEST 4
#define ACCU_XBEE_POW_MAX 5
#define ACCU_XBEE_ENCR_OFF 0
#define ACCU_XBEE_ENCR_ON 1
#define ACCU_XBEE_ENCR_MAX 2
#define ACCU_XBEE_MAC_MODE_MAXSTREAM 0
#define ACCU_XBEE_MAC_MODE_NOACKS 1
#define ACCU_XBEE_MAC_MODE_WITHACKS 2

/* ST_WLAN eSecurity for the text form. */
#define ACCU_WLAN_SEC_NONE 0
#define ACCU_WLAN_SEC_WPA_PP 1
#define ACCU_WLAN_SEC_WPA_PSK 2
#define ACCU_WLAN_SEC_WEP_64_HEX 3
#define ACCU_WLAN_SEC_WEP_64_ASCII 4
#define ACCU_WLAN_SEC_WEP_128_HEX 5
#define ACCU_WLAN_SEC_WEP_128_ASCII 6

/* BT_WLAN_SECURITY, for the settings form. */
#define BT_WLAN_SEC_NONE 0
#define BT_WLAN_SEC_WEP_64_HEX 1
#define BT_WLAN_SEC_WEP_64_ASCII 2
#define BT_WLAN_SEC_WEP_128_HEX 3
#define BT_WLAN_SEC_WEP_128_ASCII 4
#define BT_WLAN_SEC_WPA_PSK_WEP 5
#define BT_WLAN_SEC_WPA_PSK_TKIP 6
#define BT_WLAN_SEC_WPA_PSK_AES 7
#define BT_WLAN_SEC_CISCO_LEAP 8
#define BT_WLAN_SEC_CISCO_LEAP_WEP128 8
#define BT_WLAN_SEC_WPA_802_1X_WEP 9
#define BT_WLAN_SEC_WPA_PEAP_WEP128 9
#define BT_WLAN_SEC_WPA_802_1X_TKIP 10
#define BT_WLAN_SEC_WPA_802_1X_AES 11
#define BT_WLAN_SEC_WPA_802_1X_ANY 12
#define BT_WLAN_SEC_CISCO_LEAP_WPA_TKIP 13
#define BT_WLAN_SEC_CISCO_LEAP_WPA_AES 14
#define BT_WLAN_SEC_WPA_PEAP_TKIP 15
#define BT_WLAN_SEC_WPA_PEAP_AES 16
#define BT_WLAN_SEC_WPA_PEAP_WEP64 17
#define BT_WLAN_SEC_CISCO_LEAP_WEP64 18
#define BT_WLAN_SEC_EAP_TLS_WEP64 19
#define BT_WLAN_SEC_EAP_TLS_WEP128 20
#define BT_WLAN_SEC_EAP_TLS_TKIP 21
#define BT_WLAN_SEC_EAP_TLS_AES 22
#define BT_WLAN_SEC_WPA3_SAE 23
#define BT_WLAN_SEC_WPA3_PEAP 24
#define BT_WLAN_SEC_WPA3_TLS 25

#define BT_WLAN_TRANS_PWR_6DBM 0
#define BT_WLAN_TRANS_PWR_8DBM 1
#define BT_WLAN_TRANS_PWR_10DBM 2
#define BT_WLAN_TRANS_PWR_12DBM 3
#define BT_WLAN_TRANS_PWR_14DBM 4
#define BT_WLAN_TRANS_PWR_16DBM 5
#define BT_WLAN_TRANS_PWR_LOWEST 240
#define BT_WLAN_TRANS_PWR_LOW 241
#define BT_WLAN_TRANS_PWR_MEDIUM 242
#define BT_WLAN_TRANS_PWR_HIGH 243
#define BT_WLAN_TRANS_PWR_HIGHEST 244
#define BT_WLAN_TRANS_PWR_DEFAULT 244
#define BT_WLAN_TRANS_PWR_UNKNOWN 255

#define WLAN_ROAMING_AGGRESS_UNKNOWN 0
#define WLAN_ROAMING_AGGRESS_LOWEST 1
#define WLAN_ROAMING_AGGRESS_MEDIUM_LOW 2
#define WLAN_ROAMING_AGGRESS_MEDIUM 3
#define WLAN_ROAMING_AGGRESS_MEDIUM_HIGH 4
#define WLAN_ROAMING_AGGRESS_DEFAULT 4
#define WLAN_ROAMING_AGGRESS_HIGHEST 5

/* usWlanMode bits. */
#define WLAN_MODE_80211B 0x01
#define WLAN_MODE_80211G 0x02
#define WLAN_MODE_80211N 0x04
#define WLAN_MODE_UNII_1 0x08
#define WLAN_MODE_UNII_2 0x10
#define WLAN_MODE_UNII_2_EXT 0x20
#define WLAN_MODE_UNII_3 0x40
#define WLAN_MODE_SRD 0x80

#define WLAN_SETTINGS_AUTO_CHANNEL 0
#define BT_WLAN_AP_ANY 0
#define BT_WLAN_TXRATE_11MBPS 4
#define BT_WLAN_COUNTRY_USA 2
#define WLAN_DEFAULT_COUNTRY BT_WLAN_COUNTRY_USA

/* The tool's WLAN hardware, from its connect reply. */
#define TOOL_CFG_WLAN_MASK 0x03FFF000u
#define TOOL_CFG_WLAN_HW 0x00001000u
#define TOOL_CFG_WLAN_DIGI 0x00002000u
#define TOOL_CFG_WLAN_HW_2 0x00004000u
#define TOOL_CFG_CONNECTBLUE_A 0x00202000u
#define TOOL_CFG_CONNECTBLUE_B 0x00401000u
#define TOOL_CFG_CONNECTBLUE 0x00402000u
#define TOOL_CFG_WLAN_HW_54G 0x00804000u
#define TOOL_CFG_DIGI_LAN 0x01002000u

/* Module text exchanges: ticks of 10 ms. */
#define PORT_CMD_TIMEOUT 500
#define PORT_CMD_ENTER_TIMEOUT 150
#define ISM_CMD_TIMEOUT 50

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ISM_CHANNEL_BAND {
  uint8_t ucChannel;
  uint8_t ucBand;
} ISM_CHANNEL_BAND;
extern const ISM_CHANNEL_BAND ISM_CHANNEL_BAND_TABLE[ACCU_ISM_CH_MAX];
extern const uint32_t ISM_CHANNELPOWER_RESTRICTIONTABLE[ACCU_ISM_CH_MAX];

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

/* Text commands to a radio module. PortExecute: 1 with the answer (its
 * carriage return kept, terminated inside `size`), else negative. The
 * checked forms: 1 when the answer came (and matched), else 0. */
int PortExecute(PORT_HANDLE* port, const char* command, char* reply, int size, int timeout, int doubleEnd);
int PortSendChecked(PORT_HANDLE* port, const char* verb, const char* expected, int timeout, int doubleEnd,
                    const char* format, ...) __attribute__((format(printf, 6, 7)));
int PortReceiveChecked(PORT_HANDLE* port, const char* verb, char* reply, int size, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
/* The RF868 module's form: a 4-byte answer (`reply` holds 5 bytes). */
int IsmExecute(PORT_HANDLE* port, const char* command, char* reply);
int IsmSendChecked(PORT_HANDLE* port, const char* verb, const char* format, ...) __attribute__((format(printf, 3, 4)));
void HandleNumRes(const char* answer, unsigned long min, unsigned long max, const char* name, const char* format);
void HandleEnum(const char* answer, unsigned long count, const char* names, const char* name);

/* The WLAN forms on a connected handle: 0 or the action's negative codes. */
int OvtSendWlanCfg(OVTCOMM_HANDLE handle, const ST_WLAN* wlan);
int OvtSendWlanCfgDigi(OVTCOMM_HANDLE handle, const ST_WLAN* wlan, uint32_t hardware, uint32_t toolVersion);
int ConvertDigiTransmitPower(BT_WLAN_SETTINGS* settings, uint32_t hardware, uint32_t power);
/* 1 for a known hardware code (0 included), else 0. */
int CheckWlanHwConfig(uint32_t configuration);
void MotToIntel(void* destination, const void* source, int count);
void DebugOutputBtWlanSettingsStruct(const BT_WLAN_SETTINGS* settings);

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
