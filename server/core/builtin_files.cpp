#include "builtin_files.h"

#include <cstring>

#include "library/compression/gzip.h"
#include "library/core/heap.h"

namespace qe {
namespace {

constexpr size_t kMaxPath = 255;

const BuiltinFile* find_builtin_file(const char* path) {
  size_t n = std::strlen(path);
  for (const BuiltinFile& f : builtin_files)
    if (std::strcmp(f.path, path) == 0) return &f;
  for (const BuiltinFile& f : builtin_files) {
    size_t m = std::strlen(f.path);
    if (n < m && std::memcmp(f.path + m - n, path, n) == 0) return &f;
  }
  return nullptr;
}

// The one-shot loop of the compression streams; true when exactly the file's size came out.
bool inflate_into(const BuiltinFile& f, uint8_t* out) {
  if (!f.compressed) {
    std::memcpy(out, f.data, size_t(f.size));
    return true;
  }
  gzip_ctrl(GZIP_ALLOC, -1);
  long status = 0;
  long total = 0;
  long n = gzip_decompress(&status, f.stored_size, f.data, f.stored_size, out, f.size);
  while (n > 0) {
    total += n;
    if ((status & GZIP_INPUT_DATA_REQUIRED) || total >= f.size) break;
    n = gzip_decompress(&status, f.stored_size, nullptr, 0, out + total, f.size - total);
  }
  gzip_ctrl(GZIP_FREE, -1);
  return n >= 0 && !(status & GZIP_ERROR) && total == f.size;
}

}  // namespace

int builtin_file_count() { return kBuiltinFileCount; }

void* get_builtin_file(const char* path, int inflate, int32_t* size, int32_t, void* buffer) {
  if (!path || std::strlen(path) > kMaxPath) return nullptr;
  const BuiltinFile* f = find_builtin_file(path);
  if (!f) return nullptr;
  if (size) *size = f->size;
  if (!inflate) {
    if (!buffer) return const_cast<uint8_t*>(f->data);
    std::memcpy(buffer, f->data, size_t(f->stored_size));
    return buffer;
  }
  bool own = buffer == nullptr;
  if (own) {
    // A stored size that is not smaller than the inflated one is refused.
    if (f->stored_size >= f->size) return nullptr;
    buffer = qe_alloc(-long(f->size));
    if (!buffer) return nullptr;
  }
  if (inflate_into(*f, static_cast<uint8_t*>(buffer))) return buffer;
  if (own) qe_free(buffer);
  return nullptr;
}

}  // namespace qe
