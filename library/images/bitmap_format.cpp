// BMP headers and their byte-order rule, bytes per line, image types by content
// and by extension, icon directory entries and the sizes images state.
#include <cctype>
#include <cstring>
#include <limits>

#include "library/images/bitmap_internal.h"
#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe::image {
namespace {

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }

// A file header whose data offset reads above 0xFFFF was written in the other order.
bool swap_file(qe_bitmap_fileheader& h) {
  if (h.offset <= 0xFFFF) return false;
  h.type = swap16(h.type);
  h.size = swap32(h.size);
  h.offset = swap32(h.offset);
  return true;
}

// An info header whose bit count reads above 32 was written in the other order.
bool swap_info(qe_bitmap_infoheader& h) {
  if (h.bit_count <= 32) return false;
  h.size = swap32(h.size);
  h.width = int32_t(swap32(uint32_t(h.width)));
  h.height = int32_t(swap32(uint32_t(h.height)));
  h.planes = swap16(h.planes);
  h.bit_count = swap16(h.bit_count);
  h.compression = swap32(h.compression);
  h.image_size = swap32(h.image_size);
  h.x_pels_per_meter = int32_t(swap32(uint32_t(h.x_pels_per_meter)));
  h.y_pels_per_meter = int32_t(swap32(uint32_t(h.y_pels_per_meter)));
  h.colors_used = swap32(h.colors_used);
  h.colors_important = swap32(h.colors_important);
  return true;
}

bool letter(uint8_t c, char upper) { return c == uint8_t(upper) || c == uint8_t(upper + 32); }

}  // namespace

uint64_t bytes_per_line(int64_t w, int64_t bits) {
  if (w < 0) w = 0;
  const uint64_t u = uint64_t(w);
  switch (bits) {
    case 1: return (u + 31) / 32 * 4;
    case 4: return (u + 7) / 8 * 4;
    case 8: return (u + 3) & ~uint64_t{3};
    case 15:
    case 16: return (2 * u + 3) & ~uint64_t{3};
    case 24: return (3 * u + 3) & ~uint64_t{3};
    case 32: return 4 * u;
    default: return u;
  }
}

void read_header(const uint8_t* p, qe_bitmap_fileheader& file, qe_bitmap_infoheader& info) {
  file.type = le16(p);
  file.size = le32(p + 2);
  file.reserved1 = le16(p + 6);
  file.reserved2 = le16(p + 8);
  file.offset = le32(p + 10);
  const uint8_t* q = p + 14;
  info.size = le32(q);
  info.width = int32_t(le32(q + 4));
  info.height = int32_t(le32(q + 8));
  info.planes = le16(q + 12);
  info.bit_count = le16(q + 14);
  info.compression = le32(q + 16);
  info.image_size = le32(q + 20);
  info.x_pels_per_meter = int32_t(le32(q + 24));
  info.y_pels_per_meter = int32_t(le32(q + 28));
  info.colors_used = le32(q + 32);
  info.colors_important = le32(q + 36);
  swap_file(file);
  swap_info(info);
}

void write_header(uint8_t* p, const qe_bitmap_fileheader& file, const qe_bitmap_infoheader& info) {
  put_le16(p, file.type);
  put_le32(p + 2, file.size);
  put_le16(p + 6, file.reserved1);
  put_le16(p + 8, file.reserved2);
  put_le32(p + 10, file.offset);
  uint8_t* q = p + 14;
  put_le32(q, info.size);
  put_le32(q + 4, uint32_t(info.width));
  put_le32(q + 8, uint32_t(info.height));
  put_le16(q + 12, info.planes);
  put_le16(q + 14, info.bit_count);
  put_le32(q + 16, info.compression);
  put_le32(q + 20, info.image_size);
  put_le32(q + 24, uint32_t(info.x_pels_per_meter));
  put_le32(q + 28, uint32_t(info.y_pels_per_meter));
  put_le32(q + 32, info.colors_used);
  put_le32(q + 36, info.colors_important);
}

uint64_t pixel_bytes(const qe_bitmap_infoheader& info) {
  const int64_t rows = info.height < 0 ? -int64_t(info.height) : int64_t(info.height);
  return bytes_per_line(info.width, info.bit_count) * uint64_t(rows);
}

uint64_t file_size(const qe_bitmap_fileheader& file, const qe_bitmap_infoheader& info) {
  return pixel_bytes(info) + file.offset;
}

uint32_t saturate32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }

std::optional<BmpView> parse_bmp(Bytes data) {
  if (data.size() < kHeaderSize || image_type(data.data(), data.size()) != QE_IMAGE_BMP) return std::nullopt;
  BmpView v;
  read_header(data.data(), v.file, v.info);
  const auto& info = v.info;
  const int bits = info.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (info.compression != 0 && info.compression != 3) return std::nullopt;
  if (info.width <= 0 || info.height == 0 || info.height == std::numeric_limits<int32_t>::min())
    return std::nullopt;
  v.width = info.width;
  v.top_down = info.height < 0;
  v.height = v.top_down ? -info.height : info.height;
  v.bit_count = bits;
  const uint64_t line = bytes_per_line(v.width, bits);
  const uint64_t offset = v.file.offset;
  if (offset < kHeaderSize || offset > data.size()) return std::nullopt;
  if (line == 0 || uint64_t(v.height) > (data.size() - offset) / line) return std::nullopt;
  v.line = size_t(line);
  v.pixels = data.data() + offset;
  if (bits <= 8) {
    // Palette between the headers (of the size they state) and the pixel data.
    const uint64_t header_end = 14 + uint64_t(info.size < 40 ? 40 : info.size);
    uint64_t count = info.colors_used ? info.colors_used : (1u << bits);
    if (count > (1u << bits)) count = 1u << bits;
    if (header_end > offset) return std::nullopt;
    const uint64_t room = (offset - header_end) / 4;
    if (room == 0) return std::nullopt;
    v.palette = data.data() + header_end;
    v.palette_count = size_t(count < room ? count : room);
  }
  return v;
}

int image_type(const uint8_t* d, size_t n) {
  if (!d || !_qe_addr_check(intptr_t(d))) return QE_IMAGE_OTHER;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return QE_IMAGE_JPEG;
  if (n >= 4 && d[0] == 0x89 && d[1] == 0x50 && d[2] == 0x4E && d[3] == 0x47) return QE_IMAGE_PNG;
  if (n >= 2 && ((letter(d[0], 'B') && letter(d[1], 'M')) || (letter(d[0], 'M') && letter(d[1], 'B'))))
    return QE_IMAGE_BMP;
  if (n >= 3 && letter(d[0], 'G') && letter(d[1], 'I') && letter(d[2], 'F')) return QE_IMAGE_OTHER;
  if (n >= 19 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && d[4] != 0 && d[5] == 0 && d[18] >= 22)
    return QE_IMAGE_ICON_FILE;
  if (n >= 8) {
    uint32_t first = le32(d), second = le32(d + 4);
    if (first > 0xFFFF) second = __builtin_bswap32(second);
    if (second == 52) return QE_IMAGE_VECTOR_OBJECT;
  }
  return QE_IMAGE_OTHER;
}

int icon_entry_count(const uint8_t* d, size_t n) {
  if (n < 6) return 0;
  const int count = int8_t(d[4]);
  return count < 0 ? 0 : count;
}

std::optional<qe_icon_entry> icon_entry(const uint8_t* d, size_t n, int i) {
  if (i < 0 || i >= icon_entry_count(d, n)) return std::nullopt;
  const size_t at = 6 + size_t(i) * kIconEntrySize;
  if (n < at + kIconEntrySize) return std::nullopt;
  const uint8_t* p = d + at;
  qe_icon_entry e{p[0], p[1], p[2], p[3], le16(p + 4), le16(p + 6), le32(p + 8), le32(p + 12)};
  if (e.data_size > 0xFFFFFF) {
    e.planes = __builtin_bswap16(e.planes);
    e.bit_count = __builtin_bswap16(e.bit_count);
    e.data_size = __builtin_bswap32(e.data_size);
    e.data_offset = __builtin_bswap32(e.data_offset);
  }
  return e;
}

int64_t stated_size(const uint8_t* d, size_t n) {
  switch (image_type(d, n)) {
    case QE_IMAGE_BMP: {
      if (n < kHeaderSize) return 0;
      qe_bitmap_fileheader file;
      qe_bitmap_infoheader info;
      read_header(d, file, info);
      return int64_t(file_size(file, info));
    }
    case QE_IMAGE_ICON_FILE: {
      int64_t end = 0;
      for (int i = 0; i < icon_entry_count(d, n); i++) {
        auto e = icon_entry(d, n, i);
        if (!e) return 0;
        end = std::max(end, int64_t(e->data_offset) + int64_t(e->data_size));
      }
      return end;
    }
    case QE_IMAGE_VECTOR_OBJECT:
      return vector_object_size(const_cast<uint8_t*>(d), n == SIZE_MAX ? -1 : long(std::min<size_t>(n, 0x7FFFFFFF)));
    default: return 0;
  }
}

int type_of_name(const char* name) {
  if (!name) return QE_IMAGE_OTHER;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return QE_IMAGE_OTHER;
  const size_t len = std::strlen(dot + 1);
  if (len != 3 && len != 4) return QE_IMAGE_OTHER;
  char ext[5] = {};
  for (size_t i = 0; i < len; i++) ext[i] = char(std::tolower((unsigned char)dot[1 + i]));
  static const struct {
    const char* ext;
    int type;
  } table[] = {{"bmp", QE_IMAGE_BMP},   {"qvo", QE_IMAGE_VECTOR_OBJECT}, {"png", QE_IMAGE_PNG},
               {"jpg", QE_IMAGE_JPEG},  {"jpeg", QE_IMAGE_JPEG},         {"ico", QE_IMAGE_ICON_FILE}};
  for (const auto& row : table)
    if (std::strcmp(ext, row.ext) == 0) return row.type;
  return QE_IMAGE_OTHER;
}

std::vector<uint8_t> read_whole(int id) {
  std::vector<uint8_t> data;
  if (id < 0) return data;
  const long size = qe_get_size(id);
  if (size > 0 && size < 0x7FFFFFF0) {
    data.resize(size_t(size));
    if (qe_read(id, data.data(), int(size)) != size) data.clear();
  }
  qe_close(id);
  return data;
}

void* heap_copy(Bytes bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFF0u) return nullptr;
  void* p = qe_alloc(-long(bytes.size()));
  if (p) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

uint8_t* new_bmp(int32_t width, int32_t height, int bits, bool top_down, size_t extra, size_t* out_size) {
  if (width <= 0 || height <= 0) return nullptr;
  const uint64_t line = bytes_per_line(width, bits);
  const uint64_t offset = kHeaderSize + (bits == 8 ? kPalette8Size : 0);
  if (line > (0x7FFFFFF0u - offset - extra) / uint64_t(height)) return nullptr;
  const uint64_t size = offset + line * uint64_t(height);
  auto* p = static_cast<uint8_t*>(qe_alloc(long(size + extra)));
  if (!p) return nullptr;
  qe_bitmap_fileheader file{0x4D42, uint32_t(size), 0, 0, uint32_t(offset)};
  qe_bitmap_infoheader info{};
  info.size = 40;
  info.width = width;
  info.height = top_down ? -height : height;
  info.planes = 1;
  info.bit_count = uint16_t(bits);
  info.image_size = uint32_t(line * uint64_t(height));
  if (bits == 8) info.colors_used = info.colors_important = 256;
  write_header(p, file, info);
  if (out_size) *out_size = size_t(size);
  return p;
}

WantedSize& wanted_size() {
  static WantedSize size;
  return size;
}

}  // namespace qe::image

using namespace qe::image;

QE_API int qe_swap_fileheader(qe_bitmap_fileheader* header, int direction) {
  if (!header || (direction != 0 && direction != 1)) return 0;
  return swap_file(*header) ? 1 : 0;
}

QE_API int qe_swap_bitmapinfo(qe_bitmap_infoheader* header, int direction) {
  if (!header || (direction != 0 && direction != 1)) return 0;
  return swap_info(*header) ? 1 : 0;
}

QE_API long qe_calculate_bytesperline(long width, long bit_count) {
  return long(saturate32(bytes_per_line(width, bit_count)));
}

QE_API long qe_write_bitmap_structur(intptr_t destination, const qe_bitmap_fileheader* file,
                                     const qe_bitmap_infoheader* info) {
  if (!file || !info) return -1;
  uint8_t bytes[kHeaderSize];
  write_header(bytes, *file, *info);
  if (_qe_addr_check(destination)) {
    std::memcpy(reinterpret_cast<void*>(destination), bytes, kHeaderSize);
    return kHeaderSize;
  }
  const int id = int(destination);
  if (qe_lseek(id, 0, 0) != 0) return -1;
  if (qe_write(id, bytes, kHeaderSize) != long(kHeaderSize)) return -1;
  return kHeaderSize;
}

QE_API long qe_read_bitmap_structur(intptr_t source, qe_bitmap_fileheader* file, qe_bitmap_infoheader* info) {
  if (!info) return -1;
  uint8_t bytes[kHeaderSize] = {};
  if (_qe_addr_check(source)) {
    std::memcpy(bytes, reinterpret_cast<const void*>(source), kHeaderSize);
  } else if (qe_read(int(source), bytes, kHeaderSize) != long(kHeaderSize)) {
    return -1;  // a file shorter than the header states nothing
  }
  qe_bitmap_fileheader f;
  read_header(bytes, f, *info);
  info->image_size = saturate32(pixel_bytes(*info));
  f.size = saturate32(file_size(f, *info));
  if (file) *file = f;
  return kHeaderSize;
}

QE_API long qe_calculate_bitmap_size(intptr_t source) {
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  if (qe_read_bitmap_structur(source, &file, &info) < 0) return 0;
  return long(file.size);
}

QE_API long qe_get_image_size(const void* image) {
  return long(stated_size(static_cast<const uint8_t*>(image), SIZE_MAX));
}

QE_API int qe_read_icon_structur(const void* icon_file, qe_icon_entry* entry, int n) {
  if (!icon_file || !entry) return -1;
  auto e = icon_entry(static_cast<const uint8_t*>(icon_file), SIZE_MAX, n);
  if (!e) return -1;
  *entry = *e;
  return n;
}

QE_API int qe_get_bitmap_infoheader_from_fileW(const qe_wchar* name, qe_bitmap_infoheader* info) {
  if (!info) return -1;
  const int id = qe_openW(name, 0x400);
  if (id < 0) return -1;
  const long r = qe_read_bitmap_structur(id, nullptr, info);
  qe_close(id);
  return r < 0 ? -1 : 0;
}

QE_API int qe_get_bitmap_infoheader_from_fileA(const char* name, qe_bitmap_infoheader* info) {
  qe_wchar* w = qe_alloc_wcs_filename_from_mb(name);
  const int r = w ? qe_get_bitmap_infoheader_from_fileW(w, info) : -1;
  qe_free(w);
  return r;
}

QE_API int qe_get_image_type(const void* image) { return image_type(static_cast<const uint8_t*>(image), SIZE_MAX); }

QE_API int qe_get_bitmap_formatA(const char* name) { return type_of_name(name); }

QE_API int qe_get_bitmap_formatW(const qe_wchar* name) {
  char* n = qe_alloc_mb_filename_from_wcs(name);
  const int r = type_of_name(n);
  qe_free(n);
  return r;
}

QE_API void qe_set_image_size(int width, int height) {
  wanted_size() = {width > 0 ? width : 0, height > 0 ? height : 0};
}
