// Fuzz harness of the resource readers (libFuzzer, -DQE_FUZZ=ON): the input is
// a .rsc file and, behind a 4-byte length, its .txt file; both are loaded as
// an editor load and, when that works, saved and loaded again. Run with
//   build-fuzz/tests/fuzz/rsc_fuzz -max_total_time=60 build-fuzz/rsc_corpus
// The corpus directory is filled with the test fixtures (every format, both
// byte orders) on the first run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "server/objects/task_registration.h"
#include "tests/server/objects/rsc_fixture.h"

namespace {

std::string g_dir;
std::vector<uint64_t> g_area;

void write(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (n) std::fwrite(p, 1, n, f);
  std::fclose(f);
}

std::vector<uint8_t> seed(const qe::test::RscFixture& f) {
  std::vector<uint8_t> s;
  uint32_t n = static_cast<uint32_t>(f.rsc.size());
  s.insert(s.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
  s.insert(s.end(), f.rsc.begin(), f.rsc.end());
  s.insert(s.end(), f.txt.begin(), f.txt.end());
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = "/tmp/qe_rsc_fuzz_" + std::to_string(getpid());
  mkdir(g_dir.c_str(), 0700);
  std::string corpus = QE_BINARY_DIR "/rsc_corpus";
  mkdir(corpus.c_str(), 0700);
  for (int format : {32, 36, 38, 39, 40})
    for (bool swap : {false, true}) {
      std::vector<uint8_t> s = seed(qe::test::make_rsc_fixture(format, swap));
      write(corpus + "/fixture_" + std::to_string(format) + (swap ? "s" : ""), s.data(), s.size());
    }
  // A task table in ordinary memory with the server as task 0.
  api_comm_offsets ofs;
  long total = qe_calculate_api_communication_offsets(&ofs, 4, 0, 480, 4000);
  g_area.assign(static_cast<size_t>(total) / 8 + 1, 0);
  auto* h = reinterpret_cast<api_area*>(g_area.data());
  h->base = QE_PSEUDO_BASE;
  h->max_tasks = 4;
  h->data_size = 4000;
  h->event_size = 480;
  qe::server_area().attach(reinterpret_cast<char*>(g_area.data()), static_cast<size_t>(total), ofs, qe::AreaBounds{4, 4000, 480});
  for (int32_t i = 0; i < 4; ++i) qe::server_area().entry(i)->pid = -1;
  qe::register_task("Sarvint9", getpid(), -1);
  qe::register_task("Client", 100001, -1);
  qe::set_current_task(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t n;
  std::memcpy(&n, data, 4);
  size_t rsc_size = n < size - 4 ? n : size - 4;
  std::string base = g_dir + "/f";
  write(base + ".rsc", data + 4, rsc_size);
  write(base + ".txt", data + 4 + rsc_size, size - 4 - rsc_size);
  std::remove((base + ".hin").c_str());
  int32_t r = qe::rs_load(base.c_str(), 1, qe::kLoadEditor, 0, 0);
  if (r >= 0) {
    if (qe::rs_save((g_dir + "/g").c_str()) == 0) {
      int32_t again = qe::rs_load((g_dir + "/g").c_str(), 1, qe::kLoadEditor, 0, 0);
      if (again < 0) __builtin_trap();  // what the writer wrote must read back
      qe::rs_free(again, 1);
    }
    qe::rs_free(r, 1);
  }
  return 0;
}
