/* The settings file's position-dependent XOR scheme. It only obscures the
 * file: key and table are fixed for every installation. */
#ifndef QE_TOOLLINK_FRONTEND_OVTCRYPT_H
#define QE_TOOLLINK_FRONTEND_OVTCRYPT_H

#include <stdint.h>

#define OVT_CRYPT_KEY_LEN 8
#define OVT_CRYPT_TABLE_WORDS 256

extern const uint8_t aucCryptKey_m[OVT_CRYPT_KEY_LEN];
/* Read as 1024 bytes: little-endian words. */
extern const uint32_t aulCryptTable_m[OVT_CRYPT_TABLE_WORDS];

#ifdef __cplusplus
extern "C" {
#endif

/* In place; 0, or -1 without data or key. Either one undoes itself. */
int OvtCrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength, const uint32_t* table);
int OvtDecrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength, const uint32_t* table);

#ifdef __cplusplus
}
#endif

#endif
