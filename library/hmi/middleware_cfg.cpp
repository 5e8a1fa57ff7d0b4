// The middleware configuration file: per user, the projects the runtime was
// started with and how it reached their middleware, most recent first.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

std::string cfg_path(bool make_dir) {
  char user[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(user) < 0) return {};
  std::string dir = std::string(user) + "/CONFIG";
  if (make_dir) qe_mkdirA(dir.c_str());
  return dir + "/Middleware.cfg";
}

bool read_whole(const std::string& path, std::string* out) {
  int fd = qe_openA(path.c_str(), QE_FILE_READ);
  if (fd < 0) return false;
  char buffer[65536];
  for (int n; (n = qe_read(fd, buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
  qe_close(fd);
  return true;
}

template <size_t N>
bool field(const std::string& line, const char* key, char (&out)[N]) {
  std::string v(line.size() + 1, '\0');
  hmi_cfg_value(line.c_str(), key, v.data(), static_cast<int>(v.size()));
  size_t n = std::strlen(v.c_str());
  bool fits = n < N;
  std::memcpy(out, v.data(), fits ? n : N - 1);
  out[fits ? n : N - 1] = 0;
  return fits;
}

std::vector<middleware_entry> read_entries() {
  std::vector<middleware_entry> entries;
  std::string text;
  std::string path = cfg_path(false);
  if (path.empty() || !read_whole(path, &text)) return entries;
  for (size_t at = text.find("Filename="); at != std::string::npos; at = text.find("Filename=", at)) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
    middleware_entry e{};
    // A cut file name or memory name would name another file or module: such a line is left out.
    bool ok = field(line, "Filename=", e.filename) & field(line, "Memory=", e.memory);
    field(line, "Address=", e.address);
    field(line, "User=", e.user);
    field(line, "Password=", e.password);
    field(line, "Port=", e.port);
    if (ok) entries.push_back(e);
  }
  return entries;
}

bool has_local_table(const hmi_project* p) {
  for (int32_t m = 0; p && p->models && m < p->model_count; ++m)
    if (p->models[m].class_name && std::strcmp(p->models[m].class_name, "Local") == 0 && p->models[m].node_count > 0)
      return true;
  return false;
}

void copy_field(char* dst, size_t room, const char* src) {
  std::snprintf(dst, room, "%s", src ? src : "");
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_compare_names(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    int x = std::toupper(static_cast<unsigned char>(*a)), y = std::toupper(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return x - y;
  }
}

QE_API int hmi_cfg_value(const char* line, const char* key, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  if (!line || !key || !out || size <= 0) return 0;
  const char* at = std::strstr(line, key);
  if (!at) return 0;
  const char* open = std::strchr(at + std::strlen(key), '"');
  if (!open) return static_cast<int>(at - line) + 1;
  const char* close = std::strchr(open + 1, '"');
  size_t n = close ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1);
  while (n > 0 && (open[n] == ' ' || open[n] == '\t')) --n;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(out, open + 1, n);
  out[n] = 0;
  return static_cast<int>(at - line) + 1;
}

QE_API middleware_entry* HMI_GetModelsFromCfg(int32_t* count) {
  if (count) *count = 0;
  std::string path = cfg_path(false);
  std::string text;
  if (path.empty() || !read_whole(path, &text)) return nullptr;
  std::vector<middleware_entry> entries = read_entries();
  auto* out = static_cast<middleware_entry*>(qe_calloc(entries.empty() ? 1 : static_cast<long>(entries.size()),
                                                       sizeof(middleware_entry)));
  if (!out) return nullptr;
  if (!entries.empty()) std::memcpy(out, entries.data(), entries.size() * sizeof(middleware_entry));
  if (count) *count = static_cast<int32_t>(entries.size());
  return out;
}

QE_API void HMI_SaveCfg(const hmi_project* project, const char* file_name, const char* address, const char* user,
                        const char* password, long port) {
  if (!file_name) return;
  std::string path = cfg_path(true);
  if (path.empty()) return;
  std::vector<middleware_entry> entries = read_entries();
  size_t found = entries.size();
  for (size_t i = 0; i < entries.size(); ++i)
    if (hmi_compare_names(entries[i].filename, file_name) == 0) {
      found = i;
      break;
    }
  if (found < entries.size()) {
    middleware_entry e = entries[found];
    entries.erase(entries.begin() + static_cast<long>(found));
    entries.insert(entries.begin(), e);
  } else {
    entries.insert(entries.begin(), middleware_entry{});
  }
  if (entries.size() > 1) {
    DisplayNameCleared cleared;
    for (size_t i = 1; i < entries.size(); ++i) {
      if (entries[i].memory[0] && qe_shared_memory_open(entries[i].memory)) {
        qe_shared_memory_close(entries[i].memory);
        continue;
      }
      entries[i].filename[0] = 0;
    }
  }
  middleware_entry& first = entries.front();
  copy_field(first.filename, sizeof first.filename, file_name);
  if (address) copy_field(first.address, sizeof first.address, address);
  if (user) copy_field(first.user, sizeof first.user, user);
  if (password) copy_field(first.password, sizeof first.password, password);
  std::snprintf(first.port, sizeof first.port, "%ld", port);
  char table[1024];
  if (has_local_table(project) && hmi_local_table_name(project, table, sizeof table) > 0)
    copy_field(first.memory, sizeof first.memory, table);

  // The password stands in plain text: only the user may read the file, also
  // one that existed with another mode.
  std::error_code ec;
  const auto owner = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  if (std::filesystem::exists(path, ec)) std::filesystem::permissions(path, owner, std::filesystem::perm_options::replace, ec);
  int fd = qe_creatA(path.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  if (fd < 0) return;
  std::filesystem::permissions(path, owner, std::filesystem::perm_options::replace, ec);
  for (const middleware_entry& e : entries) {
    if (!e.filename[0]) continue;
    std::string line = std::string("Filename=\"") + e.filename + "\" Address=\"" + e.address + "\" User=\"" + e.user +
                       "\" Password=\"" + e.password + "\" Port=\"" + e.port + "\" Memory=\"" + e.memory + "\"\n";
    qe_write(fd, line.data(), static_cast<int>(line.size()));
  }
  qe_close(fd);
}

}  // extern "C"
