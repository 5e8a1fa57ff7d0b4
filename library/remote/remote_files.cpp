// The file requests of a remote station, each in the slots its command
// takes; replies are the station's and are read within their bounds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/files/files_internal.h"
#include "library/remote/remote.h"
#include "library/remote/remote_requests.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "library/connection/connect.h"
#include <cstdio>

using namespace qe::remote;

namespace {

constexpr int kRreadFile = 170, kRwriteFile = 185, kRgetLastError = 197, kRcopy = 201, kRident = 203, kRrename = 204, kRgetfstat = 205,
              kRexec = 207, kRlseek = 214, kRfilelist = 229, kRmkdir = 230, kRcreat = 231, kRwrite = 232,
              kRclose = 233, kRsetfstat = 234, kRunlink = 235, kRaccess = 236, kRread = 237,
              kRdeviceInfo = 238, kRrmdir = 239, kRopen = 251;
constexpr int kReadPiece = 60000;
constexpr uint32_t kBulkWaitMs = 20000;
constexpr uint32_t kBulkOpenMs = 2000;
constexpr uint32_t kBulkFreeMs = 200;  // the station taking a module's last bytes

const char16_t* u(const qe_wchar* s) { return reinterpret_cast<const char16_t*>(s); }

// A request of one path: slot 0 addr(0), slot 1 addr(at), the path at `at`.
int path_request(int command, const qe_wchar* path, int at, int count, int id, int mode_slot = -1, int mode = 0) {
  if (!begin_request(command)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(at));
  if (mode_slot >= 0) put_slot(mode_slot, mode);
  if (!put_text(at, u(path))) return -1;
  return mapped(send_request(command, id, count));
}

// Takes `count` bytes that the link task placed in the bulk module once the
// reply's state word reads 2.
long take_bulk(int state_slot, int id, uint8_t* out, long count) {
  const uint32_t start = qe_get_ticks();
  while (slot(state_slot) != 2) {
    if (!link_alive(id) || qe_get_ticks() - start > kBulkWaitMs) return -1;
    tsleep(1);
  }
  long capacity = 0;
  uint8_t* view = nullptr;
  for (const uint32_t opened = qe_get_ticks(); !(view = bulk_open(&capacity, false));) {
    if (qe_get_ticks() - opened > kBulkOpenMs) {
      put_slot(state_slot, 6);
      return -1;
    }
    tsleep(0x80000010);
  }
  const long n = std::min(count, capacity);
  std::memcpy(out, view + kBulkHeader, size_t(std::max(n, 0L)));
  put_slot(state_slot, 6);
  std::memset(view + 4, 0, 4);
  bulk_close();
  if (const task_entry* table = qe_get_task_table()) qe_kill(table[link_index(id)].pid, QE_SIG_WAKE);
  return n;
}

int read_piece(int handle, uint8_t* buffer, int length, int id) {
  if (!begin_request(kRread)) return -1;
  put_slot(0, addr(0));
  put_slot(1, handle);
  put_slot(2, 0);
  put_slot(3, length);
  const int32_t r = mapped(send_request(kRread, id, 4));
  if (r <= 0) return r;
  // Never more than asked for, whatever the reply claims.
  const long n = std::min<long>(r, length);
  if (n <= area_size() - 20) {
    std::memcpy(buffer, _qe_modul_data_ptr(5), size_t(n));
    return int(n);
  }
  return int(take_bulk(4, id, buffer, n));
}

int write_piece(int handle, const uint8_t* data, int length, int id) {
  long capacity = 0;
  uint8_t* view = bulk_open(&capacity, true);
  if (!view) return -1;
  const int n = int(std::min<long>(length, std::min(capacity, kBulkMax)));
  std::memcpy(view + kBulkHeader, data, size_t(n));
  int32_t r = -1;
  if (begin_request(kRwrite)) {
    put_slot(0, addr(0));
    put_slot(1, handle);
    put_slot(2, 0);
    put_slot(3, n);
    r = mapped(send_request(kRwrite, id, 4));
  }
  bulk_close();
  return r;
}

std::vector<qe_wchar> wide_of(const char* text) {
  if (!text) return {};
  std::vector<qe_wchar> out(std::strlen(text) + 1, 0);
  if (mb_to_wcs(text, out.data()) < 0) return {};
  return out;
}

file_list_entry* entries_of(const std::vector<ListLine>& lines, size_t from, size_t to) {
  if (to <= from) return nullptr;
  auto* list = static_cast<file_list_entry*>(qe_alloc(long((to - from) * sizeof(file_list_entry))));
  if (!list) return nullptr;
  auto copy = [](const std::u16string& s) {
    auto* t = static_cast<qe_wchar*>(qe_alloc(long((s.size() + 1) * 2)));
    if (t) std::memcpy(t, s.c_str(), (s.size() + 1) * 2);
    return t;
  };
  for (size_t i = from; i < to; ++i) {
    const ListLine& l = lines[i];
    list[i - from] = file_list_entry{copy(l.name), l.second.empty() ? nullptr : copy(l.second),
                                     l.kind, l.mode, l.size, l.date, l.time};
  }
  return list;
}

std::string text8(const qe_wchar* s) {
  std::string out;
  for (size_t i = 0; s && s[i] && i < 1000; ++i) out += s[i] < 128 ? char(s[i]) : '?';
  return out;
}

qe_wchar g_last_error[512];

}  // namespace

extern "C" {

QE_API int qe_remote_openW(const qe_wchar* path, int mode, int id) {
  return path_request(kRopen, path, 4, 3, id, 2, mode);
}

QE_API int qe_remote_creatW(const qe_wchar* path, int mode, int flag, int id) {
  if (!begin_request(kRcreat)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, mode);
  put_slot(3, flag);
  if (!put_text(4, u(path))) return -1;
  return mapped(send_request(kRcreat, id, 4));
}

QE_API int qe_remote_read(int handle, void* buffer, int length, int id) {
  if (!buffer || length < 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  int total = 0, last = 0;
  while (total < length) {
    last = read_piece(handle, out + total, std::min(kReadPiece, length - total), id);
    if (last <= 0) break;
    total += last;
  }
  return total > 0 ? total : last;
}

QE_API int qe_remote_write(int handle, const void* buffer, int length, int id) {
  if (!buffer || length < 0) return -1;
  const auto* data = static_cast<const uint8_t*>(buffer);
  int total = 0;
  while (total < length) {
    const int n = write_piece(handle, data + total, length - total, id);
    if (n <= 0) return total > 0 ? total : n;
    total += n;
  }
  return total;
}

QE_API int qe_remote_lseek(int handle, int offset, int whence, int id) {
  if (!begin_request(kRlseek)) return -1;
  put_slot(0, addr(0));
  put_slot(1, handle);
  put_slot(2, offset);
  put_slot(3, whence);
  return mapped(send_request(kRlseek, id, 4));
}

QE_API int qe_remote_close(int handle, int id) {
  if (!begin_request(kRclose)) return -1;
  put_slot(0, addr(0));
  put_slot(1, handle);
  return mapped(send_request(kRclose, id, 2));
}

QE_API int qe_remote_getfstatW(int handle, const qe_wchar* path, int32_t* size, int32_t* mode, int32_t* owner,
                               int32_t* group, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                               int32_t* minute, int id) {
  if (!begin_request(kRgetfstat)) return -1;
  put_slot(0, addr(0));
  put_slot(1, handle);
  for (int i = 2; i <= 10; ++i) put_slot(i, addr(i));
  if (handle == -1 && !put_text(11, u(path))) return -1;
  const int32_t r = mapped(send_request(kRgetfstat, id, 11));
  int32_t* outs[] = {size, mode, owner, group, year, month, day, hour, minute};
  if (r >= 0)
    for (int i = 0; i < 9; ++i)
      if (outs[i]) *outs[i] = slot(2 + i);
  return r;
}

QE_API int qe_remote_setfstatW(int handle, const qe_wchar* path, int mode, int owner, int group, int year,
                               int month, int day, int hour, int minute, int id) {
  if (!begin_request(kRsetfstat)) return -1;
  put_slot(0, addr(0));
  put_slot(1, handle);
  put_slot(2, addr(11));
  const int values[] = {mode, owner, group, year, month, day, hour, minute};
  for (int i = 0; i < 8; ++i) put_slot(3 + i, values[i]);
  if (!put_text(11, path ? u(path) : u"")) return -1;
  return mapped(send_request(kRsetfstat, id, 11));
}

QE_API int qe_remote_accessW(const qe_wchar* path, int mode, int id) {
  return path_request(kRaccess, path, 3, 3, id, 2, mode);
}

QE_API int qe_remote_renameW(const qe_wchar* old_path, const qe_wchar* new_path, int id) {
  if (!begin_request(kRrename)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, addr(500));
  // The old name must end before the new one begins.
  if (!put_text(4, u(old_path)) || std::char_traits<char16_t>::length(u(old_path)) >= 2 * (500 - 4)) return -1;
  if (!put_text(500, u(new_path))) return -1;
  return mapped(send_request(kRrename, id, 3));
}

QE_API int qe_remote_unlinkW(const qe_wchar* path, int id) { return path_request(kRunlink, path, 2, 2, id); }
QE_API int qe_remote_mkdirW(const qe_wchar* path, int id) { return path_request(kRmkdir, path, 2, 2, id); }
QE_API int qe_remote_rmdirW(const qe_wchar* path, int id) { return path_request(kRrmdir, path, 2, 2, id); }

QE_API int qe_remote_copy_fileW(const qe_wchar* source, const qe_wchar* destination, int flags, int id) {
  Qe_remote_info info;
  if (qe_get_remote_info(id, &info) < 0 || !(info.flags & QE_REMOTE_OWN_COPY)) return -1;
  if (!begin_request(kRcopy)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, addr(500));
  put_slot(3, flags);
  if (!put_text(4, u(source)) || std::char_traits<char16_t>::length(u(source)) >= 2 * (500 - 4)) return -1;
  if (!put_text(500, u(destination))) return -1;
  return mapped(send_request(kRcopy, id, 4));
}

QE_API int qe_remote_device_infoW(const qe_wchar* path, qe_wchar* volume, int32_t* capacity, int32_t* free_space,
                                  int id) {
  if (!begin_request(kRdeviceInfo)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, addr(2));
  put_slot(3, addr(3));
  if (!put_text(4, u(path))) return -1;
  const int32_t r = mapped(send_request(kRdeviceInfo, id, 4));
  if (r < 0) return r;
  if (capacity) *capacity = slot(2);
  if (free_space) *free_space = slot(3);
  if (volume) {
    const auto* text = static_cast<const uint8_t*>(_qe_modul_data_ptr(4));
    size_t i = 0;
    for (; text && i < QE_DEVICE_VOLUME_MAX && 16 + 2 * (i + 1) <= size_t(area_size()); ++i) {
      std::memcpy(&volume[i], text + 2 * i, 2);
      if (!volume[i]) break;
    }
    volume[i] = 0;
  }
  return r;
}

QE_API int qe_remote_get_filelistW(const qe_wchar* path, const qe_wchar* const* patterns, int count, int date,
                                   int time, file_list_entry** directories, file_list_entry** files,
                                   int* directory_count, int* file_count, int subdir_check, int id) {
  qe_write_protoA("RemoteGetFilelist(\"%s\")", text8(path).c_str());
  if (directories) *directories = nullptr;
  if (files) *files = nullptr;
  if (directory_count) *directory_count = 0;
  if (file_count) *file_count = 0;
  if (!path || !begin_request(kRfilelist)) return -1;
  std::u16string list;
  for (int i = 0; patterns && i < count; ++i) {
    if (patterns[i]) list += u(patterns[i]);
    list += u' ';
  }
  const size_t path_units = std::char_traits<char16_t>::length(u(path));
  put_slot(0, addr(0));
  put_slot(1, count);
  put_slot(2, date);
  put_slot(3, time);
  put_slot(4, subdir_check);
  put_slot(5, 1);
  put_slot(6, addr(6));
  put_slot(7, addr(7));
  if (!put_text(8, u(path))) return -1;
  const size_t at = 32 + 4 * path_units + 8;
  if (at % 4 || !put_text(int(at / 4), list.c_str())) return -1;
  const int32_t units = send_request(kRfilelist, id, 10);
  if (units < 0) return -1;
  const int32_t dirs = slot(6), all_files = slot(7);
  std::u16string text(size_t(std::min<long>(units, 10000000)), u'\0');
  if (units > 0) {
    const long bytes = 2L * units;
    if (bytes <= area_size() - 44) {
      std::memcpy(text.data(), _qe_modul_data_ptr(11), size_t(bytes));
    } else {
      const long got = take_bulk(10, id, reinterpret_cast<uint8_t*>(text.data()), bytes);
      if (got < 0) return -1;
      text.resize(size_t(got / 2));
    }
  }
  const std::vector<ListLine> lines = parse_listing(text);
  const size_t n_dirs = size_t(std::clamp<int32_t>(dirs, 0, int32_t(lines.size())));
  const size_t n_files = std::min(size_t(std::max(all_files, 0)), lines.size() - n_dirs);
  if (directories) *directories = entries_of(lines, 0, n_dirs);
  if (files) *files = entries_of(lines, n_dirs, n_dirs + n_files);
  if (directory_count) *directory_count = directories && *directories ? int(n_dirs) : 0;
  if (file_count) *file_count = files && *files ? int(n_files) : 0;
  return 1;
}

QE_API qe_device_entry* qe_remote_get_device_tableW(int n, int* count, int id) {
  if (count) *count = 0;
  if (n < 0 || n > 255) return nullptr;
  std::vector<uint8_t> table(16384);
  const int got = qe_remote_read(n - 65536, table.data(), int(table.size()), id);
  if (got != int(table.size())) return nullptr;
  return parse_device_table(table, count);
}

QE_API int qe_remote_read_fileW(const qe_wchar* path, void* buffer, int32_t buffer_size, int32_t* size,
                                int32_t* mode, int32_t* owner, int32_t* group, int32_t* year, int32_t* month,
                                int32_t* day, int32_t* hour, int32_t* minute, int id) {
  qe_write_protoA("qe_remote_read_fileW(\"%s\")", text8(path).c_str());
  int32_t ret = -1;
  int32_t* outs[] = {size, mode, owner, group, year, month, day, hour, minute};
  long capacity = 0;
  uint8_t* view = nullptr;
  if (!path || buffer_size < 0 || (buffer_size > 0 && !buffer)) {
    qe::fail(EINVAL);
  } else if (!(view = bulk_open(&capacity, true))) {
    qe::fail(ENOMEM);
  } else {
    std::memset(view + 4, 0, 4);
    // The station may make the module anew for a larger file: it is opened
    // again once the reply is in.
    bulk_close();
    view = nullptr;
    if (begin_request(kRreadFile)) {
      put_slot(0, addr(0));
      put_slot(1, addr(11));
      for (int i = 2; i <= 10; ++i) put_slot(i, addr(i));
      if (put_text(11, u(path))) ret = mapped(send_request(kRreadFile, id, 11));
    }
  }
  if (ret >= 0) {
    for (int i = 0; i < 9; ++i)
      if (outs[i]) *outs[i] = slot(2 + i);
    const int32_t n = slot(2);
    if (n > buffer_size) {
      ret = qe::fail(ERANGE);
    } else if (n > 0) {
      view = bulk_open(&capacity, false);
      // A reply that claims more than the module holds is no file's bytes.
      if (!view || n > capacity) ret = qe::fail(EIO);
      else std::memcpy(buffer, view + kBulkHeader, size_t(n));
    }
    // Never more counted than was copied.
    if (ret > std::max(n, 0)) ret = std::max(n, 0);
  }
  if (view) {
    std::memset(view + 4, 0, 4);
    bulk_close();
  }
  qe_write_protoA("ret = %d", int(ret));
  return ret;
}

QE_API int qe_remote_creat_and_write_fileW(const qe_wchar* path, const void* data, int32_t length, int mode,
                                           int owner, int group, int year, int month, int day, int hour,
                                           int minute, int id) {
  if (!path || length < 0 || (length > 0 && !data)) return qe::fail(EINVAL);
  long capacity = 0;
  uint8_t* view = bulk_open(&capacity, true);
  if (!view) return qe::fail(ENOMEM);
  // The whole file goes in one request.
  if (length > std::min(capacity, kBulkMax)) {
    bulk_close();
    return qe::fail(EFBIG);
  }
  const auto state = [view] {
    int32_t w = 0;
    std::memcpy(&w, view + 4, 4);
    return w;
  };
  for (const uint32_t start = qe_get_ticks(); state() == 1 && qe_get_ticks() - start < kBulkFreeMs;) tsleep(0x80000002);
  if (length > 0) std::memcpy(view + kBulkHeader, data, size_t(length));
  const int32_t placed = 1;
  std::memcpy(view + 4, &placed, 4);
  int32_t r = -1;
  if (begin_request(kRwriteFile)) {
    put_slot(0, addr(0));
    put_slot(1, addr(12));
    put_slot(2, 0);
    put_slot(3, length);
    const int values[] = {mode, owner, group, year, month, day, hour, minute};
    for (int i = 0; i < 8; ++i) put_slot(4 + i, values[i]);
    if (put_text(12, u(path))) r = mapped(send_request(kRwriteFile, id, 12));
  }
  bulk_close();
  return r;
}

QE_API int qe_remote_execW(const qe_wchar* command, const qe_wchar* second, int flags, int id) {
  Qe_remote_info info;
  const int baud = qe_get_remote_info(id, &info);
  const bool own_copy = baud >= 0 && (info.flags & QE_REMOTE_OWN_COPY);
  std::u16string line = command ? u(command) : u"";
  const int remote_mode = qe_set_remote_mode(-1);
  if (!own_copy && remote_mode) {
    const task_entry* table = qe_get_task_table();
    const bool rewrite = table && !line.empty() && !line.starts_with(u"QeLinkS") &&
                         std::strlen(info.hostname) < 60;
    if (!rewrite) return -1;
    const auto* a = reinterpret_cast<const uint8_t*>(&table[0]) + kEntryAddress;
    char head[64];
    std::snprintf(head, sizeof head, "QeLinkS -host=%d.%d.%d.%d -e ", a[0], a[1], a[2], a[3]);
    line = std::u16string(head, head + std::strlen(head)) + line;
  }
  if (!begin_request(kRexec)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, addr(400));
  put_slot(3, flags);
  if (!put_text(4, line.c_str()) || line.size() >= 2 * (400 - 4)) return -1;
  if (!put_text(400, second ? u(second) : u"")) return -1;
  return mapped(send_request(kRexec, id, 4));
}

QE_API int qe_remote_execA(const char* command, const char* second, int flags, int id) {
  const std::vector<qe_wchar> c = wide_of(command), s = wide_of(second);
  if (command && c.empty()) return -1;
  return qe_remote_execW(command ? c.data() : nullptr, second && !s.empty() ? s.data() : nullptr, flags, id);
}

QE_API int qe_remote_identA(const char* name, const char* text, int value, int id) {
  if (!text || !*text) return -1;
  if (!begin_request(kRident)) return -1;
  put_slot(0, addr(0));
  put_slot(1, addr(4));
  put_slot(2, addr(200));
  put_slot(3, value);
  if (!put_text8(4, name && *name ? name : "HOME") || (name && std::strlen(name) >= 4 * (200 - 4))) return -1;
  if (!put_text8(200, text)) return -1;
  const int32_t r = mapped(send_request(kRident, id, 4));
  return r | (id & ~0xffff);
}

QE_API const qe_wchar* qe_remote_get_last_error(int code, int id) {
  if (code <= 0 && code != -1) return nullptr;
  if (!begin_request(kRgetLastError)) return nullptr;
  put_slot(0, code);
  put_slot(1, addr(2));
  if (send_request(kRgetLastError, id, -1) < 0) return nullptr;
  const auto* text = static_cast<const uint8_t*>(_qe_modul_data_ptr(2));
  size_t i = 0;
  for (; text && i + 1 < std::size(g_last_error) && 8 + 2 * (i + 1) <= size_t(area_size()); ++i) {
    std::memcpy(&g_last_error[i], text + 2 * i, 2);
    if (!g_last_error[i]) break;
  }
  g_last_error[i] = 0;
  return g_last_error[0] ? g_last_error : nullptr;
}

}  // extern "C"
