// Client resource-file requests and the installation directory.
#include "library/resources/resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/state_part.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"

namespace qe {
namespace {

constexpr int32_t kRsRename = 31, kRsChange = 40, kRsFree = 41, kRsLoad = 43, kRsName = 58;
constexpr int32_t kRsSave = 168, kRsCreat = 169;
// Slots where the texts travel.
constexpr int kLoadTextSlot = 14, kSaveTextSlot = 2, kCreatTextSlot = 3, kChangeTextSlot = 2;
constexpr int kRenameOldSlot = 3, kRenameNewSlot = 250;
// A bulk load's chunk control begins at slot 40: its path must end before.
constexpr size_t kBulkPathRoom = 4 * (40 - kLoadTextSlot);
// A queued rs_change takes 200 bytes of the batch, its 2 words included.
constexpr size_t kChangeTextRoom = 200 - 4 * kChangeTextSlot;

int g_current = -1;  // cached current resource, -1 unknown
int g_loaded = 0;    // resources loaded or created by this process and not freed
std::string g_install_dir;

bool is_text(intptr_t v) { return _qe_addr_check(v) != 0; }

// Copies an 8-bit text into the current request from `slot` (cut to `room`
// bytes with its terminator) and gives its server address; 0 when it cannot.
int32_t put_text8(int slot, const char* text, size_t room) {
  auto* p = static_cast<char*>(_qe_modul_data_ptr(slot));
  if (!p || !text) return 0;
  size_t left = static_cast<size_t>(args_end() - reinterpret_cast<uint8_t*>(p));
  if (room > left) room = left;
  if (room == 0) return 0;
  size_t n = std::strlen(text);
  if (n >= room) n = room - 1;
  std::memcpy(p, text, n);
  p[n] = 0;
  return _qe_server_data(slot);
}

std::string narrow(const qe_wchar* text) {
  if (!text) return {};
  char* s = qe_alloc_mb_filename_from_wcs(text);
  std::string r = s ? s : "";
  qe_free(s);
  return r;
}

bool is_dir(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_dir(const std::string& dir) {
  size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : dir.substr(0, slash);
}

// The directory above the one that holds an executable "Sarvint9" on PATH.
std::string from_program_on_path(const char* path_var) {
  std::string rest = path_var;
  size_t from = 0;
  while (from <= rest.size()) {
    size_t to = rest.find(':', from);
    std::string dir = rest.substr(from, to == std::string::npos ? std::string::npos : to - from);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && access((dir + "/Sarvint9").c_str(), X_OK) == 0) {
      std::string up = parent_dir(dir);
      if (is_dir(up)) return up;
    }
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return {};
}

// The PATH element holding the first of the spellings, cut right after it.
std::string from_path_word(const char* path_var) {
  std::string rest = path_var;
  for (const char* word : {"SARVINT9", "sarvint9", "Sarvint9"}) {
    size_t at = rest.find(word);
    if (at == std::string::npos) continue;
    size_t start = rest.rfind(':', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::string dir = rest.substr(start, at + std::strlen(word) - start);
    return is_dir(dir) ? dir : std::string();
  }
  return {};
}

std::string search_install_dir() {
  if (const char* env = std::getenv("SARVINT9"); env && is_dir(env)) {
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  // The running program in <installation>/BIN32.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir = parent_dir(std::string(exe, static_cast<size_t>(n)));
    if (dir.size() > 6 && dir.compare(dir.size() - 6, 6, "/BIN32") == 0 && is_dir(parent_dir(dir)))
      return parent_dir(dir);
  }
  const char* path_var = std::getenv("PATH");
  if (!path_var) return {};
  std::string dir = from_program_on_path(path_var);
  return dir.empty() ? from_path_word(path_var) : dir;
}

const char* load_name(int mode) {
  return mode == 1 ? "qe_rs_load_shared" : mode == 2 ? "qe_rs_share" : "qe_rs_load";
}

int creat(const char* name, int shared) {
  if (!name) return -1;
  qe_write_protoA("%s(\"%s\")", shared ? "qe_rs_creat_shared" : "qe_rs_creat", name);
  qe_flush();
  int32_t address = put_text8(kCreatTextSlot, name, SIZE_MAX);
  int32_t r = _qe_set_fkt(kRsCreat, 3, intptr_t{address}, intptr_t{qe_get_task_table_id()}, intptr_t{shared});
  if (r < 0 || r == QE_FAILURE) return -1;
  g_current = r;
  ++g_loaded;
  return r;
}

}  // namespace

QE_API std::string find_install_dir() { return search_install_dir(); }

std::string absolute_rsc_path(const char* path) {
  if (!path) return {};
  if (path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':')) return path;
  std::vector<char> cwd(2001);
  if (!getcwd(cwd.data(), cwd.size()) || !cwd[0]) return {};
  std::string dir = cwd.data();
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir == "/") dir.clear();
  return dir + "/" + path;
}

int own_resource_count() { return g_loaded; }

void reset_rsc_state() {
  g_current = -1;
  g_loaded = 0;
}

StatePart rsc_state_part() {
  struct Saved {
    int current, loaded;
  };
  return {[]() -> std::shared_ptr<void> { return std::make_shared<Saved>(Saved{g_current, g_loaded}); },
          [](const void* saved) {
            g_current = static_cast<const Saved*>(saved)->current;
            g_loaded = static_cast<const Saved*>(saved)->loaded;
          },
          reset_rsc_state};
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_rs_load_ext(const char* name, int mode, int flags, int32_t sizeof_rsc, int32_t sizeof_txt,
                          int32_t sizeof_hin, int32_t sent_rsc, int32_t sent_txt, int32_t sent_hin,
                          const void* rsc, const void* txt, const void* hin) {
  if (!name) return -1;
  qe_flush();
  std::string path = absolute_rsc_path(name);
  if (path.empty()) path = name;
  qe_write_protoA("%s(\"%s\")", load_name(mode), path.c_str());
  size_t room = flags == QE_RS_LOAD_MEMORY ? kBulkPathRoom : SIZE_MAX;
  int32_t address = put_text8(kLoadTextSlot, path.c_str(), room);
  int32_t r = _qe_set_fkt(kRsLoad, 14, intptr_t{address}, intptr_t{qe_get_task_table_id()}, intptr_t{flags},
                          intptr_t{0}, intptr_t{mode}, intptr_t{sizeof_rsc}, intptr_t{sizeof_txt},
                          intptr_t{sizeof_hin}, intptr_t{sent_rsc}, intptr_t{sent_txt}, intptr_t{sent_hin},
                          reinterpret_cast<intptr_t>(rsc), reinterpret_cast<intptr_t>(txt),
                          reinterpret_cast<intptr_t>(hin));
  if (r < 0 || r == QE_FAILURE) return -1;
  g_current = r;
  ++g_loaded;
  return r;
}

static int load_with_mode(const char* path, int mode) {
  return qe_rs_load_ext(path, mode, client().expert_mode, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
}

QE_API int qe_rs_loadA(const char* path) { return load_with_mode(path, 0); }
QE_API int qe_rs_loadW(const qe_wchar* path) { return path ? load_with_mode(narrow(path).c_str(), 0) : -1; }
QE_API int qe_rs_load_sharedA(const char* path) { return load_with_mode(path, 1); }
QE_API int qe_rs_load_sharedW(const qe_wchar* path) { return path ? load_with_mode(narrow(path).c_str(), 1) : -1; }
QE_API int qe_rs_shareA(const char* path) { return load_with_mode(path, 2); }
QE_API int qe_rs_shareW(const qe_wchar* path) { return path ? load_with_mode(narrow(path).c_str(), 2) : -1; }

QE_API int qe_rs_creatA(const char* name) { return creat(name, 0); }
QE_API int qe_rs_creatW(const qe_wchar* name) { return name ? creat(narrow(name).c_str(), 0) : -1; }
QE_API int qe_rs_creat_sharedA(const char* name) { return creat(name, 1); }
QE_API int qe_rs_creat_sharedW(const qe_wchar* name) { return name ? creat(narrow(name).c_str(), 1) : -1; }

QE_API int qe_rs_saveA(const char* path_or_id) {
  qe_flush();
  intptr_t first = reinterpret_cast<intptr_t>(path_or_id);
  if (is_text(first)) {
    std::string path = absolute_rsc_path(path_or_id);
    qe_write_protoA("qe_rs_save(\"%s\")", path.empty() ? path_or_id : path.c_str());
    first = put_text8(kSaveTextSlot, path.empty() ? path_or_id : path.c_str(), SIZE_MAX);
  }
  int32_t r = _qe_set_fkt(kRsSave, 2, first, intptr_t{qe_get_task_table_id()});
  return r == QE_FAILURE ? -1 : r;
}

QE_API int qe_rs_saveW(const qe_wchar* path_or_id) {
  intptr_t v = reinterpret_cast<intptr_t>(path_or_id);
  if (!is_text(v)) return qe_rs_saveA(reinterpret_cast<const char*>(v));
  return qe_rs_saveA(narrow(path_or_id).c_str());
}

QE_API int qe_rs_renameA(const char* name_or_id, const char* new_name) {
  if (!new_name) return -1;
  qe_flush();
  intptr_t first = reinterpret_cast<intptr_t>(name_or_id);
  if (is_text(first)) first = put_text8(kRenameOldSlot, name_or_id, 4 * (kRenameNewSlot - kRenameOldSlot));
  int32_t second = put_text8(kRenameNewSlot, new_name, SIZE_MAX);
  int32_t r = _qe_set_fkt(kRsRename, 3, first, intptr_t{second}, intptr_t{qe_get_task_table_id()});
  return r == QE_FAILURE ? -1 : r;
}

QE_API int qe_rs_renameW(const qe_wchar* name_or_id, const qe_wchar* new_name) {
  if (!new_name) return -1;
  intptr_t v = reinterpret_cast<intptr_t>(name_or_id);
  std::string old_name = is_text(v) ? narrow(name_or_id) : std::string();
  const char* first = is_text(v) ? old_name.c_str() : reinterpret_cast<const char*>(v);
  return qe_rs_renameA(first, narrow(new_name).c_str());
}

QE_API int qe_rs_free(int id) {
  if (!qe_is_task_redirected()) qe_flush();
  int32_t r = _qe_set_fkt(kRsFree, 2, intptr_t{id}, intptr_t{qe_get_task_table_id()});
  if (r == QE_FAILURE) return -1;
  if (r >= 0) --g_loaded;
  g_current = -1;
  return r;
}

QE_API int qe__rs_change(intptr_t a) {
  if (a == g_current) return g_current;
  if (g_loaded < 0 || a == -1) return -1;
  // A name may carry the top bit as a mark.
  bool name = _qe_addr_check(a & ~(intptr_t{1} << (sizeof(intptr_t) * 8 - 1))) != 0;
  intptr_t first = a;
  if (name) {
    qe_queue_alloc(200);
    first = put_text8(kChangeTextSlot, reinterpret_cast<const char*>(a), kChangeTextRoom);
  }
  int32_t r = _qe_set_fkt(kRsChange, 2, first, intptr_t{qe_get_task_table_id()});
  if (r != QE_FAILURE) {
    if (name) {
      g_current = -1;
      g_current = qe_rs_name();
    } else {
      g_current = static_cast<int>(a);
    }
  }
  return g_current;
}

QE_API int qe_rs_name(void) {
  if (!client().connected || g_loaded < 0) return -1;
  if (g_current != -1) return g_current;
  int32_t r = _qe_set_fkt(kRsName, 0);
  return r == QE_FAILURE ? -1 : r;
}

QE_API int qe_rs_creat_copy(int id, int tree) {
  char name[2048];
  if (qe_get_rsc_string(id, name) < 0) return -1;
  int copy = qe_rs_creatA(name);
  if (copy < 0) return -1;
  int r = qe_obj_copy(id, tree, -1, copy, -1, 1);
  if (r < 0 || r == QE_FAILURE) {
    qe_rs_free(copy);
    return -1;
  }
  return copy;
}

QE_API int _qe_set_rs_st_ptr(int id) {
  g_current = id;
  return g_current;
}

QE_API int qe_get_rscpath(char* buffer) {
  if (!buffer) return -1;
  if (g_install_dir.empty()) g_install_dir = search_install_dir();
  // Callers give room for 2,000 bytes.
  std::strncpy(buffer, g_install_dir.c_str(), 1999);
  buffer[1999] = 0;
  return g_install_dir.empty() ? -1 : 0;
}

QE_API int qe_get_sarvint9_pathA(char* buffer) { return qe_get_rscpath(buffer); }

QE_API int qe_get_sarvint9_pathW(qe_wchar* buffer) {
  if (!buffer) return -1;
  char narrow_dir[2000];
  int r = qe_get_rscpath(narrow_dir);
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(narrow_dir);
  size_t n = 0;
  for (; wide && wide[n] && n < 1999; ++n) buffer[n] = wide[n];
  buffer[n] = 0;
  qe_free(wide);
  return r;
}

}  // extern "C"
