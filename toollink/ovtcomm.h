/* The tool frame layer: builds and checks frames, sends them with retries
 * and a random back-off, waits for the matching reply, answers unsolicited
 * requests, converts payload byte order per command, splits frames into
 * XBee radio packets and joins them again, and keeps one exchange at a time
 * on a shared serial port. Results are OVTCOMM_E_ codes: 1 for success. */
#ifndef QE_TOOLLINK_OVTCOMM_H
#define QE_TOOLLINK_OVTCOMM_H

#include <stdint.h>

#include "toollink/comm_cmd.h"
#include "toollink/datapack.h"
#include "toollink/port.h"
#include "toollink/tmsg.h"

#define OVTCOMM_E_NO_ERROR 1
#define OVTCOMM_E_UNKNOWN -1
#define OVTCOMM_E_NO_MSG -2
#define OVTCOMM_E_INVALID_PARAMS -5
#define OVTCOMM_E_CMD_ERR -10
#define OVTCOMM_E_RPL_BUF_SMALL -20
#define OVTCOMM_E_MAKE_MSG_FAILED -40
#define OVTCOMM_E_WRITE_FAILED -50
#define OVTCOMM_E_READ_TIMEOUT -60
#define OVTCOMM_E_HANDLE_SIZE -70
#define OVTCOMM_E_LOCK_FAILED -100
#define OVTCOMM_E_UNLOCK_FAILED -101

#define OVTCOMM_DEFAULT_TIMEOUT 70
#define OVTCOMM_SEND_TIMEOUT 100
#define OVTCOMM_SEND_TIMEOUT_SPEED_TRANSFER 500
#define OVTCOMM_LOCK_TIMEOUT 500

#define OVTCOMM_MODE_ENABLE_XBEE 0x00000001u
#define OVTCOMM_MODE_LOG_SENDMSG 0x00000002u
#define OVTCOMM_MODE_SPEED_TRANSFER 0x00000004u
#define OVTCOMM_MODE_XBEE_AES 0x80000000u

#define OVTCOMM_REPLY 0
#define OVTCOMM_NO_REPLY 1

/* XBee API packets. */
#define OVTCOMM_XBEE_START 0x7E
#define OVTCOMM_XBEE_PKT_LEN 128
#define OVTCOMM_XBEE_MAX_API_LEN 125
#define OVTCOMM_XBEE_PAYLOAD_LEN 99
#define OVTCOMM_XBEE_PAYLOAD_AES_LEN 94
#define OVTCOMM_XBEE_PAYLOAD_MAX_BLOCKS 12
#define OVTCOMM_XBEE_RAW_LEN (OVTCOMM_XBEE_PAYLOAD_LEN * OVTCOMM_XBEE_PAYLOAD_MAX_BLOCKS)
#define OVTCOMM_TX_16_REQUEST 0x01
#define OVTCOMM_RX_64_PREAMBLE 0x80
#define OVTCOMM_RX_16_PREAMBLE 0x81
#define OVTCOMM_TX_STATUS 0x89

/* Handler of unsolicited requests: may fill the answer's command, length
 * (host order) and payload. */
typedef int (*OVTCOMM_ONMSG_PROC)(T_MSG* request, T_MSG* answer, void* userData);

typedef struct OVTCOMM_XBEE {
  uint8_t ucBuf[OVTCOMM_XBEE_PKT_LEN]; /* one API packet */
  uint8_t ucRaw[OVTCOMM_XBEE_RAW_LEN]; /* the frame being joined */
  uint8_t ucRecvBlocks;
  uint8_t ucBlockID;
  uint8_t ucDataOfs;
  uint16_t usPktLen;
  uint16_t usTotalLen;
  uint16_t usLargestPacket;
  uint8_t* pucPushPtr;
  uint16_t usPushLeft;
} OVTCOMM_XBEE;

/* The caller owns the handle's storage, sizeof(OVTCOMM) bytes. It holds
 * pointers, so it is larger on 64-bit than on the tool link's first
 * platform; nothing of it goes on the wire. */
typedef struct OVTCOMM {
  uint8_t inUse;
  PORT_HANDLE port;
  uint8_t src;
  uint8_t dst;
  uint16_t sessionID;
  uint32_t timeout; /* ticks */
  OVTCOMM_ONMSG_PROC onMsgProc;
  void* onMsgUserData;
  int retries;
  uint32_t ulMode;
  OVTCOMM_XBEE stXBee;
  char acLogName[128];
  uint32_t maxMessageLength;
} OVTCOMM;
typedef OVTCOMM* OVTCOMM_HANDLE;

#ifdef __cplusplus
extern "C" {
#endif

int ovtcomm_startup(void);
int ovtcomm_cleanup(void);
int ovtcomm_open(OVTCOMM_HANDLE handle, const char* portName, const char* logName);
int ovtcomm_close(OVTCOMM_HANDLE handle);
int ovtcomm_send(OVTCOMM_HANDLE handle, uint8_t cmd, const void* data, uint32_t dataLen, void* reply,
                 uint32_t* replyLen);
int ovtcomm_sendOptionalReply(OVTCOMM_HANDLE handle, uint8_t cmd, const void* data, uint32_t dataLen, void* reply,
                              uint32_t* replyLen, int option);
int ovtcomm_sendDataPack(OVTCOMM_HANDLE handle, uint8_t cmd, DATAPACK dpCmd, DATAPACK dpReply);
/* The frame size (12 + dataLen), or -1. */
int ovtcomm_makeMsg(OVTCOMM_HANDLE handle, T_MSG* frame, uint8_t cmd, const void* data, uint32_t dataLen);
int ovtcomm_sendMsg(OVTCOMM_HANDLE handle, T_MSG* frame, T_MSG* replyFrame);
int ovtcomm_recvMsg(OVTCOMM_HANDLE handle, T_MSG* frame, uint32_t startTime, uint32_t timeout);
int ovtcomm_processMsg(OVTCOMM_HANDLE handle, T_MSG* frame);
int ovtcomm_proc(OVTCOMM_HANDLE handle);

int ovtcomm_setSrcDst(OVTCOMM_HANDLE handle, uint8_t src, uint8_t dst);
int ovtcomm_setSessionID(OVTCOMM_HANDLE handle, uint16_t sessionID);
int ovtcomm_setOnMsgFunc(OVTCOMM_HANDLE handle, OVTCOMM_ONMSG_PROC proc, void* userData);
int ovtcomm_setTimeout(OVTCOMM_HANDLE handle, uint32_t timeout);
int ovtcomm_getTimeout(OVTCOMM_HANDLE handle);
int ovtcomm_setRetryCnt(OVTCOMM_HANDLE handle, int retries);
int ovtcomm_getRetryCnt(OVTCOMM_HANDLE handle);
int ovtcomm_setMode(OVTCOMM_HANDLE handle, uint32_t mode);
int ovtcomm_getMode(OVTCOMM_HANDLE handle, uint32_t* mode);
int ovtcomm_setMsgLength(OVTCOMM_HANDLE handle, uint32_t length);
int ovtcomm_getMsgLength(OVTCOMM_HANDLE handle);
int ovtcomm_getMaxMsgLenth(void);
int ovtcomm_reset(OVTCOMM_HANDLE handle);

int ovtcomm_portStatus(OVTCOMM_HANDLE handle);
int ovtcomm_portLastOpenState(OVTCOMM_HANDLE handle);
int ovtcomm_PortError(OVTCOMM_HANDLE handle, char* buffer, uint32_t size);
int ovtcomm_getPortString(OVTCOMM_HANDLE handle, char* buffer, uint32_t size);
int ovtcomm_register_port(OVTCOMM_HANDLE handle);
int ovtcomm_unregister_port(OVTCOMM_HANDLE handle);

int ovtcomm_XBeeAESReset(OVTCOMM_HANDLE handle);
/* 4: not known yet, 3: encrypted, 2: plain. */
int ovtcomm_autoDetectXBeeAES(OVTCOMM_HANDLE handle);

const char* ovtcomm_strerror(int code);
uint16_t crc_calc(uint16_t seed, const void* buffer, uint32_t count);

/* The port lock for one exchange on a shared serial port. */
int ovtcomm_lockPort(OVTCOMM_HANDLE handle);
int ovtcomm_unlockPort(OVTCOMM_HANDLE handle);
/* Radio packets out; the frame reader's source of bytes. */
int ovtcomm_sendXBee(OVTCOMM_HANDLE handle, const void* frame, uint32_t size);
int ovtcomm_portRead(OVTCOMM_HANDLE handle, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
                     uint32_t timeout);
int ovtcomm_readXBee(OVTCOMM_HANDLE handle, uint32_t startTime, uint32_t timeout);

#ifdef __cplusplus
}

namespace qe::toollink {
/* Where the frame and radio readers take their bytes: the handle's port, or
 * another source (the fuzz harness). Same contract as port_read. */
using ByteSource = int (*)(void* context, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
                           uint32_t timeout);
void ovtcomm_setByteSource(OVTCOMM_HANDLE handle, ByteSource source, void* context);
/* Sets the message counter (it counts on from there). */
void ovtcomm_setMessageCounter(uint16_t value);
}  // namespace qe::toollink
#endif

#endif
