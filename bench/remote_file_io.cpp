// MB/s of qe_write and qe_read of a 16 MB file that a station's program
// names "127.0.0.1>/path": real QeLinkS and QeLinkC on loopback, the pieces
// the link speed gives, beside the same calls on a local file in the same
// run. Argument: the megabytes (default 16).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/link_bench.h"
#include "bench/private_bench.h"
#include "library/files/files.h"
#include "tools/demo/private_session.h"

namespace {

using namespace qe::bench_link;

constexpr int kCall = 1 << 20;  // bytes of one qe_write or qe_read

struct Rates {
  double write_s = 0, read_s = 0;
  bool same = false;
};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Writes the file in calls of kCall bytes, reads it back the same way.
Rates measure(const std::string& path, const std::vector<uint8_t>& data) {
  Rates f;
  auto t0 = Clock::now();
  int id = qe_creatA(path.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  bool ok = id >= 0;
  for (size_t at = 0; ok && at < data.size(); at += kCall) ok = qe_write(id, data.data() + at, kCall) == kCall;
  if (id >= 0) qe_close(id);
  f.write_s = seconds_since(t0);
  if (!ok) return f;
  std::vector<uint8_t> back(data.size(), 0);
  t0 = Clock::now();
  id = qe_openA(path.c_str(), QE_FILE_READ);
  ok = id >= 0;
  for (size_t at = 0; ok && at < back.size(); at += kCall) ok = qe_read(id, back.data() + at, kCall) == kCall;
  if (id >= 0) qe_close(id);
  f.read_s = seconds_since(t0);
  f.same = ok && back == data;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = qe::bench::count_argument(argc, argv, 1, 16);
  signal(SIGPIPE, SIG_IGN);
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("rfio");
  if (!session.start_server()) {
    std::fprintf(stderr, "remote_file_io: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  char dir_template[] = "/tmp/remote_file_io.XXXXXX";
  const std::string dir = mkdtemp(dir_template) ? dir_template : "/tmp";
  const std::string link_display = "rfl" + std::to_string(getpid());
  long port = 0;
  const pid_t linkc = start_linkc_session(dir, link_display, &port);
  if (linkc > 0) session.adopt(linkc);
  const pid_t links = linkc <= 0 ? -1
                                 : spawn_logged({sibling_program("QeLinkS"), "-host=127.0.0.1",
                                                 "-port=" + std::to_string(port), "-user=u", "-password=right"},
                                                dir + "/qelinks.log", {{"QEDISPLAY", session.display()}});
  if (links > 0) session.adopt(links);
  int rc = 0;
  // The program joins the link once QeLinkC has probed it.
  if (links <= 0 ||
      !within_30s([&] { return slurp(dir + "/qelinkc.log").find("Response time: ") != std::string::npos; })) {
    std::fprintf(stderr, "remote_file_io: the link did not start:\n%s%s", slurp(dir + "/qelinkc.log").c_str(),
                 slurp(dir + "/qelinks.log").c_str());
    rc = 1;
  }
  std::vector<char*> words{const_cast<char*>("remote_file_io"), nullptr};
  if (rc == 0 && qe_init_appl(1, words.data()) <= 0) rc = 1;
  if (rc == 0) {
    std::vector<uint8_t> data(size_t(megabytes) << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 4099);
    const Rates remote = measure("127.0.0.1>" + dir + "/remote", data);
    const Rates local = measure(dir + "/local", data);
    const double mb = double(megabytes);
    auto rate = [mb](double s) { return s > 0 ? mb / s : 0.0; };
    std::printf("remote_file_io: %ld MB in qe_write/qe_read calls of %d bytes\n", megabytes, kCall);
    std::printf("  through QeLinkS + QeLinkC on loopback: write %8.1f MB/s   read %8.1f MB/s%s\n",
                rate(remote.write_s), rate(remote.read_s), remote.same ? "" : "   (FAILED)");
    std::printf("  local file:                            write %8.1f MB/s   read %8.1f MB/s%s\n",
                rate(local.write_s), rate(local.read_s), local.same ? "" : "   (FAILED)");
    if (!remote.same || !local.same) rc = 1;
    qe_deinit_appl();
  }
  for (pid_t p : {links, linkc})
    if (p > 0) kill(p, SIGTERM), waitpid(p, nullptr, 0);
  std::filesystem::remove_all(dir);
  session.end();
  return rc;
}
