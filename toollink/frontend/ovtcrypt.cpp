#include "toollink/frontend/ovtcrypt.h"

#include <array>

namespace {

// The table is a fixed pseudo-random sequence; a file reads only with the
// same values that wrote it, so these never change.
constexpr std::array<uint32_t, OVT_CRYPT_TABLE_WORDS> make_table() {
  std::array<uint32_t, OVT_CRYPT_TABLE_WORDS> t{};
  uint32_t x = 0x5A17C3E9u;
  for (auto& w : t) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    w = x;
  }
  return t;
}
constexpr auto kTable = make_table();

uint8_t table_byte(const uint32_t* table, uint32_t entry, uint32_t n) {
  return static_cast<uint8_t>(table[entry & 0xFF] >> (8 * n));
}

void key_step(uint8_t* data, uint32_t length, uint32_t p, const uint8_t* key, uint32_t keyLength) {
  for (uint32_t n = 0; n < keyLength && p + n < length; ++n) data[p + n] ^= key[n];
}

void table_step(uint8_t* data, uint32_t length, uint32_t p, const uint32_t* table) {
  if (!table) return;
  for (uint32_t n = 0; n < 4 && p + n < length; ++n) data[p + n] ^= table_byte(table, p, n);
}

}  // namespace

const uint8_t aucCryptKey_m[OVT_CRYPT_KEY_LEN] = {0x4F, 0xA3, 0x17, 0xD8, 0x62, 0x9B, 0x2C, 0xE5};
const uint32_t aulCryptTable_m[OVT_CRYPT_TABLE_WORDS] = {
#define QE_T(i) kTable[i]
#define QE_T8(i) QE_T(i), QE_T(i + 1), QE_T(i + 2), QE_T(i + 3), QE_T(i + 4), QE_T(i + 5), QE_T(i + 6), QE_T(i + 7)
#define QE_T64(i) QE_T8(i), QE_T8(i + 8), QE_T8(i + 16), QE_T8(i + 24), QE_T8(i + 32), QE_T8(i + 40), QE_T8(i + 48), \
                  QE_T8(i + 56)
    QE_T64(0), QE_T64(64), QE_T64(128), QE_T64(192)
#undef QE_T64
#undef QE_T8
#undef QE_T
};

int OvtCrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength, const uint32_t* table) {
  if (!data || !key) return -1;
  for (uint32_t p = 0; p < length; ++p) {
    key_step(data, length, p, key, keyLength);
    table_step(data, length, p, table);
  }
  return 0;
}

int OvtDecrypt(uint8_t* data, uint32_t length, const uint8_t* key, uint32_t keyLength, const uint32_t* table) {
  if (!data || !key) return -1;
  for (uint32_t p = 0; p < length; ++p) {
    table_step(data, length, p, table);
    key_step(data, length, p, key, keyLength);
  }
  return 0;
}
