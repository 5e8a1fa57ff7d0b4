/* Byte order of tool payloads: every payload's multi-byte fields are
 * converted in place between the PC's order and the wire's, by command,
 * through the tables of payload_tables.h. Converting twice restores the
 * bytes. Only fields that lie wholly inside the payload are touched. */
#ifndef QE_TOOLLINK_SIM_COMM_H
#define QE_TOOLLINK_SIM_COMM_H

#include <stddef.h>
#include <stdint.h>

#include "toollink/payload_tables.h"
#include "toollink/tmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Applies one table to the record at `data`. */
void Endian(const ST_DESC* table, void* data);
/* Converts the payload of a request frame (its length in host order). */
void SimOnMsg(T_MSG* frame);
/* Converts the payload of a reply (its length in host order) by the request
 * it answers (as built: its length big-endian). */
void SimOnRpl(const T_MSG* request, T_MSG* reply);

#ifdef __cplusplus
}

namespace qe::toollink {
/* Applies a table to the fields that lie wholly inside `size` bytes. */
void endian_within(const ST_DESC* table, uint8_t* data, size_t size);
/* The conversions on a bare payload. */
void convert_request(uint8_t cmd, uint8_t* payload, size_t length);
void convert_reply(uint8_t request_cmd, const uint8_t* request_payload, size_t request_length, uint8_t reply_cmd,
                   uint8_t* payload, size_t length);
}  // namespace qe::toollink
#endif

#endif
