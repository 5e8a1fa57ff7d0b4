// The client SDK of an installation: outside the repository and from a copy
// of the installed tree only, the installed headers compile alone as C and
// C++, and small C and C++ clients build with pkg-config and with
// find_package(qe_zer6), connect to a server started from the copy's BIN32,
// open a form and leave. One test, since an installation takes a while.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
using namespace qe::test;

namespace {

constexpr int kInstallMs = 180000;
constexpr int kBuildMs = 180000;
constexpr int kClientMs = 30000;

// Opens the form of the resource file named by its argument, then leaves.
constexpr const char* kClientC = R"(#include <stdio.h>
#include "Sarvint9.h"

int main(int argc, char** argv) {
  int status = 4;
  if (argc < 2 || qe_init_appl(argc, argv) < 1) return 3;
  if (qe_rs_loadA(argv[1]) >= 0) {
    int window = qe_form_draw(0);
    if (window > 0) {
      printf("window %d\n", window);
      status = 0;
    }
  }
  qe_deinit_appl();
  return status;
}
)";

constexpr const char* kClientCpp = R"(#include <cstdio>
#include <string>
#include "Sarvint9.h"

int main(int argc, char** argv) {
  if (argc < 2 || qe_init_appl(argc, argv) < 1) return 3;
  const std::string rsc = argv[1];
  int status = 4;
  if (qe_rs_loadA(rsc.c_str()) >= 0) {
    if (const int window = qe_form_draw(0); window > 0) {
      std::printf("window %d\n", window);
      status = 0;
    }
  }
  qe_deinit_appl();
  return status;
}
)";

// A folder in the system's temporary directory, away from the repository.
class OutsideDir {
 public:
  OutsideDir() {
    std::string pattern = (fs::temp_directory_path() / "qe_sdk_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~OutsideDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  OutsideDir(const OutsideDir&) = delete;
  OutsideDir& operator=(const OutsideDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// A command line through the shell, run in `dir`, with the copy's
// pkg-config folder and nothing of the repository on the search paths.
Captured shell(const std::string& dir, const std::string& command, const std::string& prefix) {
  return run_capture({"/bin/sh", "-c", "cd '" + dir + "' && " + command},
                     {{"PKG_CONFIG_PATH", prefix + "/lib/pkgconfig"},
                      {"CPATH", ""},
                      {"C_INCLUDE_PATH", ""},
                      {"CPLUS_INCLUDE_PATH", ""},
                      {"LIBRARY_PATH", ""},
                      {"LD_LIBRARY_PATH", ""}},
                     kBuildMs);
}

struct ClientBuild {
  const char* name;
  const char* source_name;
  const char* source;
  const char* language;  // of the CMake project; empty: pkg-config on the command line
  const char* compiler;
};

constexpr ClientBuild kBuilds[] = {
    {"c_pkgconfig", "client.c", kClientC, "", "cc -std=c11"},
    {"cpp_pkgconfig", "client.cpp", kClientCpp, "", "c++ -std=c++20"},
    {"c_cmake", "client.c", kClientC, "C", ""},
    {"cpp_cmake", "client.cpp", kClientCpp, "CXX", ""},
};

// Builds one client in its own folder; the program's path, or empty.
std::string build_client(const ClientBuild& b, const std::string& root, const std::string& prefix) {
  const std::string dir = root + "/" + b.name;
  fs::create_directories(dir);
  EXPECT_TRUE(write_file(dir + "/" + b.source_name, std::string(b.source)));
  Captured c;
  if (*b.language == 0) {
    c = shell(dir, std::string(b.compiler) + " -Wall -Wextra -Werror " + b.source_name +
                       " -o client $(pkg-config --cflags --libs qe_zer6)",
              prefix);
  } else {
    EXPECT_TRUE(write_file(dir + "/CMakeLists.txt",
                           "cmake_minimum_required(VERSION 3.16)\nproject(client " + std::string(b.language) +
                               ")\nfind_package(qe_zer6 REQUIRED)\nadd_executable(client " + b.source_name +
                               ")\ntarget_link_libraries(client PRIVATE qe_zer6::qe_zer6)\n"));
    c = shell(dir, "cmake -S . -B build -G Ninja -DCMAKE_PREFIX_PATH='" + prefix +
                       "' >/dev/null && cmake --build build && cp build/client client",
              prefix);
  }
  EXPECT_EQ(c.exit_code, 0) << b.name << ":\n" << c.output;
  return c.exit_code == 0 ? dir + "/client" : std::string();
}

// Every installed header, each alone, as C11 and as C++20.
void expect_headers_compile_alone(const std::string& root, const std::string& prefix) {
  const std::string include = prefix + "/include/sarvint9";
  std::vector<std::string> headers;
  for (const auto& e : fs::directory_iterator(include)) headers.push_back(e.path().filename().string());
  ASSERT_FALSE(headers.empty());
  struct Language {
    const char* compiler;
    const char* source;
  };
  for (const Language& l : {Language{"cc -x c -std=c11", "one.c"}, Language{"c++ -x c++ -std=c++20", "one.cpp"}}) {
    for (const std::string& h : headers) {
      const std::string source = root + "/" + l.source;
      ASSERT_TRUE(write_file(source, "#include \"" + h + "\"\nint qe_sdk_check;\n"));
      const Captured c = shell(root,
                               std::string(l.compiler) + " -Wall -Wextra -pedantic -Werror -fsyntax-only -I'" +
                                   include + "' " + l.source,
                               prefix);
      EXPECT_EQ(c.exit_code, 0) << l.compiler << " " << h << ":\n" << c.output;
    }
  }
}

TEST(Sdk, ClientsBuildAgainstACopyOfTheInstallation) {
  unsetenv("SARVINT9");
  unsetenv("DISPLAY");
  OutsideDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string installed = dir.file("installed");
  const std::string prefix = dir.file("copy");
  const Captured install =
      run_capture({"/bin/sh", "-c", "cmake --install '" QE_BINARY_DIR "' --prefix '" + installed + "'"}, {}, kInstallMs);
  ASSERT_EQ(install.exit_code, 0) << install.output;
  fs::copy(installed, prefix, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(installed);

  for (const char* path : {"include/sarvint9/Sarvint9.h", "DEFS/Sarvint9.h", "lib/pkgconfig/qe_zer6.pc",
                           "lib/cmake/qe_zer6/qe_zer6Config.cmake", "lib/systemd/user/sarvint9@.service",
                           "BIN32/QeManual", "Help/Sarvint9/EN/Sarvint9.hlp", "Help/Sarvint9/EN/Sarvint9.con"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + path)) << path;
  // DEFS holds the public header as one file: nothing of it is left to include.
  EXPECT_FALSE(fs::exists(prefix + "/DEFS/qe_types.h"));
  const std::string defs = slurp(prefix + "/DEFS/Sarvint9.h");
  EXPECT_EQ(defs.find("#include \""), std::string::npos);
  EXPECT_NE(defs.find("#define QE_"), std::string::npos);
  const Captured alone =
      shell(dir.file(""), "cc -x c -std=c11 -Wall -Werror -fsyntax-only '" + prefix + "/DEFS/Sarvint9.h'", prefix);
  EXPECT_EQ(alone.exit_code, 0) << alone.output;
  for (const char* path : {"BIN32", "RSC", "FONTS", "CONFIG", "ICON", "WebVisu", "Codetables"})
    EXPECT_TRUE(fs::is_directory(prefix + "/" + path)) << path;
  // The development link and the soname link lead to the versioned library.
  for (const char* link : {"lib/libqe_zer6.so", "lib/libqe_zer6.so.7"}) {
    EXPECT_TRUE(fs::is_symlink(prefix + "/" + link)) << link;
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + link)) << link;
  }
  const Captured soname = shell(dir.file(""), "readelf -d '" + prefix + "/lib/libqe_zer6.so' | grep SONAME", prefix);
  EXPECT_NE(soname.output.find("[libqe_zer6.so.7]"), std::string::npos) << soname.output;

  expect_headers_compile_alone(dir.file(""), prefix);

  std::vector<std::string> clients;
  for (const ClientBuild& b : kBuilds) clients.push_back(build_client(b, dir.file(""), prefix));

  // A server of the copy on its display in memory; each client opens the
  // demonstration panel's form there and leaves.
  const std::string display = unique_display("sdk");
  const std::string log = dir.file("server.log");
  const pid_t server = start_process({prefix + "/BIN32/Sarvint9"}, {{"QEDISPLAY", display}}, log);
  ASSERT_GT(server, 0);
  AreaView view;
  ASSERT_TRUE(view.open(display, 20000)) << slurp(log);
  // The test stays connected: the server ends when its last client leaves.
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(connect_as("sdk_install_test"), 1);
  const std::string rsc = prefix + "/RSC/qe_demo/demo_panel.rsc";
  for (size_t i = 0; i < clients.size(); ++i) {
    if (clients[i].empty()) continue;
    const Captured run = run_capture({clients[i], rsc}, {{"QEDISPLAY", display}}, kClientMs);
    EXPECT_EQ(run.exit_code, 0) << kBuilds[i].name << ":\n" << run.output;
    EXPECT_NE(run.output.find("window "), std::string::npos) << kBuilds[i].name << ":\n" << run.output;
  }
  EXPECT_EQ(waitpid(server, nullptr, WNOHANG), 0) << "the server ended: " << slurp(log);
  qe_deinit_appl();
  ::kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

}  // namespace
