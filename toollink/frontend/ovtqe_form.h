/* The main form of the front end: writing the working records into it and
 * reading them back with their checks, the objects a tool's hardware offers,
 * and the objects that follow a user's change. */
#ifndef QE_TOOLLINK_FRONTEND_OVTQE_FORM_H
#define QE_TOOLLINK_FRONTEND_OVTQE_FORM_H

#include <stdint.h>

#include "toollink/ovtcfg.h"
#include "toollink/ovtintcfg.h"

/* The resource and the objects the program addresses (forms/OVT_V6). */
#define OVT_RESOURCE "OVT_V6"
#define OVT_MAIN_TREE 0
#define OVT_ADVANCED_TREE 2
#define OVT_CHANNELS_TREE 3

enum OvtObject {
  OVT_SECURITY_LIST = 10,
  OVT_IRDA_NONE = 11,
  OVT_IRDA_SERIAL = 12,
  OVT_IRDA_IP = 13,
  OVT_IRDA_PORTS = 14,
  OVT_IRDA_IP_FIELD = 15,
  OVT_RF_DEVICE_LIST = 16,
  OVT_RF_REGISTER = 17,
  OVT_SSID_FIELD = 18,
  OVT_MAIN_REGISTER = 19,
  OVT_KEY_FIELD = 20,
  OVT_CONFIRM_FIELD = 21,
  OVT_DHCP_SWITCH = 22,
  OVT_STATIC_SWITCH = 23,
  OVT_IP_FIELD = 27,
  OVT_NETMASK_FIELD = 28,
  OVT_GATEWAY_FIELD = 29,
  OVT_SSID_LABEL = 30,
  OVT_KEY_LABEL = 31,
  OVT_SECURITY_LABEL = 32,
  OVT_CONFIRM_LABEL = 33,
  OVT_RF_NONE = 34,
  OVT_RF_SERIAL = 35,
  OVT_RF_PORTS = 36,
  OVT_RF_IP = 37,
  OVT_RF_IP_FIELD = 38,
  OVT_ISM_POWER_LIST = 39,
  OVT_ISM_CHANNEL_LIST = 42,
  OVT_TOOL_LIST = 43,
  OVT_IDENTIFY = 44,
  OVT_UPDATE = 45,
  OVT_DIAGNOSTIC = 47,
  OVT_USER_LABEL = 48,
  OVT_USER_FIELD = 49,
  OVT_SEND = 51,
  OVT_XBEE_CHANNEL_LIST = 54,
  OVT_XBEE_POWER_LIST = 56,
  OVT_XBEE_PAN_FIELD = 58,
  OVT_XBEE_INFO = 59,
  OVT_XBEE_READ = 60,
  OVT_XBEE_ENCRYPTION_LIST = 65,
  OVT_HOST_LABEL = 68,
  OVT_HOST_FIELD = 69,
  OVT_ADVANCED = 70,
  OVT_TOOL_IDENTIFY = 82,
  OVT_TRANSPORT_LABEL = 126,
  OVT_TRANSPORT_LIST = 134,
  OVT_GARP_SWITCH = 135,
  OVT_CERTIFICATE = 138,
  OVT_AP_HINT = 168,
};

/* Attribute and handling bits the front end sets. */
#define OVT_ATTR_UNUSABLE 0x100
#define OVT_ATTR_REBUILD 0x2000000
#define OVT_HANDLING_SELECTABLE 1
#define OVT_HANDLING_REPORTS 8
/* A register sheet switched off. */
#define OVT_SHEET_OFF 2

/* OvtQeFill modes. */
#define OVT_FILL_READ 1
#define OVT_FILL_WRITE 2

#ifdef __cplusplus
extern "C" {
#endif

/* Mode 1 reads the form into the records, mode 2 writes them into it; a
 * record may be NULL. 0, or 1 when a step failed (OvtGetLastErr says which). */
int OvtQeFill(ST_ACCU_CONNECTION* connection, ST_WLAN* wlan, ST_ISM* ism, ST_XBEE* xbee, int mode);
int OvtCheckWlanSecRange(uint32_t code);
/* Event -1 brings every dependent object up to date. */
int OvtQeSetHandling(int event);
int OvtQeIsUsernameAndPasswordOptional(uint32_t code);

#ifdef __cplusplus
}

namespace qe::frontend {
/* The security list of a WLAN hardware as ListObjFuellen reads it; NULL for
 * a hardware that keeps the list as it is or is not known. */
const char* security_list_text(uint32_t hardware);
/* While on, an empty static address or netmask passes the checks and keeps
 * the record's value. */
void allow_empty_addresses(bool on);
/* Forgets the hardware and device type the masks applied last. */
void reset_masks();
/* The value of a list's current entry on the main form. */
bool current_value(int object, int32_t* value);
}  // namespace qe::frontend
#endif

#endif
