// A station's program works on the object server's files by host>path names
// through real QeLinkS and QeLinkC, and a second QeLinkS for the same host
// starts its program through the link that is there.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/remote/remote.h"
#include "tests/link/qelink_pair.h"

namespace qe::link::test {
namespace {

constexpr int kFileBytes = 250000;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 31 + i / 251);
  return b;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrow(const qe_wchar* s) {
  std::string out;
  for (size_t i = 0; s && s[i]; ++i) out += char(s[i]);
  return out;
}

// A program of the station's display. Scenario "files" works on argv[3]
// of the object server through host>path names and copies to and from
// argv[4] of its own machine; "copy" copies between two of the object
// server's files. Each step writes "name=result" into argv[0].
QE_CHILD(station_program) {
  const std::string out = argv[0], scenario = argv[2], host = "127.0.0.1>", dir = argv[3];
  ::setenv("QEDISPLAY", argv[1], 1);
  std::vector<char*> words{const_cast<char*>("stationprog"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  std::ostringstream lines;
  auto note = [&](const char* what, long value) {
    lines << what << "=" << value << "\n";
    qe::test::write_file(out, lines.str());
  };
  const std::string x = host + dir + "/x", y = host + dir + "/y";
  if (scenario == "copy") {
    note("copy", qe_copy_fileA(y.c_str(), (host + dir + "/z").c_str(), 0));
    qe_deinit_appl();
    return 0;
  }
  const std::vector<uint8_t> data = pattern(kFileBytes);
  int id = qe_creatA(x.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  note("creat", id > 0 && (id & 0x7f000000) != 0);
  note("write", qe_write(id, data.data(), kFileBytes));
  note("close", qe_close(id) >= 0);

  std::vector<uint8_t> back(kFileBytes + 10, 0);
  id = qe_openA(x.c_str(), QE_FILE_READ);
  note("read", qe_read(id, back.data(), int(back.size())));
  back.resize(kFileBytes);
  note("same", back == data);
  qe_close(id);

  int32_t size = 0;
  int v[9] = {};
  note("stat", qe_getstatA(x.c_str(), &size, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]));
  note("size", size);
  note("rename", qe_renameA(x.c_str(), y.c_str()));

  const int connection = qe_open_connectionA((host + dir).c_str(), 0);
  std::vector<qe_wchar> where(dir.size() + 1, 0);
  std::copy(dir.begin(), dir.end(), where.begin());
  const std::u16string star = u"*";
  const qe_wchar* patterns[] = {reinterpret_cast<const qe_wchar*>(star.c_str())};
  file_list_entry *dirs = nullptr, *files = nullptr;
  int n_dirs = 0, n_files = 0;
  note("list", qe_remote_get_filelistW(where.data(), patterns, 1, -1, -1, &dirs, &files, &n_dirs, &n_files, 0,
                                       connection));
  std::string names;
  for (int i = 0; i < n_files; ++i) names += "[" + narrow(files[i].name) + "]";
  lines << "names=" << names << "\n";
  qe_free_file_list(dirs, n_dirs);
  qe_free_file_list(files, n_files);

  // A whole file in one request each way.
  const std::u16string whole = wide(dir + "/whole");
  const auto* whole_path = reinterpret_cast<const qe_wchar*>(whole.c_str());
  note("write_file", qe_remote_creat_and_write_fileW(whole_path, data.data(), 5000, 0x600, 0, 0, 2024, 5, 6, 7, 8,
                                                     connection));
  std::vector<uint8_t> again(5000, 0);
  int32_t whole_size = 0;
  note("read_file", qe_remote_read_fileW(whole_path, again.data(), int32_t(again.size()), &whole_size, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, connection));
  note("read_file_same", std::equal(again.begin(), again.end(), data.begin()));
  qe_close_connection(connection, 0);

  note("copy", qe_copy_fileA(y.c_str(), (host + dir + "/z").c_str(), 0));
  const std::string local = argv[4];
  note("to_local", qe_copy_fileA(y.c_str(), (local + "/here").c_str(), 0));
  note("from_local", qe_copy_fileA((local + "/here").c_str(), (host + dir + "/back").c_str(), 0));

  note("chdir", qe_chdirA((host + dir).c_str()));
  note("relative", qe_accessA("y", QE_FILE_READ));
  note("unlink_y", qe_unlinkA("y"));
  note("unlink_z", qe_unlinkA((host + dir + "/z").c_str()));
  qe_deinit_appl();
  return 0;
}

// A program the object server starts: its arguments into argv[0].
QE_CHILD(started_program) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + "|";
  qe::test::write_file(argv[0], line);
  return 0;
}

std::map<std::string, std::string> results(const std::string& text) {
  std::map<std::string, std::string> r;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
  return r;
}

class QeLinkRemoteFiles : public QeLinkPair {
 protected:
  std::map<std::string, std::string> run(const std::string& scenario, const std::string& dir,
                                         const std::string& local = "") {
    const std::string out = dir_.file("program." + scenario);
    const pid_t c = qe::test::spawn_child("station_program", {out, station_display_, scenario, dir, local});
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(c, kPairSafetyMs)), 0)
        << slurp(out) << slurp(links_log_) << slurp(log());
    return results(slurp(out));
  }
  // Whether the station reads as one that copies and executes by itself.
  void set_own_copy(bool on) {
    auto* e = reinterpret_cast<uint8_t*>(station_.entry(station_index()));
    __atomic_store_n(&e[qe::remote::kEntryOwnCopy], uint8_t(on), __ATOMIC_RELEASE);
  }
  pid_t second_station(const std::vector<std::string>& more, const std::string& output) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeLinkS", "-host=127.0.0.1", "-port=" + std::to_string(port_)};
    argv.insert(argv.end(), more.begin(), more.end());
    return qe::test::start_process(
        argv, {{"QEDISPLAY", station_display_}, {"SARVINT9", install_.path()}, {"USER_PATH", dir_.path()}}, output);
  }
};

TEST_F(QeLinkRemoteFiles, AStationProgramWorksOnTheObjectServersFiles) {
  const std::string remote = dir_.path() + "/remote", local = dir_.path() + "/local";
  std::filesystem::create_directories(remote);
  std::filesystem::create_directories(local);
  ASSERT_TRUE(qe::test::write_file(remote + "/a,b", std::string("comma")));

  const auto r = run("files", remote, local);
  EXPECT_EQ(r.at("creat"), "1");
  EXPECT_EQ(r.at("write"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("close"), "1");
  EXPECT_EQ(r.at("read"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("same"), "1");
  EXPECT_EQ(r.at("stat"), "0");
  EXPECT_EQ(r.at("size"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("rename"), "0");
  EXPECT_EQ(r.at("list"), "1");
  // The listing came after the rename: x is y now, and the comma stays in its name.
  EXPECT_NE(r.at("names").find("[a,b]"), std::string::npos) << r.at("names");
  EXPECT_NE(r.at("names").find("[y]"), std::string::npos) << r.at("names");
  EXPECT_EQ(r.at("names").find("[x]"), std::string::npos) << r.at("names");
  EXPECT_EQ(r.at("write_file"), "0");
  EXPECT_EQ(r.at("read_file"), "5000");
  EXPECT_EQ(r.at("read_file_same"), "1");
  EXPECT_EQ(r.at("copy"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("to_local"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("from_local"), std::to_string(kFileBytes));
  EXPECT_EQ(r.at("chdir"), "0");
  EXPECT_EQ(r.at("relative"), "0");
  EXPECT_EQ(r.at("unlink_y"), "0");
  EXPECT_EQ(r.at("unlink_z"), "0");

  EXPECT_EQ(qe::test::read_file(local + "/here"), pattern(kFileBytes));
  EXPECT_EQ(qe::test::read_file(remote + "/back"), pattern(kFileBytes));
  EXPECT_FALSE(std::filesystem::exists(remote + "/x"));
  EXPECT_FALSE(std::filesystem::exists(remote + "/y"));
  EXPECT_FALSE(std::filesystem::exists(remote + "/z"));
}

// Between two files of the station only a station that copies by itself
// copies: the library does not carry the bytes there and back.
TEST_F(QeLinkRemoteFiles, OnlyAStationThatCopiesByItselfCopiesItsFiles) {
  const std::string remote = dir_.path() + "/remote";
  std::filesystem::create_directories(remote);
  ASSERT_TRUE(qe::test::write_file(remote + "/y", std::string("12345")));
  set_own_copy(false);
  EXPECT_EQ(run("copy", remote).at("copy"), "-1");
  EXPECT_FALSE(std::filesystem::exists(remote + "/z"));
  set_own_copy(true);
  EXPECT_EQ(run("copy", remote).at("copy"), "5");
  EXPECT_EQ(slurp(remote + "/z"), "12345");
}

TEST_F(QeLinkRemoteFiles, ASecondStationStartsItsProgramThroughTheLink) {
  const std::string out = dir_.file("started");
  const std::string output = dir_.file("second.log");
  const pid_t second = second_station({"-e", qe::test::self_exe(), "--qe-child=started_program", out, "x"}, output);
  ASSERT_GT(second, 0);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(second, kPairSafetyMs)), 0) << slurp(output);
  ASSERT_TRUE(eventually([&] { return !slurp(out).empty(); })) << slurp(output) << slurp(log());
  EXPECT_EQ(slurp(out), "x|");
  // The link it went through goes on.
  EXPECT_EQ(::kill(links_, 0), 0);

  // A program the object server cannot start: status text 30 with the command.
  const std::string failed = dir_.file("failed.log");
  const pid_t third = second_station({"-debug", "-e", dir_.path() + "/no-such-program", "y"}, failed);
  ASSERT_GT(third, 0);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(third, kPairSafetyMs)), 0) << slurp(failed);
  EXPECT_NE(slurp(failed).find("Status text 30: " + dir_.path() + "/no-such-program y"), std::string::npos)
      << slurp(failed);
}

}  // namespace
}  // namespace qe::link::test
