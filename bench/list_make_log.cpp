// A 200,000-line build log through the pipe into QeList's list lines (make
// mode, formatted), beside reading the same log through the pipe unformatted,
// in the same run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/QeList/list_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 200000;

void write_log(const std::string& path) {
  std::ofstream out(path);
  for (int i = 0; i < kLines; ++i) {
    switch (i % 8) {
      case 0: out << "gcc -O2 -c src/module" << i << ".c -o obj/module" << i << ".o\n"; break;
      case 1: out << "src/module" << i << ".c: In function 'run_" << i << "':\n"; break;
      case 2: out << "src/module" << i << ".c:" << i % 900 + 1 << ":7: warning: unused variable 'x' [-Wunused]\n"; break;
      case 3: out << "src/panel.h:" << i % 90 + 1 << ": error: expected ';' before '}' token\n"; break;
      case 4: out << "In file included from src/module" << i << ".c:3:\n"; break;
      case 5: out << "x.c: At top level:\n"; break;
      case 6: out << "make[2]: Leaving directory '/build/sub" << i << "'\n"; break;
      default: out << "ld: obj/module" << i << ".o: undefined reference to `helper_" << i << "'\n"; break;
    }
  }
}

double run(const std::string& log, bool make_mode, long& shown) {
  qe::ListRun r;
  r.make_mode = make_mode;
  shown = 0;
  r.on_line = [&](const std::string&, const std::string&) { ++shown; };
  const auto t0 = Clock::now();
  const qe::ListRunResult res = qe::run_list_command("cat '" + log + "'", r);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return res.started ? s : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/qe_list_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string log = std::string(dir) + "/build.log";
  write_log(log);
  long formatted = 0, plain = 0;
  const double tf = run(log, true, formatted);
  const double tp = run(log, false, plain);
  std::printf("make mode:   %ld list lines in %.3f s, %.0f lines/s\n", formatted, tf, formatted / tf);
  std::printf("unformatted: %ld list lines in %.3f s, %.0f lines/s\n", plain, tp, plain / tp);
  unlink(log.c_str());
  rmdir(dir);
  return 0;
}
