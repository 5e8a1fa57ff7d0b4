// Compiling a form of 500 objects in two languages with qe_formc (the whole
// program: its own server, the build, the saves, the header), beside loading
// the .rsc it made with qe_rs_load from a real Sarvint9, in the same run:
// milliseconds per form and per load.
//
//   bench_formc [rounds]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 500;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string own_dir() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir(exe, n > 0 ? size_t(n) : 0);
  return dir.substr(0, dir.rfind('/'));
}

// 500 objects of the common kinds on 5 windows, each text in two languages.
void write_form(const std::string& path) {
  std::ofstream f(path);
  f << "resource bench_form\nlanguages en de\n";
  const char* kinds[] = {"text", "button", "switch", "edit", "group"};
  for (int w = 0; w < 5; ++w) {
    f << "window " << w << " WINDOW_" << w << " {\n  box 0 0 800 600\n  text en \"Window " << w << "\" de \"Fenster "
      << w << "\"\n";
    for (int i = 0; i < kObjects / 5; ++i) {
      const int n = w * (kObjects / 5) + i;
      const char* kind = kinds[n % 5];
      f << "  object " << n << " OBJECT_" << n << " " << kind << " {\n    box " << (n % 10) * 70 << " " << (i / 10) * 28
        << " 64 24\n    font 13 interface\n    help en \"Help " << n << "\" de \"Hilfe " << n << "\"\n";
      if (n % 5 == 3) f << "    value en \"" << n << ".5\" de \"" << n << ",5\"\n";
      else f << "    text en \"Object " << n << "\" de \"Objekt " << n << "\"\n";
      f << "  }\n";
    }
    f << "}\n";
  }
}

int compile(const std::string& formc, const std::string& form, const std::string& out) {
  std::vector<std::string> words{formc, form, out};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, formc.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_formc." + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string form = dir + "/bench_form.form", out = dir + "/rsc";
  write_form(form);

  double compile_s = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    if (compile(own_dir() + "/qe_formc", form, out) != 0) {
      std::fprintf(stderr, "formc: the compile failed\n");
      return 1;
    }
    compile_s += seconds_since(t0);
  }

  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("bformc");
  InitAppl();
  if (!session.start_server({"-noinfo"})) return 1;
  char* args[QE_MAX_ARGS];
  const int n = cmdToArgv("", args);
  if (qe_init_appl(n, args) < 1) return 1;
  const std::string rsc = out + "/bench_form.rsc";
  double load_s = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    const int id = qe_rs_loadA(rsc.c_str());
    load_s += seconds_since(t0);
    if (id < 0) {
      std::fprintf(stderr, "formc: %s does not load\n", rsc.c_str());
      return 1;
    }
    qe_rs_free(id);
  }
  qe_deinit_appl();
  DeinitAppl();
  session.end();
  std::filesystem::remove_all(dir);
  std::printf("form of %d objects in 2 languages, %d rounds:\n", kObjects, rounds);
  std::printf("  qe_formc (server start, build, save, header): %8.1f ms per form\n", 1000 * compile_s / rounds);
  std::printf("  qe_rs_load of the same .rsc:                   %8.3f ms per load\n", 1000 * load_s / rounds);
  return 0;
}
