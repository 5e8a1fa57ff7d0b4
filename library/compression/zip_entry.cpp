// Zip local file entries: only the first entry of an archive is read.
#include "library/compression/gzip_internal.h"

namespace qe::gz {
namespace {

// Local file header fields.
constexpr size_t kOffFlags = 6;
constexpr size_t kOffMethod = 8;
constexpr size_t kOffCrc = 14;
constexpr size_t kOffCompressedSize = 18;
constexpr size_t kOffSize = 22;
constexpr size_t kOffNameLength = 26;
constexpr size_t kOffExtraLength = 28;
static_assert(kOffExtraLength + 2 == kZipHeaderSize);

constexpr uint32_t kDescriptorSignature = 0x08074B50;

}  // namespace

bool is_zip_magic(const uint8_t* p) { return p[0] == 0x50 && p[1] == 0x4B && p[2] == 3 && p[3] == 4; }

Parse read_zip_header(const uint8_t* p, size_t n, ZipEntry* entry) {
  if (n < kZipHeaderSize) return Parse::need_more;
  entry->flags = get_le16(p + kOffFlags);
  entry->method = get_le16(p + kOffMethod);
  entry->crc = get_le32(p + kOffCrc);
  entry->compressed_size = get_le32(p + kOffCompressedSize);
  entry->size = get_le32(p + kOffSize);
  entry->header_length = kZipHeaderSize + get_le16(p + kOffNameLength) + get_le16(p + kOffExtraLength);
  if (entry->flags & kZipEncrypted) {
    report("gzip: encrypted zip entry\n");
    return Parse::bad;
  }
  if (entry->method != 0 && entry->method != 8) {
    report("gzip: unsupported compression method %d\n", entry->method);
    return Parse::bad;
  }
  return n < entry->header_length ? Parse::need_more : Parse::ok;
}

Parse read_zip_descriptor(const uint8_t* p, size_t n, ZipEntry* entry, size_t* length) {
  // The signature is optional; without it the descriptor is 4 bytes shorter.
  if (n < 4) return Parse::need_more;
  const bool signed_form = get_le32(p) == kDescriptorSignature;
  *length = signed_form ? kZipDescriptorSize : kZipDescriptorSize - 4;
  if (n < *length) return Parse::need_more;
  const uint8_t* f = signed_form ? p + 4 : p;
  entry->crc = get_le32(f);
  entry->compressed_size = get_le32(f + 4);
  entry->size = get_le32(f + 8);
  return Parse::ok;
}

}  // namespace qe::gz
