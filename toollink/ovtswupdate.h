/* Uploading a package to a tool: an enable command with the package header,
 * the image in numbered 1022-byte blocks, and an execute command with the
 * image size and check word. The block and execute records are big-endian on
 * the wire; the package header is little-endian. */
#ifndef QE_TOOLLINK_OVTSWUPDATE_H
#define QE_TOOLLINK_OVTSWUPDATE_H

#include <stdint.h>
#include <stdio.h>

#include "toollink/ovtcfg.h"

#define COMM_SOFT_UPD_BLOCK 1022
#define COMM_SOFT_UPD_EXEC_LEN_0 12
#define TCP_OPTIMIZATION_BIT 0x8000

typedef struct COMM_SOFT_UPD_DATA {
  uint16_t ofs; /* block index */
  uint8_t data[COMM_SOFT_UPD_BLOCK];
} COMM_SOFT_UPD_DATA;

typedef struct COMM_SOFT_UPD_DATA_R {
  uint16_t ofs; /* complement of the block index */
} COMM_SOFT_UPD_DATA_R;

typedef struct COMM_SOFT_UPD_EXEC {
  uint32_t nImgSize;
  uint32_t nImgSize_Check;
  uint16_t nCRC16;
  uint16_t nCRC16_Check;
  uint8_t ucHardware;
  uint8_t ucReserved[3];
  uint32_t nVersion;
  uint32_t nBuild;
} COMM_SOFT_UPD_EXEC;

#ifdef __cplusplus
extern "C" {
#endif

uint16_t read_le16(const uint8_t* p);
uint32_t read_le32(const uint8_t* p);
void write_le16(uint8_t* p, uint16_t value);
/* The transfer on an opened, connected handle; `package` stands at the
 * header. 1 on success, 0 on failure. */
int OvtSwUpdate(OVTCOMM_HANDLE handle, FILE* package, const COMM_CONNECT_R* connectReply);

#ifdef __cplusplus
}

#include <cstddef>
static_assert(sizeof(COMM_SOFT_UPD_DATA) == 1024 && sizeof(COMM_SOFT_UPD_DATA_R) == 2, "block records");
static_assert(sizeof(COMM_SOFT_UPD_EXEC) == 24 && offsetof(COMM_SOFT_UPD_EXEC, nCRC16) == 8 &&
                  offsetof(COMM_SOFT_UPD_EXEC, ucHardware) == COMM_SOFT_UPD_EXEC_LEN_0 &&
                  offsetof(COMM_SOFT_UPD_EXEC, nVersion) == 16 && offsetof(COMM_SOFT_UPD_EXEC, nBuild) == 20,
              "the execute record keeps its layout");

namespace qe::toollink {
/* Wire forms, big-endian. */
void encode_soft_upd_data(const COMM_SOFT_UPD_DATA& block, uint8_t out[sizeof(COMM_SOFT_UPD_DATA)]);
void encode_soft_upd_exec(const COMM_SOFT_UPD_EXEC& exec, uint8_t out[sizeof(COMM_SOFT_UPD_EXEC)]);
/* The name messages give a package read from standard input. */
inline constexpr const char* kStandardInput = "(standard input)";
/* The -u action with its package already open: the package is read whole
 * and checked before the tool is opened; `name` names it in messages. */
int ovt_update_tool(const char* serial, FILE* package, const char* name);
}  // namespace qe::toollink
#endif

#endif
