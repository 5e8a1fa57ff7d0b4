#include "editors/shared/pools/pool_tools.h"

#include <cstring>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/vectors/vector.h"

namespace qe::pools {

namespace {

constexpr int kFileMode = 1536;
constexpr int kWaitForEnd = 2;
constexpr long kHeaderBytes = 52;
constexpr long kBackgroundBytes = 28;

std::string user_dir() {
  char user[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathA(user) < 0) return {};
  return user;
}

std::u16string wide(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

bool write_file(const std::string& path, const void* data, long size, const void* tail = nullptr,
                long tail_size = 0) {
  const int id = qe_creatW(wide(path).c_str(), kFileMode);
  if (id < 0) return false;
  bool ok = qe_write(id, data, static_cast<int>(size)) == size;
  if (ok && tail) ok = qe_write(id, tail, static_cast<int>(tail_size)) == tail_size;
  qe_close(id);
  return ok;
}

std::vector<uint8_t> read_back(const std::string& path) {
  long n = 0;
  void* data = read_whole_file(wide(path).c_str(), &n);
  std::vector<uint8_t> out;
  if (data) out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
  qe_free(data);
  return out;
}

// A whole argument in quotes; a quote inside could not be told from its end.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg)
    if (c != '"') out += c;
  return out + "\"";
}

}  // namespace

std::string temp_name_part(const char* name) {
  std::string out;
  for (const char* p = name; p && *p && out.size() < 63; ++p) {
    const char c = *p;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

std::string bitmap_tool_command(const std::string& file, const char* name, bool create) {
  std::string command = "QeBitmap " + quoted(file) + " " + quoted(std::string("-T=") + (name ? name : ""));
  if (create) command += " \"-creat\"";
  return command;
}

void* edit_with_bitmap_tool(const char* name, void* bmp, long* size, bool create) {
  if (!bmp || !size || *size <= 0) return bmp;
  // Temporary files go to the user's directory, never into the installation.
  const std::string user = user_dir();
  if (user.empty()) return bmp;
  const std::string dir = user + "/TMP";
  qe_mkdirW(wide(dir).c_str());
  const std::string file = dir + "/" + temp_name_part(name) + std::to_string(qe_dll_getpid()) + ".bmp";
  if (!write_file(file, bmp, *size)) return bmp;
  qe_systemA(bitmap_tool_command(file, name, create).c_str(), kWaitForEnd);
  // Sizes and bytes decide: the file times do not tell a save within the same minute.
  const std::vector<uint8_t> back = read_back(file);
  qe_unlinkW(wide(file).c_str());
  const long n = static_cast<long>(back.size());
  if (n == 0 || (n == *size && std::memcmp(back.data(), bmp, static_cast<size_t>(n)) == 0)) return bmp;
  void* out = bmp;
  if (n > *size) {
    out = qe_malloc(n);
    if (!out) return bmp;
    qe_free(bmp);
  }
  std::memcpy(out, back.data(), static_cast<size_t>(n));
  *size = n;
  return out;
}

void* edit_with_vector_editor(int tree, int object, const void* image, long* size) {
  if (!image || !size || *size < kHeaderBytes) return nullptr;
  const std::string user = user_dir();
  if (user.empty()) return nullptr;
  const std::string file = user + "/temp" + std::to_string(qe_dll_getpid()) + ".qvo";
  std::vector<uint8_t> data(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + *size);
  // Without a background record the editor gets one of no colour (254); flag bit 0 says it is there.
  uint8_t background[kBackgroundBytes] = {};
  const bool add_background = !(data[24] & 1);
  if (add_background) {
    background[0] = 254;
    data[24] |= 1;
  }
  if (!write_file(file, data.data(), static_cast<long>(data.size()), add_background ? background : nullptr,
                  add_background ? kBackgroundBytes : 0))
    return nullptr;
  const std::string command = "QeVecEdit \"-temp=" + file + "\"";
  const int started = qe_systemA(command.c_str(), kWaitForEnd);
  std::vector<uint8_t> back = started == -1 ? std::vector<uint8_t>{} : read_back(file);
  qe_unlinkW(wide(file).c_str());
  const long n = static_cast<long>(back.size());
  if (n == 0 || (n == *size && std::memcmp(back.data(), image, static_cast<size_t>(n)) == 0)) return nullptr;
  // The file as written, unsaved, is no change either.
  std::vector<uint8_t> sent = data;
  if (add_background) sent.insert(sent.end(), background, background + kBackgroundBytes);
  if (back == sent) return nullptr;
  void* out = qe_malloc(n);
  if (!out) return nullptr;
  std::memcpy(out, back.data(), static_cast<size_t>(n));
  *size = n;
  if (vector_object* parsed = qe_vector_object_structur_get(out, n)) {
    qe_vector_object_free(parsed);
    if (tree >= 0) qe_vector_object_previewW(out, -n, -1, tree, object);
  }
  return out;
}

}  // namespace qe::pools
