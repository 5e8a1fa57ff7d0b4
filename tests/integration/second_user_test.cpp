// Another user on the same machine: what it made first under this user's
// names is refused, its server is invisible here, and its datagrams and
// socket names cannot reach this user's runtime directory. Runs only where
// the test may switch users (as root); skipped elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/core/modules.h"
#include "platform/message_port.h"
#include "platform/runtime_dir.h"
#include "platform/shm.h"
#include "tests/server/server_support.h"

namespace {

using namespace std::chrono_literals;

constexpr uid_t kOther = 65533;
constexpr uid_t kVictim = 65534;

std::string ns_prefix() {
  const char* ns = std::getenv("QE_NAMESPACE");
  return qe::platform::namespace_prefix(ns ? ns : "");
}

std::string dir_of(uid_t uid) { return "/dev/shm/sarvint9-" + std::to_string(uid); }

std::vector<std::string> as_user(uid_t uid, std::vector<std::string> argv) {
  std::vector<std::string> v{"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                             "--clear-groups"};
  v.insert(v.end(), argv.begin(), argv.end());
  return v;
}

// The other user's processes use /dev/shm, never this user's XDG_RUNTIME_DIR.
const std::vector<std::pair<std::string, std::string>> kOtherEnv = {{"XDG_RUNTIME_DIR", ""}};

bool may_switch_users() {
  return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0 &&
         qe::test::run_capture(as_user(kOther, {"/usr/bin/true"}), {}, 5000).exit_code == 0;
}

// Removes what this test made in another user's directory (the directory
// too, when the test made it).
struct DirCleanup {
  explicit DirCleanup(uid_t uid) : dir(dir_of(uid)), existed(std::filesystem::exists(dir)) {}
  ~DirCleanup() {
    std::error_code ec;
    if (!existed) {
      std::filesystem::remove_all(dir, ec);
      return;
    }
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.path().filename().string().rfind(ns_prefix(), 0) == 0) std::filesystem::remove(e.path(), ec);
  }
  std::string dir;
  bool existed;
};

// As the victim: takes part in the system (maps the registry); 0 when that is refused.
QE_CHILD(second_user_start) { return InitAppl() == 1 ? 1 : 0; }

// As the other user, against the directory argv[0]: posts to the port
// argv[1], binds a name there and creates an object there. 0 when all three
// were refused.
QE_CHILD(second_user_intrude) {
  const std::string dir = argv[0];
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::strncpy(to.sun_path, argv[1], sizeof to.sun_path - 1);
  char byte = 1;
  bool posted = sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) == 1;
  sockaddr_un own{};
  own.sun_family = AF_UNIX;
  std::strncpy(own.sun_path, (dir + "/squatted.port.1").c_str(), sizeof own.sun_path - 1);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0;
  close(fd);
  int file = open((dir + "/squatted.qeapi").c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  bool created = file >= 0;
  if (file >= 0) close(file);
  return posted || bound || created ? 1 : 0;
}

TEST(SecondUser, ADirectoryMadeFirstByAnotherUserIsRefused) {
  if (!may_switch_users()) GTEST_SKIP() << "cannot switch users here";
  DirCleanup cleanup(kVictim);
  if (cleanup.existed) GTEST_SKIP() << cleanup.dir << " exists already";
  // The other user gets there first and leaves the directory open to all.
  ASSERT_EQ(mkdir(cleanup.dir.c_str(), 0777), 0);
  ASSERT_EQ(chown(cleanup.dir.c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(cleanup.dir.c_str(), 0777), 0);

  auto child = qe::test::run_capture(
      as_user(kVictim, {qe::test::self_exe(), "--qe-child=second_user_start"}), kOtherEnv, 10000);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_NE(child.output.find("runtime directory " + cleanup.dir + " is refused"), std::string::npos)
      << child.output;

  auto server = qe::test::run_capture(as_user(kVictim, {qe::test::server_binary(), "-noinfo"}),
                                      {{"XDG_RUNTIME_DIR", ""}, {"QEDISPLAY", "victim"}}, 10000);
  EXPECT_NE(server.exit_code, 0);
  EXPECT_NE(server.output.find("is refused"), std::string::npos) << server.output;
  // Nothing of the victim's went into the other user's directory.
  EXPECT_TRUE(std::filesystem::is_empty(cleanup.dir));
}

TEST(SecondUser, AnObjectOfAnotherUserUnderAnOwnNameIsRefused) {
  if (!may_switch_users()) GTEST_SKIP() << "cannot switch users here";
  std::string path = qe::platform::shm_object_name("made_by_other");
  ASSERT_FALSE(path.empty());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  ASSERT_EQ(fchown(fd, kOther, kOther), 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);
  qe::platform::ShmView v;
  EXPECT_EQ(qe::platform::shm_open("made_by_other", 0, &v), qe::platform::ShmResult::Error);
  // Nor is it replaced as a dead creator's object would be: it stays the other's.
  EXPECT_NE(qe::platform::shm_create("made_by_other", 100, &v), qe::platform::ShmResult::Ok);
  unlink(path.c_str());
}

TEST(SecondUser, AnotherUsersServerAndDatagramsCannotReachThisUser) {
  if (!may_switch_users()) GTEST_SKIP() << "cannot switch users here";
  DirCleanup cleanup(kOther);
  // The other user's server on a display of the same name.
  std::string display = qe::test::unique_display("shared");
  pid_t other_server = qe::test::start_process(as_user(kOther, {qe::test::server_binary(), "-noinfo"}),
                                               {{"XDG_RUNTIME_DIR", ""}, {"QEDISPLAY", display}});
  ASSERT_GT(other_server, 0);
  bool up = false;
  for (int i = 0; i < 500 && !up; ++i) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(cleanup.dir, ec))
      if (e.path().filename().string().find("qeapi." + display) != std::string::npos) up = true;
    if (!up) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(up) << "the other user's server did not start";

  // This user does not see it.
  qe_set_displayname(display.c_str());
  void* area = qe_shared_memory_open("qeapi");
  EXPECT_EQ(area, nullptr);
  if (area) qe_shared_memory_close("qeapi");

  // Its processes can neither post to this user's ports nor make names here.
  ASSERT_TRUE(qe::platform::port_open());
  std::string own_port = qe::platform::shm_object_name("port." + std::to_string(getpid()));
  std::string dir = own_port.substr(0, own_port.rfind('/'));
  auto intruder = qe::test::run_capture(
      as_user(kOther, {qe::test::self_exe(), "--qe-child=second_user_intrude", dir, own_port}), kOtherEnv, 10000);
  EXPECT_EQ(intruder.exit_code, 0) << intruder.output;
  qe::platform::Message m;
  EXPECT_FALSE(qe::platform::peek_message(&m));
  EXPECT_FALSE(std::filesystem::exists(dir + "/squatted.qeapi"));

  kill(other_server, SIGKILL);
  qe::test::wait_child(other_server, 5000);
}

}  // namespace
