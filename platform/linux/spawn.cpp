#include "platform/spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qe::platform {
namespace {

// posix_spawnp searches the caller's PATH; a program started with another
// environment is looked up on the PATH it will run with.
const char* path_of(const std::vector<std::string>& envp) {
  for (const std::string& e : envp)
    if (e.rfind("PATH=", 0) == 0) return e.c_str() + 5;
  return nullptr;
}

// argv[0] as the file to start: itself when it names a path or no PATH is
// given, else the first executable file of that name on `path` ("" if none).
std::string program_file(const std::string& name, const char* path, const std::string& directory) {
  if (!path || name.find('/') != std::string::npos) return name;
  for (const char* p = path;; ++p) {
    const char* end = std::strchr(p, ':');
    std::string dir(p, end ? size_t(end - p) : std::strlen(p));
    // An empty part is the directory the program starts in.
    if (dir.empty()) dir = directory.empty() ? "." : directory;
    else if (dir[0] != '/' && !directory.empty()) dir = directory + "/" + dir;
    const std::string file = dir + "/" + name;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
    if (!end) return {};
    p = end;
  }
}

int start(pid_t* pid, const std::string& name, const posix_spawn_file_actions_t* actions, char* const* args,
          const std::vector<std::string>& envp, char* const* envs, const std::string& directory) {
  const char* path = path_of(envp);
  if (!path) return posix_spawnp(pid, name.c_str(), actions, nullptr, args, envs);
  const std::string file = program_file(name, path, directory);
  if (file.empty()) return ENOENT;
  return posix_spawn(pid, file.c_str(), actions, nullptr, args, envs);
}

}  // namespace

pid_t spawn_program(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& env) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> envs;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    size_t n = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
    bool replaced = false;
    for (auto& [name, value] : env)
      if (name.size() == n && std::strncmp(*e, name.c_str(), n) == 0) replaced = true;
    if (!replaced) envs.emplace_back(*e);
  }
  for (auto& [name, value] : env) envs.push_back(name + "=" + value);

  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = start(&pid, argv[0], nullptr, args.data(), envs, envp.data(), "");
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

pid_t spawn_program_with(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                         const std::string& directory) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args, envs;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : envp) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  int rc = start(&pid, argv[0], &actions, args.data(), envp, envs.data(), directory);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

namespace {

// Starts argv with its output on a pipe whose reading end lands in fds[0];
// `detached` also takes its input from /dev/null and its errors to the pipe.
pid_t spawn_with_pipe(const std::vector<std::string>& argv, bool detached, int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (detached) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (detached) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    errno = rc;
    return -1;
  }
  return pid;
}

}  // namespace

int run_program_reading_output(const std::vector<std::string>& argv,
                               const std::function<void(const std::string&)>& on_line) {
  if (argv.empty() || argv[0].empty()) return -1;
  int fds[2];
  const pid_t pid = spawn_with_pipe(argv, false, fds);
  if (pid < 0) return -1;
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      on_line(line);
      line.clear();
    }
  }
  if (!line.empty()) on_line(line);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t spawn_program_reading(const std::vector<std::string>& argv, int* read_fd) {
  if (argv.empty() || argv[0].empty() || !read_fd) {
    errno = EINVAL;
    return -1;
  }
  int fds[2];
  const pid_t pid = spawn_with_pipe(argv, true, fds);
  if (pid < 0) return -1;
  *read_fd = fds[0];
  return pid;
}

bool reap_program(pid_t pid, int* exit_code) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return false;
  if (r == pid && exit_code)
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace qe::platform
