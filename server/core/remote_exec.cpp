// Command 207: a local client has the server start a program with the
// client's command line, working directory and environment, which it leaves
// in the block "create_process_<client pid>".
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "remote_exec.h"

#include "api_area_server.h"
#include "library/trace/debug_channel.h"
#include "handlers.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "server.h"
#include "library/text/text.h"

namespace qe {
namespace {

constexpr int32_t kRemotePid = 0xffffff;

// The block's size as the registry records it; 0 when it is not registered.
size_t registered_size(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1] = {};
  if (qe_make_modul_name(name, full, nullptr) != 0) return 0;
  int32_t count = 0;
  qe_module_record* dir = qe_get_modul_dir(&count);
  for (int32_t i = 0; dir && i < count && i < QE_MAX_MODULES; ++i)
    if (strcasecmp(dir[i].name, full) == 0 && dir[i].size > 0) return static_cast<size_t>(dir[i].size);
  return 0;
}

// The 16-bit block as the client laid it out; every read stays inside it.
class StartBlock {
 public:
  explicit StartBlock(int32_t pid) : name_("create_process_" + std::to_string(static_cast<long>(pid))) {
    size_t size = registered_size(name_.c_str());
    if (size == 0) return;
    units_ = static_cast<const qe_wchar*>(qe_shared_memory_open(name_.c_str()));
    count_ = units_ ? size / sizeof(qe_wchar) : 0;
  }
  ~StartBlock() {
    if (units_) qe_shared_memory_close(name_.c_str());
  }
  StartBlock(const StartBlock&) = delete;
  StartBlock& operator=(const StartBlock&) = delete;

  bool found() const { return units_ != nullptr; }
  // The zero-terminated text at unit `at`, as UTF-8; empty outside the block.
  std::string text(int64_t at) const {
    std::u16string t;
    for (int64_t k = at; k >= 0 && static_cast<size_t>(k) < count_ && units_[k]; ++k) t.push_back(units_[k]);
    return utf8(t);
  }
  // The environment block at unit `at`: strings up to an empty one.
  std::vector<std::string> strings(int64_t at) const {
    std::vector<std::string> out;
    while (at >= 0 && static_cast<size_t>(at) < count_ && units_[at]) {
      std::string s = text(at);
      int64_t units = 0;
      while (static_cast<size_t>(at + units) < count_ && units_[at + units]) ++units;
      out.push_back(std::move(s));
      at += units + 1;
    }
    return out;
  }

 private:
  static std::string utf8(const std::u16string& t) {
    std::string out(t.size() * 3 + 1, '\0');
    wcs_to_utf8(t.c_str(), out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
  }
  std::string name_;
  const qe_wchar* units_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

ProgramStart start_block_program(int32_t pid, int64_t directory_at, int64_t environment_at) {
  ProgramStart out;
  StartBlock block(pid);
  if (!block.found()) return out;
  out.found = true;
  out.command = block.text(0);
  while (!out.command.empty() && (out.command.back() == '&' || out.command.back() == ' ')) out.command.pop_back();
  const std::string directory = block.text(directory_at);
  const std::vector<std::string> environment = block.strings(environment_at);
  std::vector<std::string> argv = split_command_line(out.command);
  if (argv.empty()) {
    out.error = EINVAL;
    return out;
  }
  int started = spawn_detached(argv, environment, directory);
  // A program found only relative to the working directory starts on the second try.
  if (started < 0 && errno == ENOENT && !directory.empty() && argv[0].find('/') == std::string::npos) {
    argv[0] = directory + "/" + argv[0];
    started = spawn_detached(argv, environment, directory);
  }
  if (started < 0) out.error = errno;
  else out.pid = started;
  return out;
}

namespace handlers {

// Arguments: where to store the thread id, the directory's and the
// environment's offsets in units. The new process id, -1 without a block,
// or minus the system error.
int32_t remote_exec(Call& call) {
  task_entry* e = server_area().entry(call.task);
  if (!e) return -1;
  // Only local clients of this user may start programs here: a task of a
  // redirected display or of a browser session comes from another machine.
  if (e->pid > kRemotePid || server_state().web_session) {
    qe_dll_printf("Sarvint9: Rexec refused for a task of a remote display\n");
    return -EACCES;
  }
  ProgramStart start = start_block_program(e->pid, call.arg[1], call.arg[2]);
  if (!start.found) return -1;
  if (start.pid < 0) {
    if (start.error != EINVAL)
      qe_dll_printf("CreateProcess(%s) failed, %s\n", start.command.c_str(), std::strerror(start.error));
    return -start.error;
  }
  if (_qe_addr_check(call.arg[0])) (void)call.reply(call.arg[0], start.pid);
  return qe_dll_compress_pid(start.pid);
}

}  // namespace handlers
}  // namespace qe
