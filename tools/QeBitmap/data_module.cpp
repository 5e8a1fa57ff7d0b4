// The data module that holds QeBitmap's image.
#include "tools/QeBitmap/data_module.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "library/core/modules.h"
#include "library/images/bitmap.h"

namespace qe::bitmap {
namespace {

constexpr uint64_t kSmallestFile = 54;
// Files beyond this are not images this tool edits (16384 x 16384 x 3 and headers).
constexpr uint64_t kLargestFile = uint64_t(kMaxLoadSide) * kMaxLoadSide * 3 + 4096;

std::string format(const char* text, const std::string& arg) {
  char buffer[4200];
  std::snprintf(buffer, sizeof buffer, text, arg.c_str());
  return buffer;
}

}  // namespace

bool publish(DataModule& module, const std::string& name, const Bytes& bmp, std::string& error, long spare) {
  // A name with a '/' would name another place than the tool's own modules.
  const bool valid = !name.empty() && name.find('/') == std::string::npos;
  if (valid && module.name == name) {
    qe_shared_memory_delete(name.c_str());
    module.name.clear();
  }
  void* view = valid ? qe_shared_memory_create(name.c_str(), long(bmp.size()) + spare, 0) : nullptr;
  if (!view) {
    error = format("Can't creat datamodul\n'%s'\n", name);
    return false;
  }
  std::memcpy(view, bmp.data(), bmp.size());
  if (!module.name.empty() && module.name != name) qe_shared_memory_delete(module.name.c_str());
  module.name = name;
  module.bmp = bmp;
  return true;
}

void remove(DataModule& module) {
  if (!module.name.empty()) qe_shared_memory_delete(module.name.c_str());
  module = {};
}

bool read_image_file(const std::string& path, Image& image, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = format("Can't find '%s'", path);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in || S_ISDIR(st.st_mode)) {
    error = format("Can't open bitmapfile\n'%s'", path);
    return false;
  }
  Bytes data;
  if (uint64_t(st.st_size) >= kSmallestFile && uint64_t(st.st_size) <= kLargestFile)
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (data.size() < kSmallestFile || data.size() != uint64_t(st.st_size)) {
    error = "Error while reading bitmap\n";
    return false;
  }
  auto decoded = decode_file_image(data, qe_get_bitmap_formatA(path.c_str()));
  if (!decoded) {
    error = "Error while reading bitmap\n";
    return false;
  }
  image = std::move(*decoded);
  return true;
}

}  // namespace qe::bitmap
