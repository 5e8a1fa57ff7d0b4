#include "tools/QeKeyboard/layout_file.h"

#include <cstring>

#include "files/dirs.h"
#include "files/files.h"

namespace qe {
namespace {

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_table(std::vector<uint8_t>& out, const KeyTable& t) {
  for (char16_t u : t) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
}

int file_type(int type_object) {
  if (type_object == kType106) return 106;
  if (type_object == kType102) return 102;
  return 101;
}

int type_object_of(uint32_t type) {
  if (type == 106) return kType106;
  if (type == 102) return kType102;
  return kType101;
}

void put_conjuncts(const char* path, KeyboardLayout& layout) {
  char16_t first = 0;
  if (std::strstr(path, "bn.kbd")) first = 0x09D0;
  else if (std::strstr(path, "hi.kbd")) first = 0x097A;
  if (!first) return;
  for (int i = 0; i < 6; ++i) layout.tables[1][5 + i] = static_cast<char16_t>(first + i);
}

}  // namespace

std::vector<uint8_t> encode_keyboard_layout(const KeyboardLayout& layout) {
  std::vector<uint8_t> out;
  out.reserve(kLayoutFileSize);
  for (uint32_t w : {1u, static_cast<uint32_t>(file_type(layout.type_object)), 20u,
                     static_cast<uint32_t>(kLayoutTableBytes), 4u, static_cast<uint32_t>(kLayoutHeaderSize)})
    put32(out, w);
  for (const KeyTable& t : layout.tables) put_table(out, t);
  return out;
}

bool decode_keyboard_layout(const uint8_t* data, size_t size, uint64_t file_size, KeyboardLayout& layout) {
  if (size < kLayoutHeaderSize || file_size < size) return false;
  uint32_t h[6];
  for (int i = 0; i < 6; ++i) h[i] = get32(data + 4 * i);
  const bool swapped = (h[0] >> 24) != 0;
  if (swapped) qe_swap_long(h, 6);
  const uint32_t type = h[1], per_table = h[3], tables = h[4];
  const int32_t header = static_cast<int32_t>(h[5]);
  // A table holds 192 bytes; a larger count is refused rather than cut.
  if (per_table > kLayoutTableBytes || header < 0) return false;
  if (file_size < uint64_t{tables} * per_table ||
      file_size - uint64_t{tables} * per_table != static_cast<uint64_t>(header))
    return false;
  // Four tables follow the header whatever the count says; a short file
  // leaves the rest zero.
  KeyboardLayout read;
  size_t at = kLayoutHeaderSize;
  for (KeyTable& t : read.tables) {
    const size_t n = at < size ? std::min<size_t>(per_table, size - at) : 0;
    for (size_t i = 0; i < n; ++i) {
      const size_t unit = i / 2;
      const uint16_t byte = data[at + i];
      t[unit] = static_cast<char16_t>(t[unit] | ((i % 2) ? byte << 8 : byte));
    }
    at += n;
    if (swapped) qe_swap_short(t.data(), kScanCount);
  }
  read.type_object = type_object_of(type);
  layout = read;
  return true;
}

int read_keyboard_layout(const char* path, KeyboardLayout& layout) {
  const int id = qe_openA(path, QE_FILE_READ);
  if (id < 0) return -1;
  const long size = qe_get_size(id);
  uint8_t buf[kLayoutFileSize];
  size_t got = 0;
  while (got < sizeof buf) {
    const int n = qe_read(id, buf + got, static_cast<int>(sizeof buf - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  qe_close(id);
  if (size < 0) return -1;
  return decode_keyboard_layout(buf, got, static_cast<uint64_t>(size), layout) ? 0 : -1;
}

int write_keyboard_layout(const char* path, KeyboardLayout& layout) {
  put_conjuncts(path, layout);
  const std::vector<uint8_t> bytes = encode_keyboard_layout(layout);
  const int id = qe_creatA(path, QE_FILE_READ | QE_FILE_WRITE);
  if (id < 0) return -1;
  const int n = qe_write(id, bytes.data(), static_cast<int>(bytes.size()));
  qe_close(id);
  return n == static_cast<int>(bytes.size()) ? 0 : -1;
}

const char16_t* decimal_key_text(const char* path) { return std::strstr(path, "de.kbd") ? u"," : u"."; }

}  // namespace qe
