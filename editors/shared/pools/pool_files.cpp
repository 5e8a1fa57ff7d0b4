#include "editors/shared/pools/pool_files.h"

#include <cstring>
#include <string>

#include "library/compression/gzip.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/resources/resources.h"

namespace qe::pools {

namespace {

constexpr int kDirUnits = 256;
constexpr int kFileMode = 1536;

struct DirFile {
  const char16_t* file;
  const char16_t* ext[2];
};
constexpr DirFile kDirFiles[] = {
    {u"/QeResEdIcon.cfg", {u".ico", u".ICO"}},
    {u"/QeResEdBitmap.cfg", {u".bmp", u".BMP"}},
    {u"/QeResEdVectorObject.cfg", {u".qvo", u".QVO"}},
};

char16_t g_dirs[3][kDirUnits];

std::u16string dir_file(DirKind kind) {
  char16_t user[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathW(user) < 0 || !user[0]) return {};
  return std::u16string(user) + kDirFiles[static_cast<int>(kind)].file;
}

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes the edited resource current for a scope.
class EditedResource {
 public:
  EditedResource() : before_(qe_rs_name()) {
    if (pool_context().resource != -1) qe__rs_change(pool_context().resource);
  }
  ~EditedResource() {
    if (before_ != -1) qe__rs_change(before_);
  }
  EditedResource(const EditedResource&) = delete;
  EditedResource& operator=(const EditedResource&) = delete;

 private:
  int before_;
};

// Gzip at level 9 into a block of the picture's size; 0 when it does not fit.
long compress_into(const void* data, long size, uint8_t* out) {
  gzip_ctrl(GZIP_ALLOC, 9);
  long status = 0;
  long n = gzip_compress(&status, size, data, size, out, size);
  long total = n > 0 ? n : 0;
  while (n > 0 && !(status & GZIP_DONE) && total < size) {
    n = gzip_compress(&status, size, nullptr, 0, out + total, size - total);
    if (n > 0) total += n;
  }
  gzip_ctrl(GZIP_FREE, -1);
  if (n < 0 || !(status & GZIP_DONE) || total <= 0 || total >= size) return 0;
  return total;
}

}  // namespace

PoolContext& pool_context() {
  static PoolContext context;
  return context;
}

const char16_t* last_dir(DirKind kind) { return g_dirs[static_cast<int>(kind)]; }

void read_last_dir(DirKind kind, char16_t* path, int size) {
  char16_t* dir = g_dirs[static_cast<int>(kind)];
  if (kind == DirKind::bitmap) picture_filters(nullptr);
  const std::u16string file = dir_file(kind);
  const int id = file.empty() ? -1 : qe_openW(file.c_str(), kFileMode);
  if (id >= 0) {
    uint8_t bytes[(kDirUnits - 1) * 2];
    const int n = qe_read(id, bytes, sizeof bytes);
    qe_close(id);
    // A longer file is cut at 255 units; an odd last byte is no unit.
    if (n >= 2) {
      int units = n / 2;
      for (int i = 0; i < units; ++i) dir[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      dir[units] = 0;
    }
  }
  if (path && size > 0) {
    int i = 0;
    for (; i < size - 1 && dir[i]; ++i) path[i] = dir[i];
    path[i] = 0;
  }
}

void write_last_dir(DirKind kind, const char16_t* path) {
  char16_t* dir = g_dirs[static_cast<int>(kind)];
  if (path) {
    int i = 0;
    for (; i < kDirUnits - 1 && path[i]; ++i) dir[i] = path[i];
    dir[i] = 0;
  }
  const std::u16string file = dir_file(kind);
  if (file.empty()) return;
  const int id = qe_creatW(file.c_str(), kFileMode);
  if (id < 0) return;
  std::u16string text(dir);
  const DirFile& d = kDirFiles[static_cast<int>(kind)];
  if (text.size() > 4 &&
      (text.find(d.ext[0]) != std::u16string::npos || text.find(d.ext[1]) != std::u16string::npos)) {
    const size_t cut = text.find_last_of(u"/\\");
    if (cut != std::u16string::npos) {
      text.resize(cut);
      dir[cut] = 0;
    }
  }
  std::string bytes;
  for (char16_t c : text) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  bytes.append(2, '\0');
  qe_write(id, bytes.data(), static_cast<int>(bytes.size()));
  qe_close(id);
}

void read_last_icon_dir(char16_t* path, int size) { read_last_dir(DirKind::icon, path, size); }
void read_last_bitmap_dir(char16_t* path, int size) { read_last_dir(DirKind::bitmap, path, size); }
void read_last_vector_dir(char16_t* path, int size) { read_last_dir(DirKind::vector, path, size); }
void write_last_icon_dir(const char16_t* path) { write_last_dir(DirKind::icon, path); }
void write_last_bitmap_dir(const char16_t* path) { write_last_dir(DirKind::bitmap, path); }
void write_last_vector_dir(const char16_t* path) { write_last_dir(DirKind::vector, path); }

const char16_t* const* picture_filters(int* count) {
  static const char16_t* const kFilters[] = {u"(*.bmp *.jpg *.png) Pictures", u"(*.bmp) Windows Bitmap",
                                             u"(*.jpg,*.jpeg) JPG/JPEG Format",
                                             u"(*.png) Portable network graphics"};
  if (count) *count = 4;
  return kFilters;
}

void* read_whole_file(const char16_t* path, long* size) {
  if (size) *size = 0;
  if (!path) return nullptr;
  const int id = qe_openW(path, kFileMode);
  if (id < 0) return nullptr;
  const long n = qe_get_size(id);
  void* data = n > 0 && n < 0x7fffffff ? qe_malloc(n) : nullptr;
  if (data && qe_read(id, data, static_cast<int>(n)) != n) {
    qe_free(data);
    data = nullptr;
  }
  qe_close(id);
  if (data && size) *size = n;
  return data;
}

void* load_picture_as_bmp(const char16_t* path, long* size) {
  if (size) *size = 0;
  if (!path) return nullptr;
  const int format = qe_get_bitmap_formatW(path);
  long n = 0;
  void* data = read_whole_file(path, &n);
  if (!data) return nullptr;
  if (format == 10 || format == 11) {
    long out = 0;
    void* converted = format == 10 ? qe_convert_png_to_bmp(data, n, &out, 0) : qe_convert_jpeg_to_bmp(data, n, &out, 0);
    if (converted && out > 0) {
      qe_free(data);
      data = converted, n = out;
    } else {
      // A broken PNG or JPEG is no BMP either.
      if (converted) qe_free(converted);
      qe_free(data);
      return nullptr;
    }
  }
  tidy_bmp_palette(static_cast<uint8_t*>(data), n);
  if (size) *size = n;
  return data;
}

void set_standard_palette(uint8_t* palette) {
  static constexpr uint8_t kRgb[16][3] = {{0, 0, 0},       {191, 0, 0},   {0, 191, 0},   {191, 191, 0},
                                          {0, 0, 191},     {191, 0, 191}, {0, 191, 191}, {128, 128, 128},
                                          {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    palette[4 * i] = kRgb[i][2], palette[4 * i + 1] = kRgb[i][1], palette[4 * i + 2] = kRgb[i][0];
    palette[4 * i + 3] = 0;
  }
}

int tidy_bmp_palette(uint8_t* bmp, long size) {
  constexpr long kPixels = 14 + 40 + 1024;
  if (!bmp || size < kPixels || bmp[0] != 'B' || bmp[1] != 'M') return 0;
  if ((bmp[28] | bmp[29] << 8) != 8 || get32(bmp + 30) != 0 || get32(bmp + 10) != kPixels) return 0;
  const int64_t width = static_cast<int32_t>(get32(bmp + 18));
  int64_t height = static_cast<int32_t>(get32(bmp + 22));
  if (height < 0) height = -height;
  if (width <= 0 || height == 0) return 0;
  int64_t count = get32(bmp + 34);
  if (count == 0) count = ((width + 3) & ~int64_t{3}) * height;
  // A header that claims more pixels than the file holds is left alone.
  if (count > size - kPixels) return 0;
  uint8_t* palette = bmp + 54;
  uint8_t* pixels = bmp + kPixels;

  bool used[256] = {};
  for (int64_t i = 0; i < count; ++i) used[pixels[i]] = true;
  uint8_t compact[1024] = {};
  uint8_t map[256] = {};
  int n = 0;
  for (int c = 0; c < 256; ++c)
    if (used[c]) {
      std::memcpy(compact + 4 * n, palette + 4 * c, 4);
      map[c] = static_cast<uint8_t>(n++);
    }

  // Equal colours share the first index; the zero rest counts as a colour too.
  uint8_t distinct[1024] = {};
  uint8_t merge[256] = {};
  int d = 0;
  for (int c = 0; c < 256; ++c) {
    int k = 0;
    while (k < d && std::memcmp(distinct + 4 * k, compact + 4 * c, 4) != 0) ++k;
    if (k == d) std::memcpy(distinct + 4 * d++, compact + 4 * c, 4);
    merge[c] = static_cast<uint8_t>(k);
  }
  for (int64_t i = 0; i < count; ++i) pixels[i] = merge[map[pixels[i]]];
  std::memcpy(palette, distinct, sizeof distinct);
  put32(bmp + 46, static_cast<uint32_t>(d));
  put32(bmp + 50, static_cast<uint32_t>(d));
  return 1;
}

void* store_pool_bitmap(int number, void* bmp, long* size, const char16_t* path) {
  if (!bmp) return nullptr;
  long n = qe_calculate_bitmap_size(reinterpret_cast<intptr_t>(bmp));
  // A header that claims more than the block holds is not believed.
  if (size && *size > 0 && (n <= 0 || n > *size)) n = *size;
  if (n <= 0) return bmp;
  void* block = qe_malloc(n);
  const long packed = block ? compress_into(bmp, n, static_cast<uint8_t*>(block)) : 0;
  EditedResource edited;
  if (packed >= 1) {
    qe_set_bitmap(-4, number, 5, block, -packed);
    qe_free(block);
    return bmp;
  }
  if (block) qe_free(block);
  if (path) {
    long reloaded_size = 0;
    if (void* reloaded = load_picture_as_bmp(path, &reloaded_size)) {
      qe_set_bitmap(-4, number, 5, reloaded, reloaded_size);
      if (size) *size = reloaded_size;
      return reloaded;
    }
  }
  // Without a file to reload the picture is stored as it is.
  qe_set_bitmap(-4, number, 5, bmp, n);
  return bmp;
}

}  // namespace qe::pools
