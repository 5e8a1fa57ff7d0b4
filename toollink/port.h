/* The port layer: one byte-stream interface over serial lines and TCP
 * connections, named by URI strings ("tcp://10.0.0.5:4001", "COM3:38400",
 * ...). One table of MAX_PORTS ports serves the process; each port may have
 * up to MAX_PORT_CLIENTS users and one worker thread that keeps it connected
 * and, for serial lines, moves bytes between the line and two rings. Every
 * serial user keeps its own read position in its handle and sees every byte
 * that arrives after it opened.
 *
 * Results are 1 for success and negative otherwise unless stated. Times are
 * ticks of 10 ms; start times are millisecond tick counts (clock_getTick). */
#ifndef QE_TOOLLINK_PORT_H
#define QE_TOOLLINK_PORT_H

#include <stdint.h>

#include "toollink/osfunc.h"

#define MAX_PORTS 32
#define MAX_PORT_CLIENTS 8
#define PORT_NAME_LEN 256
#define PORT_DEFAULT_PORT 4001
#define PORT_READ_BUFFER 131072
#define PORT_WRITE_BUFFER 131072
#define MAX_ERROR_CONNECTION_LEN 64

#define PORT_TCP_SCHEME "tcp://"
#define PORT_UDP_SCHEME "udp://"
#define PORT_SERIAL_SCHEME "serial://"
#define PORT_COM_PRESET "COM"

/* Port types of a split name. */
#define PORT_TYPE_NONE 0
#define PORT_TYPE_TCP 1
#define PORT_TYPE_UDP 2
#define PORT_TYPE_SERIAL 3
#define PORT_TYPE_MAX 4

/* Handshake modes of a serial name (recorded, not applied to the line). */
#define SER_HSMODE_RTSON 0
#define SER_HSMODE_OFF 1
#define SER_HSMODE_ON 2

/* PORT_STATUS bits. */
#define PORT_STATUS_CONNECTED 1
#define PORT_STATUS_RESET 2
#define PORT_STATUS_HOSTUNREACHABLE 4
#define PORT_STATUS_CONNECTION_REJECTED 8
#define PORT_STATUS_CONNECTION_TIMED_OUT 16
#define PORT_STATUS_CONNECTION_UNKNOWN 32
#define PORT_STATUS_CONNECTION_INPROGRESS 64

/* PORT_CONNECTION_TYPE. */
#define PORT_CONNECTION_UNKNOWN 0
#define PORT_CONNECTION_TCP 1
#define PORT_CONNECTION_UDP 2
#define PORT_CONNECTION_SERIAL 3

/* Bits 24..31: the slot; bits 0..23: the user's read position. */
typedef uint32_t PORT_HANDLE;
#define PORT_HANDLE_MASK 0x00FFFFFFu
#define INVALID_PORT_HANDLE 0xFFFFFFFFu
/* Every handle from this value on is invalid. */
#define PORT_HANDLE_LIMIT 0x20000000u

typedef struct _PORT_SPLIT_URI_SERIAL {
  uint8_t ucPort;
  uint32_t ulBaudrate;
  uint32_t enHandshake; /* SER_HSMODE_ */
} _PORT_SPLIT_URI_SERIAL;

typedef struct _PORT_SPLIT_URI_IP {
  char acRemoteIP[PORT_NAME_LEN];
  uint16_t usRemotePort;
  char acLocalIP[PORT_NAME_LEN];
  uint16_t usLocalPort;
} _PORT_SPLIT_URI_IP;

typedef struct PORT_SPLIT_URI {
  uint32_t enType; /* PORT_TYPE_ */
  _PORT_SPLIT_URI_SERIAL stSerial;
  _PORT_SPLIT_URI_IP stIP;
} PORT_SPLIT_URI;

#ifdef __cplusplus
extern "C" {
#endif

int port_startup(void);
int port_cleanup(void);

/* -1 without arguments or for a name that cannot be split or opened (UDP),
 * -2 for a name of PORT_NAME_LEN characters or more, -3 with no free slot,
 * -4 when the port already has MAX_PORT_CLIENTS users, -6 when the worker
 * thread cannot start. */
int port_open(PORT_HANDLE* handle, const char* name);
int port_close(PORT_HANDLE* handle);
/* Serial: 1 with *read the bytes that arrived before the deadline (up to
 * count). TCP: 1 with exactly count bytes, else -1. */
int port_read(PORT_HANDLE* handle, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
              uint32_t timeout);
int port_write(PORT_HANDLE* handle, const void* data, uint32_t count, uint32_t* written, uint32_t timeout);
int port_flush(PORT_HANDLE* handle, uint32_t timeout);
int port_forceSend(PORT_HANDLE* handle);
int port_purge(PORT_HANDLE* handle);
int port_wait(PORT_HANDLE* handle);
int port_getAvailBytes(PORT_HANDLE* handle);
int port_reset(PORT_HANDLE* handle);
int port_getStatus(PORT_HANDLE* handle);
int port_getLastOpenState(PORT_HANDLE* handle);
int port_getPortError(PORT_HANDLE* handle, char* buffer, uint32_t size);
int port_getLastReadTick(PORT_HANDLE* handle, uint32_t* tick);
int port_getUserData(PORT_HANDLE* handle, uint32_t* data);
int port_setUserData(PORT_HANDLE* handle, uint32_t data);
int port_csEnter(PORT_HANDLE* handle);
int port_csLeave(PORT_HANDLE* handle);
int port_getConnectionType(PORT_HANDLE* handle);
/* The name's length, -3 when it does not fit into `size` bytes. */
int port_getPortString(PORT_HANDLE* handle, char* buffer, uint32_t size);

/* 1 when the name splits, else -1. */
int port_splitUri(const char* name, PORT_SPLIT_URI* split);
/* "COMn[:rate][;HS=mode]" (also "COMn;HS=mode" and "COMn;OFF") into the serial part. */
int port_serialSplit(const char* text, PORT_SPLIT_URI* split);
/* host[:port] into ip (PORT_NAME_LEN bytes) and port. */
int port_splitIpString(const char* text, char* ip, uint16_t* port, uint16_t defaultPort);
/* A dotted IPv4 address into network order, without a name lookup. */
int port_resolveHost(const char* host, uint32_t* address);

#ifdef __cplusplus
}
#endif

#endif
