/* The tool frame: a 12-byte header and the payload. `length` and `crc16`
 * are big-endian on the wire; `sessionID` and `messageID` travel in the
 * sender's own order (little-endian here) and are never converted. */
#ifndef QE_TOOLLINK_TMSG_H
#define QE_TOOLLINK_TMSG_H

#include <stdint.h>

#define T_MSG_PREAMBLE '['
#define T_MSG_PREAMBLE_RPL ']'
#define T_MSG_HEADER_LENGTH 12
#define T_MAX_MSG_LENGTH 1024
#define T_MAX_MSG_LENGTH_EXTENDED 65524
#define T_EXT_HEADER_LENGTH 4
#define T_MSG_CRC_KEY 0x0101

typedef struct T_MSG {
  uint8_t preamble;
  uint8_t src;
  uint8_t dst;
  uint8_t cmd;
  uint16_t length;
  uint16_t sessionID;
  uint16_t messageID;
  uint16_t crc16;
  uint8_t data[T_MAX_MSG_LENGTH_EXTENDED];
} T_MSG;

/* An extended frame (command 219): the payload starts with this header. */
typedef struct T_EXT_HEADER {
  uint8_t groupID;
  uint8_t itemID;
  uint16_t reserved;
} T_EXT_HEADER;

typedef struct T_MSG_EX {
  uint8_t preamble;
  uint8_t src;
  uint8_t dst;
  uint8_t cmd;
  uint16_t length;
  uint16_t sessionID;
  uint16_t messageID;
  uint16_t crc16;
  T_EXT_HEADER ext;
  uint8_t data[T_MAX_MSG_LENGTH_EXTENDED - T_EXT_HEADER_LENGTH];
} T_MSG_EX;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(T_MSG) == 65536, "a frame buffer holds the longest frame");
static_assert(offsetof(T_MSG, length) == 4 && offsetof(T_MSG, sessionID) == 6 && offsetof(T_MSG, messageID) == 8 &&
                  offsetof(T_MSG, crc16) == 10 && offsetof(T_MSG, data) == 12,
              "the frame header keeps its wire layout");
static_assert(sizeof(T_MSG_EX) == sizeof(T_MSG) && offsetof(T_MSG_EX, data) == 16, "extended frames overlay frames");
#endif

#endif
