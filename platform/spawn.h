// Starting programs from an argument vector: never through a shell.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qe::platform {

// Starts argv[0] (searched on the child's PATH when it holds no '/') with argv, the own
// environment with each {name, value} of `env` set over it, and the own
// working directory. The child's pid, or -1 with errno set.
pid_t spawn_program(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& env = {});

// Starts argv[0] (searched on envp's PATH, without one the own, when it holds no '/') with argv,
// exactly the environment `envp` ("NAME=value" strings) and, when `directory`
// is not empty, that working directory (changed in the child only). The
// child's pid, or -1 with errno set.
pid_t spawn_program_with(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                         const std::string& directory);

// Starts argv like spawn_program with its standard output on a pipe, hands
// every line it writes (without the line end; a last unfinished line too) to
// on_line, and waits for its end. The exit code, or -1 when it cannot start.
int run_program_reading_output(const std::vector<std::string>& argv,
                               const std::function<void(const std::string&)>& on_line);

// Starts argv like spawn_program with standard input on /dev/null and
// standard output and error on a pipe whose read end (close-on-exec) goes to
// *read_fd. The child's pid, or -1 with errno set: then nothing runs and
// nothing stays open.
pid_t spawn_program_reading(const std::vector<std::string>& argv, int* read_fd);

// Reaps `pid` when it has ended (without waiting); true once it is gone.
bool reap_program(pid_t pid, int* exit_code = nullptr);

}  // namespace qe::platform
