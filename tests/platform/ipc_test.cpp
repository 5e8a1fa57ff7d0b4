#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/names.h"
#include "platform/message_port.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "platform/shm.h"
#include "tests/support/child.h"

using namespace qe::platform;
using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

// Creates "area", writes a text, then waits to be killed or released.
QE_CHILD(shm_creator) {
  ShmView v;
  if (shm_create("area", 4096, &v) != ShmResult::Ok) return 2;
  std::strcpy(static_cast<char*>(v.addr), "hello");
  port_open();
  Message m;
  wait_message(&m, 5000);
  return 0;
}

QE_CHILD(mutex_holder) {
  auto m = NamedMutex::open("display");
  if (!m || m->lock() != NamedMutex::Lock::Acquired) return 2;
  pause();  // killed while holding the mutex
  return 0;
}

QE_CHILD(echo) {
  if (!port_open()) return 2;
  Message m;
  if (wait_message(&m, 5000) != Wait::Message) return 3;
  pid_t back = static_cast<pid_t>(m.wparam);
  m.lparam += 1;
  return post_message(back, m) ? 0 : 4;
}

// Tells the parent its pid (message 50), then waits for a ring: exit code 0
// when one came as the wake-up signal and the parent's bell can be rung back;
// a message carrying only a bell never shows as a message.
QE_CHILD(bell_sleeper) {
  if (!port_open()) return 2;
  Message hello;
  hello.message = 50;
  hello.wparam = getpid();
  if (!post_message(getppid(), hello)) return 3;
  Message m;
  if (wait_message(&m, 5000) != Wait::Message) return 4;
  if (m.message != 1025 || m.lparam != 1) return 5;
  return ring(getppid()) ? 0 : 6;
}

// Exchanges bells with the parent, then waits for message 52 and ends.
QE_CHILD(bell_giver) {
  if (!port_open()) return 2;
  Message hello;
  hello.message = 51;
  hello.wparam = getpid();
  if (!post_message(getppid(), hello)) return 3;
  Message m;
  for (uint32_t end = ticks_ms() + 5000; ticks_ms() < end;)
    if (wait_message(&m, 100) == Wait::Message && m.message == 52) return 0;
  return 4;
}

// Tells the parent its pid (message 54), waits for message 55, then for a
// ring: the parent forgot this process's bell before 55 and got it back.
QE_CHILD(bell_regiver) {
  if (!port_open()) return 2;
  Message m;
  m.message = 54;
  m.wparam = getpid();
  if (!post_message(getppid(), m)) return 3;
  bool asked = false;
  for (uint32_t end = ticks_ms() + 5000; ticks_ms() < end;) {
    if (wait_message(&m, 100) != Wait::Message) continue;
    if (m.message == 55) asked = true;
    if (m.message == 1025 && m.lparam == 1 && asked) return 0;  // an earlier ring does not count
  }
  return 4;
}

// Sends message 53 with a pipe's write end attached, as a bell would be, to
// the parent's port; the parent must not keep it as this process's bell.
QE_CHILD(false_bell) {
  int p[2];
  if (pipe(p) != 0) return 3;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = qe::platform::linux_impl::object_path("port." + std::to_string(getppid()));
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  Message m;
  m.message = 53;
  m.wparam = getpid();
  iovec iov{&m, sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr h{};
  h.msg_name = &addr;
  h.msg_namelen = sizeof addr;
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&h);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &p[1], sizeof(int));
  return sendmsg(fd, &h, 0) == static_cast<ssize_t>(sizeof m) ? 0 : 4;
}

bool wait_until(bool (*pred)(), int ms) {
  for (int i = 0; i < ms; i += 5) {
    if (pred()) return true;
    sleep_ms(5);
  }
  return pred();
}

}  // namespace

TEST(SharedMemory, CreateOpenAndCreatorDeath) {
  pid_t child = spawn_child("shm_creator");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wait_until([] { return shm_live("area"); }, 3000));

  ShmView v;
  ASSERT_EQ(shm_open("area", 0, &v), ShmResult::Ok);
  EXPECT_EQ(v.size, 4096u);
  // The creator writes its text right after creating the area.
  for (int i = 0; i < 600 && std::strcmp(static_cast<char*>(v.addr), "hello") != 0; ++i) sleep_ms(5);
  EXPECT_STREQ(static_cast<char*>(v.addr), "hello");
  EXPECT_EQ(shm_creator(v).pid, child);

  ShmView again;
  EXPECT_EQ(shm_create("area", 100, &again), ShmResult::Exists);

  kill(child, SIGKILL);
  wait_child(child);
  EXPECT_FALSE(shm_live("area"));
  // A dead creator's object is replaced by a fresh, zeroed one.
  ASSERT_EQ(shm_create("area", 100, &again), ShmResult::Ok);
  EXPECT_EQ(static_cast<char*>(again.addr)[0], 0);
  EXPECT_STREQ(static_cast<char*>(v.addr), "hello");  // the old view stays valid
  shm_unmap(v.addr, v.size);
  shm_unmap(again.addr, again.size);
  EXPECT_TRUE(shm_unlink("area"));
  EXPECT_EQ(shm_open("area", 0, &v), ShmResult::NotFound);
}

TEST(SharedMemory, NamesLieInTheUsersRuntimeDirectory) {
  std::string n = shm_object_name("qeapi.lab/1");
  const std::string dir = runtime_directory_path() + "/";
  ASSERT_EQ(n.rfind(dir, 0), 0u);
  EXPECT_EQ(n.find('/', dir.size()), std::string::npos);
  struct stat st{};
  ASSERT_EQ(lstat(runtime_directory_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST(NamedMutex, RecoversFromDeadHolder) {
  auto m = NamedMutex::create("display");
  ASSERT_TRUE(m);
  pid_t child = spawn_child("mutex_holder");
  ASSERT_GT(child, 0);
  // Wait until the child holds it.
  bool held = false;
  for (int i = 0; i < 300 && !held; ++i) {
    auto r = m->lock(0);
    if (r == NamedMutex::Lock::Acquired) {
      ASSERT_TRUE(m->unlock());
      sleep_ms(10);
    } else {
      held = true;
    }
  }
  ASSERT_TRUE(held);
  kill(child, SIGKILL);
  wait_child(child);
  // Taken over at once, long before the 10 s the lock may wait.
  uint32_t t0 = ticks_ms();
  EXPECT_EQ(m->lock(10000), NamedMutex::Lock::Recovered);
  EXPECT_LT(ticks_ms() - t0, 5000u);
  EXPECT_TRUE(m->unlock());
  EXPECT_EQ(m->lock(100), NamedMutex::Lock::Acquired);
  EXPECT_EQ(m->lock(100), NamedMutex::Lock::Acquired);  // recursive
  EXPECT_TRUE(m->unlock());
  EXPECT_TRUE(m->unlock());
  NamedMutex::remove("display");
  EXPECT_FALSE(NamedMutex::open("display"));
}

QE_CHILD(port_owner_exits) { return port_open() ? 0 : 1; }

TEST(MessagePort, RoundTripBetweenProcesses) {
  ASSERT_TRUE(port_open());
  pid_t child = spawn_child("echo");
  ASSERT_GT(child, 0);
  Message m{1025, 7, getpid(), 41};
  bool sent = false;
  for (int i = 0; i < 400 && !sent; ++i) {
    sent = post_message(child, m);
    if (!sent) sleep_ms(5);
  }
  ASSERT_TRUE(sent);
  Message reply;
  ASSERT_EQ(wait_message(&reply, 5000), Wait::Message);
  EXPECT_EQ(reply.message, 1025u);
  EXPECT_EQ(reply.window, 7u);
  EXPECT_EQ(reply.lparam, 42);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
}

// A port that went away and came back under the same pid (a new process
// with a reused pid, here this one reopening) is reached again, and a port
// that is gone is reported as such.
TEST(MessagePort, ReopenedPortIsReachedAgain) {
  ASSERT_TRUE(port_open());
  Message m;
  m.message = 42;
  ASSERT_EQ(post(getpid(), m), Post::Sent);
  Message got;
  ASSERT_EQ(wait_message(&got, 1000), Wait::Message);
  port_close();
  ASSERT_TRUE(port_open());
  m.message = 43;
  EXPECT_EQ(post(getpid(), m), Post::Sent);
  ASSERT_EQ(wait_message(&got, 1000), Wait::Message);
  EXPECT_EQ(got.message, 43u);
  pid_t gone = spawn_child("port_owner_exits");
  ASSERT_EQ(exit_code(wait_child(gone)), 0);
  EXPECT_EQ(post(gone, m), Post::NoPort);
}

// Stale answers go before a new wait; whatever else was pending stays, in
// its order.
TEST(MessagePort, DropsOnlyTheMessagesOfOneNumber) {
  ASSERT_TRUE(port_open());
  Message m;
  while (peek_message(&m)) {
  }
  for (uint32_t number : {10000u, 42u, 10000u, 43u, 10000u}) {
    m = Message{};
    m.message = number;
    m.lparam = number;
    ASSERT_EQ(post(getpid(), m), Post::Sent);
  }
  EXPECT_EQ(drop_messages(10000), 3);
  std::vector<uint32_t> left;
  while (peek_message(&m)) left.push_back(m.message);
  EXPECT_EQ(left, (std::vector<uint32_t>{42, 43}));
  EXPECT_EQ(drop_messages(10000), 0);
}

TEST(MessagePort, TimeoutAndWatchedDescriptor) {
  Message m;
  uint32_t t0 = ticks_ms();
  EXPECT_EQ(wait_message(&m, 30), Wait::Timeout);
  EXPECT_GE(ticks_ms() - t0, 29u);
  EXPECT_FALSE(peek_message(&m));
  EXPECT_FALSE(post_message(999999999, m));

  int p[2];
  ASSERT_EQ(pipe(p), 0);
  watch_fd(p[0]);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  EXPECT_EQ(wait_message(&m, 1000), Wait::Fd);
  unwatch_fd(p[0]);
  close(p[0]);
  close(p[1]);
}

// Wake-ups between two processes that exchanged a message ring each other's
// bells: no datagram, and the receiver's wait sees the wake-up signal.
TEST(Bells, HandedOverWithTheFirstMessageAndRungFromThenOn) {
  ASSERT_TRUE(port_open());
  pid_t child = spawn_child("bell_sleeper");
  ASSERT_GT(child, 0);
  EXPECT_FALSE(ring(child));  // nothing exchanged yet
  Message m;
  ASSERT_EQ(wait_message(&m, 5000), Wait::Message);
  EXPECT_EQ(m.message, 50u);
  EXPECT_TRUE(ring(child));
  ASSERT_EQ(wait_message(&m, 5000), Wait::Message);
  EXPECT_EQ(m.message, 1025u);
  EXPECT_EQ(m.lparam, 1);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  // Rings coalesce like wake-ups: several unread ones end one wait.
  EXPECT_FALSE(peek_message(&m));
}

// A bell goes with its process: once the port refuses, the bell is not rung.
TEST(Bells, ForgottenWhenTheirPortHasGone) {
  ASSERT_TRUE(port_open());
  pid_t child = spawn_child("bell_giver");
  ASSERT_GT(child, 0);
  Message m;
  ASSERT_EQ(wait_message(&m, 5000), Wait::Message);
  EXPECT_EQ(m.message, 51u);
  EXPECT_TRUE(ring(child));
  m.message = 52;
  EXPECT_TRUE(post_message(child, m));
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  EXPECT_EQ(post(child, m), Post::NoPort);
  EXPECT_FALSE(ring(child));
}

// A forgotten bell comes back with the next message: the message carries
// this process's bell, and the peer answers with its own.
TEST(Bells, AForgottenBellIsHandedOverAgain) {
  ASSERT_TRUE(port_open());
  pid_t child = spawn_child("bell_regiver");
  ASSERT_GT(child, 0);
  Message m;
  ASSERT_EQ(wait_message(&m, 5000), Wait::Message);
  EXPECT_EQ(m.message, 54u);
  EXPECT_TRUE(ring(child));
  forget_bell(child);
  EXPECT_FALSE(ring(child));
  m.message = 55;
  ASSERT_TRUE(post_message(child, m));
  bool back = false;
  for (uint32_t end = ticks_ms() + 5000; !back && ticks_ms() < end;) {
    wait_message(&m, 20);  // takes the answer that carries only the bell
    back = ring(child);
  }
  EXPECT_TRUE(back);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
}

// Only an eventfd is taken for a bell: another descriptor is closed unused.
TEST(Bells, OnlyAnEventfdIsTakenForABell) {
  ASSERT_TRUE(port_open());
  pid_t child = spawn_child("false_bell");
  ASSERT_GT(child, 0);
  Message m;
  ASSERT_EQ(wait_message(&m, 5000), Wait::Message);
  EXPECT_EQ(m.message, 53u);
  EXPECT_FALSE(ring(child));
  EXPECT_EQ(exit_code(wait_child(child)), 0);
}

TEST(Process, LivenessZombiesAndTermination) {
  EXPECT_TRUE(process_alive(getpid()));
  uint64_t me = process_start_time(getpid());
  EXPECT_GT(me, 0u);
  EXPECT_TRUE(process_alive(getpid(), me));
  EXPECT_FALSE(process_alive(getpid(), me + 1));

  pid_t z = fork();
  if (z == 0) _exit(0);
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, id_t(z), &ended, WEXITED | WNOWAIT), 0);  // ended, not reaped
  EXPECT_FALSE(process_alive(z));  // zombie until reaped
  waitpid(z, nullptr, 0);

  pid_t c = fork();
  if (c == 0) {
    for (;;) pause();
  }
  uint64_t start = process_start_time(c);
  EXPECT_EQ(terminate_process(c, start + 1), Terminate::NoSuchProcess);  // another process
  EXPECT_EQ(terminate_process(c, start), Terminate::Done);
  int status;
  waitpid(c, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(terminate_process(c), Terminate::NoSuchProcess);
}
