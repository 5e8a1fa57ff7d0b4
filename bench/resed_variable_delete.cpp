// The designer deleting one variable from a model of 10,000 nodes: the node
// and its references, the variable list set anew and the working copy
// rewritten; beside XML_WriteFileW of the same project alone, in the same
// run, from a client of a real server (a private display).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/private_bench.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kVariables = 9999;  // with the source's own node, 10,000

std::string build_root() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  for (int up = 0; up < 2; ++up) path = path.substr(0, path.rfind('/'));
  return path;
}

bool write_project(const std::string& path) {
  std::string body;
  for (int i = 0; i < kVariables; ++i)
    body += "<variable name=\"v" + std::to_string(i) + "\" type=\"sint32\" value=\"" + std::to_string(i) + "\"/>\n";
  const std::string xml = "<Sarvint9:HMI name=\"Bench\">\n<model name=\"Variables\" class=\"Local\">\n<data>\n"
                          "<memory name=\"Plant\">\n" + body + "</memory>\n</data>\n</model>\n</Sarvint9:HMI>\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
  return std::fclose(f) == 0 && ok;
}

int run(qe::demo::PrivateSession& session, int deletions) {
  using qe::resed::designer;
  char folder[] = "/tmp/resed_variable_deleteXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  setenv("USER_PATH", dir.c_str(), 1);
  if (!qe::bench::connect_private(session, "resed_variable_delete", "bench")) return 1;
  designer().form_rsc = qe_rs_loadA((build_root() + "/RSC/QeResEd").c_str());
  if (designer().form_rsc < 0 || !write_project(dir + "/app.xml")) return 1;
  designer().edited_rsc_name = dir + "/app";
  if (qe::resed::hmi_model_load(designer().edited_rsc_name).empty()) return 1;
  hmi_project* p = designer().hmi_model;
  qe::resed::variable_list_refresh(p, nullptr);

  const auto t0 = Clock::now();
  for (int i = 0; i < deletions; ++i)
    if (qe::resed::variable_delete(p, kVariables / 2, 0) != 1) return 1;
  qe_flush();
  const double delete_s = std::chrono::duration<double>(Clock::now() - t0).count();

  const std::u16string out = u"/tmp/resed_variable_delete_alone.xml";
  const auto t1 = Clock::now();
  for (int i = 0; i < deletions; ++i)
    if (XML_WriteFileW(p, reinterpret_cast<const qe_wchar*>(out.c_str())) != 1) return 1;
  const double write_s = std::chrono::duration<double>(Clock::now() - t1).count();
  std::remove("/tmp/resed_variable_delete_alone.xml");

  const int nodes = p->models[0].node_count;
  qe::resed::hmi_mode_set(0);
  qe_deinit_appl();
  std::remove((dir + "/app.xml").c_str());
  rmdir((dir + "/TMP").c_str());
  rmdir(dir.c_str());
  std::printf("resed_variable_delete: %d deletions, %d nodes left\n", deletions, nodes);
  std::printf("  delete one variable (list and working copy) %8.2f ms each\n", 1000 * delete_s / deletions);
  std::printf("  XML_WriteFileW of the project alone         %8.2f ms each\n", 1000 * write_s / deletions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int deletions = qe::bench::count_argument(argc, argv, 2, 20);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, deletions); });
}
