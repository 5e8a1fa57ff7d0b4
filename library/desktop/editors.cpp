// Handing data to the editor programs and taking it back.
#include "library/desktop/editors.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/text/text.h"

namespace qe {
namespace {

constexpr qe_wchar kTextMark = 0xFEFF;

// The exchange module of this process, deleted when done.
class Exchange {
 public:
  explicit Exchange(long size) : name_("m" + std::to_string(getpid())) {
    view_ = static_cast<uint8_t*>(qe_create_shared_memory(name_.c_str(), size, 0));
  }
  ~Exchange() {
    if (!view_) return;
    qe_shared_memory_close(name_.c_str());
    qe_free_shared_memory(name_.c_str());
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  uint8_t* view() const { return view_; }
  // Runs the editor named by `format` (module name and process id filled in) to its end.
  int edit(const char* format) const {
    char command[200];
    std::snprintf(command, sizeof command, format, name_.c_str(), long(getpid()));
    return qe_systemA(command, 0);
  }

 private:
  std::string name_;
  uint8_t* view_ = nullptr;
};

std::string temp_image_path(int type) {
  char dir[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(dir) < 0) return {};
  const char* ext = type == QE_IMAGE_BMP             ? ".bmp"
                    : type == QE_IMAGE_VECTOR_OBJECT ? ".qvo"
                    : type == QE_IMAGE_PNG           ? ".png"
                    : type == QE_IMAGE_JPEG          ? ".jpg"
                    : type == QE_IMAGE_ICON_FILE     ? ".ico"
                                                     : "";
  std::string path = dir;
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/temp" + std::to_string(getpid()) + ext;
}

bool write_whole(const std::string& path, const void* data, long n) {
  const int id = qe_creatA(path.c_str(), 0x600);
  if (id < 0) return false;
  const bool ok = qe_write(id, data, int(n)) == n;
  qe_close(id);
  return ok;
}

// The file in a new block (qe_malloc), its size in `n`; NULL when unreadable.
void* read_whole(const std::string& path, long* n) {
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return nullptr;
  const long size = qe_get_size(id);
  void* block = size > 0 ? qe_malloc(size) : nullptr;
  if (block && qe_read(id, block, int(size)) != size) {
    qe_free(block);
    block = nullptr;
  }
  qe_close(id);
  *n = size;
  return block;
}

// Any image but an icon record goes through a file the vector editor opens.
void* edit_through_file(const void* image, long n, long* size) {
  const std::string path = temp_image_path(qe_get_image_type(image));
  if (path.empty() || !write_whole(path, image, n)) return nullptr;
  const std::string command = "QeVecEdit -temp=\"" + path + "\"";
  if (qe_systemA(command.c_str(), 0) == -1) return nullptr;
  long got = 0;
  void* block = read_whole(path, &got);
  if (!block) return nullptr;
  if (size) *size = got;
  if (got == n && std::memcmp(block, image, size_t(n)) == 0) {
    qe_free(block);
    return nullptr;
  }
  return block;
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_edit_textW(qe_wchar* text, int max) {
  if (!text || max < 0) return -1;
  Exchange module((long(max) + 2) * 2);
  auto* units = reinterpret_cast<qe_wchar*>(module.view());
  if (!units) return -1;
  units[0] = kTextMark;
  const long n = std::min<long>(unicode_len(text), max);
  std::copy(text, text + n, units + 1);
  units[n + 1] = 0;
  module.edit("QeWrite -dm=%s -ns -rs=%ld -u");
  const qe_wchar* edited = units + 1;
  const long back = std::find(edited, edited + max, 0) - edited;
  std::copy(edited, edited + back, text);
  text[back] = 0;
  return 0;
}

QE_API int qe_edit_textA(char* text, int max) {
  if (!text || max <= 0) return -1;
  Exchange module(max);
  auto* bytes = reinterpret_cast<char*>(module.view());
  if (!bytes) return -1;
  const size_t n = strnlen(text, size_t(max) - 1);
  std::memcpy(bytes, text, n);
  bytes[n] = 0;
  module.edit("QeWrite -dm=%s -ns -rs=%ld ");
  // An editor that leaves no terminator still gives a terminated text.
  const size_t back = strnlen(bytes, size_t(max) - 1);
  std::memcpy(text, bytes, back);
  text[back] = 0;
  return 0;
}

QE_API int qe_edit_icon(void* data) {
  if (!data) return -1;
  const long n = qe_get_image_size(data);
  if (n <= 0) return -1;
  Exchange module(n);
  if (!module.view()) return -1;
  std::memcpy(module.view(), data, size_t(n));
  module.edit(n == QE_ICON_IMAGE_SIZE ? "QeIconEd -dm=%s -rs=%ld " : "QeVecEdit -dm=%s -rs=%ld ");
  std::memcpy(data, module.view(), size_t(n));
  return 0;
}

QE_API void* qe_edit_image(void* image, int ignored, long* size) {
  (void)ignored;
  if (!image) return nullptr;
  const long n = qe_get_image_size(image);
  if (qe_get_image_type(image) != QE_IMAGE_ICON_FILE || n != QE_ICON_IMAGE_SIZE) {
    // Compressed images state no size of their own: the caller's counts.
    const long bytes = size && *size > 0 ? *size : n;
    return bytes > 0 ? edit_through_file(image, bytes, size) : nullptr;
  }
  std::vector<uint8_t> before(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + n);
  if (qe_edit_icon(image) != 0 || std::memcmp(before.data(), image, size_t(n)) == 0) return nullptr;
  void* block = qe_malloc(n);
  if (block) std::memcpy(block, image, size_t(n));
  return block;
}

}  // extern "C"
