/* Basic types and constants shared by every family of the API. */
#ifndef QE_TYPES_H
#define QE_TYPES_H

#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
typedef char16_t qe_wchar; /* 16-bit text is UTF-16 */
#else
#include <uchar.h>
typedef char16_t qe_wchar;
#endif

/* The answer of a failed API call. */
#define QE_FAILURE ((int32_t)0xff439eb2)

/* Shared areas store server "addresses" as this base plus an offset inside the area. */
#define QE_PSEUDO_BASE 0x10000000

/* Protocol version of client and server. */
#define QE_VERSION 7406

/* Modifier bits of key codes. */
#define QE_ALT 0x10000
#define QE_CTRL 0x20000
#define QE_SHIFT 0x40000

#endif
