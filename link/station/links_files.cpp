// The station's files for the object server's clients: the remote file
// functions of the client library land here. They work on the station
// user's files by design, for the object server the user connected to; the
// paths are length-checked, and programs start only when the station's
// program list names them.
#include "link/station/links_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "library/core/heap.h"
#include "library/core/programs.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "library/text/text.h"
#include "library/transport/transport.h"
#include "link/frames/command_layouts.h"
#include "link/objectserver/linkc_forward.h"
#include "link/station/links_bulk.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr long kPathMax = 4096;  // units of a path taken from the object server
constexpr int32_t kCreateMode = 1536;
constexpr long kDeviceTableBytes = 16384;
constexpr uint32_t kDeviceTableBits = 0x7FFFFF00;
constexpr long kDeviceRecord = 28;  // the table's entry as the original platform lays it out
constexpr long kPatternMax = 255;
constexpr long kReadMax = 1L << 24;  // larger reads are refused, not allocated

std::u16string g_file_list;  // 229's list until its answer went

int32_t field() { return int32_t(links_get_u32()); }

// A path field: null (a next word of 0 or -1) gives an empty path. False for
// a path longer than kPathMax units.
bool path_field(std::u16string* out) {
  out->clear();
  const int64_t next = links_peek_u32();
  if (next == 0 || next == -1) {
    links_get_u32();
    return true;
  }
  if (next == -2) return true;
  std::vector<char16_t> b(size_t(kPathMax + 2), 0);
  const long stored = links_get_text16(b.data(), long(b.size()));
  if (links().swap) links_swap16(b.data(), stored);
  out->assign(b.data());
  return long(out->size()) <= kPathMax;
}

// The result, and the error number behind a -1.
void finish(int32_t result, int error) {
  links().result = result;
  if (result == -1) answer_put32(link_error_number(error));
}

// A refused request: -1 and "invalid argument".
void refuse() { finish(-1, EINVAL); }

void put_u16_text(const std::u16string& t) { answer_put_bytes(t.c_str(), long(t.size() + 1) * 2); }

// Raw bulk records straight into a file (fd -1 drops them).
long bulk_to_file(int id) {
  BulkTarget t;
  t.kind = BulkKind::kRaw;
  t.capacity = 1L << 40;
  long written = 0;
  bool failed = false;
  t.on_record = [&](BulkTarget& b, long) {
    if (id >= 0 && !failed && !b.bytes.empty()) {
      const int n = qe_write(id, b.bytes.data(), int(b.bytes.size()));
      if (n != int(b.bytes.size())) failed = true;
      written += std::max(n, 0);
    }
    b.bytes.clear();
  };
  if (links_receive_bulk(t) < 0 || failed) return -1;
  return written;
}

std::string narrow(const std::u16string& s) {
  std::vector<char> b(s.size() * 4 + 1, 0);
  unicode_to_ansi(s.c_str(), b.data());
  return std::string(b.data());
}

// The programs the object server may start: "program:<name>" lines of a file
// that is its owner's alone.
std::vector<std::string> admitted_programs() {
  const int fd = ::open(links_program_list().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && !(st.st_mode & 077)) {
    text.resize(size_t(std::min<off_t>(st.st_size, 65536)));
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? size_t(n) : 0);
  } else {
    links_log("%s is not its owner's alone: no program is started", links_program_list().c_str());
  }
  ::close(fd);
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 8, "program:") == 0 && line.size() > 8) names.push_back(line.substr(8));
  }
  return names;
}

std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

int remote_read_file() {
  std::u16string path;
  path_field(&path);
  links().result = -1;
  return 0;
}

int remote_write_file() {
  int32_t v[9];
  for (int32_t& x : v) x = field();
  std::u16string path;
  const bool ok = path_field(&path);
  qe_flush();
  const int32_t size = v[0];
  if (size <= 0) return refuse(), 0;
  const int id = ok ? qe_creatW(path.c_str(), kCreateMode) : -1;
  const int error = errno;
  const long written = bulk_to_file(id);
  if (id < 0) return finish(-1, ok ? error : EINVAL), 0;
  qe_close(id);
  finish(written == size ? 0 : -1, EIO);
  return 0;
}

int remote_getfstat() {
  const int32_t id = field();
  std::u16string path;
  const bool ok = id != -1 || path_field(&path);
  qe_flush();
  int32_t size = 0;
  int v[9] = {};
  int result = -1;
  if (ok)
    result = id == -1 ? qe_getstatW(path.c_str(), &size, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8])
                      : qe_getfstat(id, &size, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
  const int error = errno;
  finish(result, ok ? error : EINVAL);
  if (result != -1) {
    answer_put32(size);
    for (int k = 0; k < 8; ++k) answer_put32(v[k]);
  }
  return 0;
}

int remote_exec() {
  std::u16string command, directory;
  const bool ok = path_field(&command) && path_field(&directory);
  const int32_t mode = field();
  qe_flush();
  links().result = -1;
  if (!ok) return 0;
  std::replace(command.begin(), command.end(), u'\\', u'/');
  std::replace(directory.begin(), directory.end(), u'\\', u'/');
  if (std::count(command.begin(), command.end(), u'"') % 2) command += u'"';
  const std::string line = narrow(command);
  const std::vector<std::string> argv = split_command_line(line);
  const std::vector<std::string> admitted = admitted_programs();
  if (argv.empty() || std::find(admitted.begin(), admitted.end(), argv[0]) == admitted.end()) {
    links_log("remote exec refused: %s", argv.empty() ? "" : argv[0].c_str());
    return 0;
  }
  if (line.compare(0, 8, "QeLinkS ") == 0) {
    links().result = qe_systemW(command.c_str(), 1);
    return 0;
  }
  const std::string dir = narrow(directory);
  struct stat st {};
  if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return 0;
  // The child starts in the directory; the station's own stays as it is.
  const int pid = spawn_detached(argv, environment(), dir);
  if (pid <= 0) return 0;
  if (mode == 0 || mode == 2) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) links().result = 0;
    return 0;
  }
  links().result = pid;
  return 0;
}

int remote_lseek() {
  const int32_t id = field(), offset = field(), whence = field();
  qe_flush();
  const long r = qe_lseek(id, offset, whence);
  finish(int32_t(r), errno);
  return 0;
}

int remote_creat() {
  std::u16string path;
  const bool ok = path_field(&path);
  const int32_t mode = field(), replace = field();
  qe_flush();
  if (!ok) return refuse(), 0;
  if (replace == 0 && qe_accessW(path.c_str(), 0) == 0) return finish(-2, 0), 0;
  const int id = qe_creatW(path.c_str(), mode);
  finish(id, errno);
  return 0;
}

int remote_write() {
  const int32_t id = field(), count = field();
  qe_flush();
  const long written = count > 0 ? bulk_to_file(id) : 0;
  finish(int32_t(written), written < 0 ? errno : 0);
  return 0;
}

int remote_close() {
  const int32_t id = field();
  qe_flush();
  const int r = qe_close(id);
  finish(r, errno);
  return 0;
}

int remote_setfstat() {
  int32_t id = field();
  int32_t v[8];
  for (int32_t& x : v) x = field();
  std::u16string path;
  const bool ok = path_field(&path);
  qe_flush();
  if (!ok) return refuse(), 0;
  const bool close_after = id < -1;
  if (close_after) id = -id;
  int r = qe_setfstatW(id, path.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  const int error = errno;
  if (close_after) qe_close(id);
  finish(r, error);
  return 0;
}

int remote_read() {
  const int32_t id = field(), count = field();
  qe_flush();
  std::vector<uint8_t> data;
  int32_t r;
  if ((uint32_t(id) & kDeviceTableBits) == kDeviceTableBits) {
    data = links_device_table(id & 0xff);
    r = int32_t(data.size());
  } else if (count < 0 || count > kReadMax) {
    return refuse(), 0;
  } else {
    data.resize(size_t(count));
    r = qe_read(id, data.data(), count);
  }
  finish(r, errno);
  if (r > 0) answer_put_bytes(data.data(), r);
  return 0;
}

// Its own frame, without a leading result.
int remote_device_info() {
  std::u16string path;
  const bool ok = path_field(&path);
  qe_flush();
  char16_t volume[128] = {};
  int32_t capacity = 0, free = 0;
  const int32_t r = ok ? qe_get_device_infoW(path.c_str(), volume, &capacity, &free) : -1;
  LinksDispatch& d = links_dispatch();
  d.answer.clear();
  answer_put32(r);
  if (r != -1) {
    answer_put32(capacity);
    answer_put32(free);
    put_u16_text(volume);
  }
  links().result = r;
  const int32_t t = qe_get_task_table_id();
  links().executing = true;
  links_send_frame(238, t == links().own_index ? -1 : t, d.answer.data(), long(d.answer.size()), 0);
  links().executing = false;
  d.answer.clear();
  return 0;
}

int remote_get_filelist() {
  int32_t n = field(), date = field(), time = field(), flags = field(), with_subdirs = field();
  std::u16string directory, text;
  bool ok = path_field(&directory);
  if (n > 0) ok = path_field(&text) && ok;
  qe_flush();
  g_file_list.clear();
  if (!ok) return refuse(), 0;
  if (with_subdirs == 0) flags |= 2;
  std::vector<std::u16string> words;
  std::u16string word;
  for (size_t i = 0; i <= text.size() && long(words.size()) < n; ++i) {
    const char16_t c = i < text.size() ? text[i] : 0;
    if (c == u' ' || c == 13 || c == 10 || c == 0) {
      if (word.empty()) break;
      words.push_back(word.substr(0, size_t(kPatternMax)));
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<const qe_wchar*> patterns;
  for (const std::u16string& w : words) patterns.push_back(w.c_str());
  file_list_entry *first = nullptr, *second = nullptr;
  int n1 = 0, n2 = 0;
  const int r = qe_get_file_listW(directory.c_str(), patterns.data(), int(patterns.size()), date, time, &first, &second,
                                  &n1, &n2, flags);
  finish(r, errno);
  if (r != -1) {
    for (int i = 0; second && i < n2; ++i)
      for (qe_wchar* c = second[i].name; c && *c; ++c)
        if (*c == 13 || *c == 10) *c = u'?';
    static_assert(sizeof(FileListEntry) == sizeof(file_list_entry));
    g_file_list = format_file_list(reinterpret_cast<const FileListEntry*>(first), first ? n1 : 0,
                                   reinterpret_cast<const FileListEntry*>(second), second ? n2 : 0);
    answer_put32(n1);
    answer_put32(n2);
    answer_put32(int32_t(g_file_list.size()));
  }
  qe_free_file_list(first, n1);
  qe_free_file_list(second, n2);
  return 0;
}

}  // namespace

std::string links_program_list() {
  char dir[QE_USER_PATH_BUFFER] = {};
  qe_get_sarvint9_user_pathA(dir);
  return std::string(dir) + "/QeLinkS.programs";
}

std::vector<uint8_t> links_device_table(int device) {
  std::vector<uint8_t> b(size_t(kDeviceTableBytes), 0);
  int count = 0;
  qe_device_entry* table = qe_get_device_tableW(device, &count);
  if (!table) return b;
  // Entries of 28 bytes (path, volume and file-system name as byte offsets
  // into the block, type, capacity, free space, spare), an empty entry, then
  // the texts.
  long text_at = (long(count) + 1) * kDeviceRecord;
  auto put32 = [&](long at, int32_t v) { std::memcpy(&b[size_t(at)], &v, 4); };
  auto put_text = [&](const qe_wchar* t) -> int32_t {
    const long units = t ? long(std::char_traits<char16_t>::length(t)) : 0;
    if (text_at + 2 * (units + 1) > kDeviceTableBytes) return 0;
    const long at = text_at;
    if (units) std::memcpy(&b[size_t(at)], t, size_t(units) * 2);
    text_at += 2 * (units + 1);
    return int32_t(at);
  };
  for (int i = 0; i < count && (long(i) + 2) * kDeviceRecord <= kDeviceTableBytes; ++i) {
    const qe_device_entry& e = table[i];
    const long at = long(i) * kDeviceRecord;
    put32(at, put_text(e.path));
    put32(at + 4, put_text(e.volume));
    put32(at + 8, put_text(e.fs_name));
    put32(at + 12, e.type);
    put32(at + 16, e.capacity_kb);
    put32(at + 20, e.free_kb);
    put32(at + 24, e.spare);
  }
  qe_free(table);
  return b;
}

void links_send_file_list() {
  if (!g_file_list.empty()) links_send_bulk(g_file_list.data(), long(g_file_list.size()) * 2, 0);
  g_file_list.clear();
}

int links_remote_file_op(int32_t command) {
  std::u16string path, second;
  bool ok = path_field(&path);
  if (command == 201 || command == 204) ok = path_field(&second) && ok;
  const int32_t mode = command == 201 || command == 236 || command == 251 ? field() : 0;
  qe_flush();
  if (!ok) return refuse(), 0;
  errno = 0;
  long r = -1;
  switch (command) {
    case 201: r = qe_copy_fileW(path.c_str(), second.c_str(), mode); break;
    case 204: r = qe_renameW(path.c_str(), second.c_str()); break;
    case 230: r = qe_mkdirW(path.c_str()); break;
    case 235: r = qe_unlinkW(path.c_str()); break;
    case 236: r = qe_accessW(path.c_str(), mode); break;
    case 239: r = qe_rmdirW(path.c_str()); break;
    case 251: r = qe_openW(path.c_str(), mode); break;
    default: break;
  }
  finish(int32_t(r), errno);
  return 0;
}

LinksExecutor links_file_executor(int32_t command) {
  // A file number the object server got wrong is its error: no dialog here
  // waits for the station's user.
  static const bool quiet = [] {
    set_file_id_error_hook([](const char* function, const char* message) { links_log("%s: %s", function, message); });
    return true;
  }();
  (void)quiet;
  switch (command) {
    case 170: return remote_read_file;
    case 185: return remote_write_file;
    case 201: return [] { return links_remote_file_op(201); };
    case 204: return [] { return links_remote_file_op(204); };
    case 230: return [] { return links_remote_file_op(230); };
    case 235: return [] { return links_remote_file_op(235); };
    case 236: return [] { return links_remote_file_op(236); };
    case 239: return [] { return links_remote_file_op(239); };
    case 251: return [] { return links_remote_file_op(251); };
    case 205: return remote_getfstat;
    case 207: return remote_exec;
    case 214: return remote_lseek;
    case 229: return remote_get_filelist;
    case 231: return remote_creat;
    case 232: return remote_write;
    case 233: return remote_close;
    case 234: return remote_setfstat;
    case 237: return remote_read;
    case 238: return remote_device_info;
    default: return nullptr;
  }
}

}  // namespace qe::link
