#include "library/core/fifo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "library/core/heap.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "platform/shm.h"
#include "tests/support/child.h"

using qe::platform::NamedMutex;
using qe::platform::ShmResult;
using qe::platform::ShmView;
using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

std::string contents(void* fifo) {
  auto* f = static_cast<qe_fifo_header*>(fifo);
  return std::string(reinterpret_cast<char*>(f) + QE_FIFO_HEADER_SIZE, static_cast<size_t>(f->used));
}

enum class Op { Write, Read, Unget };

struct FifoCase {
  const char* what;
  long capacity;
  const char* queued;
  Op op;
  const char* bytes;  // written or put back
  long n;             // bytes asked for
  long result;
  const char* out;    // read into the caller's buffer
  const char* left;   // queued afterwards
};

const FifoCase kFifoCases[] = {
    {"write cut to the room left", 8, "abcdef", Op::Write, "12345", 5, 2, "", "abcdef12"},
    {"write into a full fifo", 4, "abcd", Op::Write, "x", 1, 0, "", "abcd"},
    {"write appends", 8, "ab", Op::Write, "cde", 3, 3, "", "abcde"},
    {"read more than queued", 16, "abcd", Op::Read, nullptr, 10, 4, "abcd", ""},
    {"read part moves the rest down", 8, "abcdef", Op::Read, nullptr, 2, 2, "ab", "cdef"},
    {"read from empty", 8, "", Op::Read, nullptr, 10, 0, "", ""},
    {"unget goes in front", 8, "abcd", Op::Unget, "xyz", 3, 3, "", "xyzabcd"},
    {"unget that does not fit", 8, "abcdef", Op::Unget, "xyz", 3, 0, "", "abcdef"},
    {"unget filling exactly", 8, "abcde", Op::Unget, "xyz", 3, 3, "", "xyzabcde"},
    {"negative count", 8, "ab", Op::Write, "xyz", -3, 0, "", "ab"},
    {"negative read", 8, "ab", Op::Read, nullptr, -1, 0, "", "ab"},
    {"negative unget", 8, "ab", Op::Unget, "xyz", -3, 0, "", "ab"},
};

TEST(Fifo, Operations) {
  qe_set_server_semaphore(nullptr);
  for (const auto& c : kFifoCases) {
    SCOPED_TRACE(c.what);
    void* f = qe_fifo_create(c.capacity);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(qe_fifo_write(f, c.queued, static_cast<long>(std::strlen(c.queued))),
              static_cast<long>(std::strlen(c.queued)));
    char buf[32] = {};
    long r = 0;
    switch (c.op) {
      case Op::Write: r = qe_fifo_write(f, c.bytes, c.n); break;
      case Op::Read: r = qe_fifo_read(f, buf, c.n); break;
      case Op::Unget: r = qe_fifo_unget(f, c.bytes, c.n); break;
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(std::string(buf, r > 0 && c.op == Op::Read ? static_cast<size_t>(r) : 0u), c.out);
    EXPECT_EQ(contents(f), c.left);
    EXPECT_EQ(qe_fifo_info(f), static_cast<long>(std::strlen(c.left)));
    EXPECT_EQ(static_cast<qe_fifo_header*>(f)->busy, 0);
    EXPECT_EQ(qe_fifo_free(f), 0);
  }
}

TEST(Fifo, CreateInitAndBadArguments) {
  qe_set_server_semaphore(nullptr);
  void* f = qe_fifo_create(0x80000010L);  // top bit dropped
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(static_cast<qe_fifo_header*>(f)->capacity, 16);
  EXPECT_EQ(qe_fifo_write(f, "abc", 3), 3);
  EXPECT_EQ(qe_fifo_init(f, 0x80000010L), 16);
  EXPECT_EQ(qe_fifo_info(f), 0);
  EXPECT_STREQ(static_cast<qe_fifo_header*>(f)->lock.name, "");  // no server known
  EXPECT_EQ(qe_fifo_init(f, 0), 0);  // frees it

  EXPECT_EQ(qe_fifo_create(0), nullptr);
  EXPECT_EQ(qe_fifo_init(nullptr, 8), 0);
  EXPECT_EQ(qe_fifo_info(reinterpret_cast<void*>(5)), -1);
  EXPECT_EQ(qe_fifo_info(nullptr), -1);
  EXPECT_EQ(qe_fifo_free(nullptr), -1);
  EXPECT_EQ(qe_fifo_free(reinterpret_cast<void*>(5)), -1);
  // Ids are no fifos: nothing is touched.
  char buf[4];
  EXPECT_EQ(qe_fifo_write(reinterpret_cast<void*>(7), "ab", 2), 0);
  EXPECT_EQ(qe_fifo_read(reinterpret_cast<void*>(7), buf, 2), 0);
  EXPECT_EQ(qe_fifo_unget(reinterpret_cast<void*>(7), "ab", 2), 0);
}

TEST(Fifo, DamagedHeaderIsNotTrusted) {
  qe_set_server_semaphore(nullptr);
  void* f = qe_fifo_create(8);
  auto* h = static_cast<qe_fifo_header*>(f);
  char buf[64];
  h->used = 100;  // beyond the capacity
  EXPECT_EQ(qe_fifo_read(f, buf, sizeof buf), 0);
  EXPECT_EQ(qe_fifo_write(f, "a", 1), 0);
  h->used = -4;
  EXPECT_EQ(qe_fifo_unget(f, "a", 1), 0);
  EXPECT_EQ(h->busy, 0);
  EXPECT_EQ(qe_fifo_free(f), 0);
}

// A fifo in a shared area has the capacity its owner laid it out with; a
// header that says otherwise is damaged: nothing is copied, and the owner's
// repair makes it an empty fifo of the right size again.
struct DamageCase {
  const char* what;
  int32_t capacity, used;
};

TEST(Fifo, KnownCapacityBoundsEveryCopyAndRepairsDamage) {
  qe_set_server_semaphore(nullptr);
  const DamageCase cases[] = {
      {"capacity huge", INT32_MAX, 8},
      {"capacity and used huge", INT32_MAX, INT32_MAX - 3},
      {"capacity smaller", 4, 4},
      {"used negative", 16, -8},
      {"used beyond capacity", 16, 20},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Room behind the fifo would hide an overrun from the sanitizers: none is left.
    auto* f = static_cast<qe_fifo_header*>(qe_alloc(QE_FIFO_HEADER_SIZE + 16));
    qe_fifo_init(f, 16);
    f->capacity = c.capacity;
    f->used = c.used;
    char buf[64] = {};
    EXPECT_EQ(qe::fifo_read_bounded(f, 16, buf, sizeof buf), 0);
    EXPECT_EQ(qe::fifo_write_bounded(f, 16, "abcd", 4), 0);
    EXPECT_GE(qe::fifo_used_bounded(f, 16), 0);
    EXPECT_LE(qe::fifo_used_bounded(f, 16), 16);
    EXPECT_TRUE(qe::fifo_repair(f, 16, 4));
    EXPECT_EQ(f->capacity, 16);
    EXPECT_EQ(f->used, 0);
    EXPECT_EQ(f->busy, 0);
    EXPECT_FALSE(qe::fifo_repair(f, 16, 4));  // sound now
    EXPECT_EQ(qe::fifo_write_bounded(f, 16, "abcd", 4), 4);
    EXPECT_EQ(qe::fifo_read_bounded(f, 16, buf, sizeof buf), 4);
    qe_free(f);
  }
  // Used bytes that are no whole number of records are damage too.
  auto* f = static_cast<qe_fifo_header*>(qe_fifo_create(16));
  EXPECT_EQ(qe::fifo_write_bounded(f, 16, "abcdef", 6), 6);
  EXPECT_FALSE(qe::fifo_repair(f, 16, 1));
  EXPECT_TRUE(qe::fifo_repair(f, 16, 4));
  qe_fifo_free(f);
}

// A busy word left set is taken over after the time limit whoever it names:
// nobody, a pid of no process, this process, a live one.
TEST(Fifo, BusyWordIsTakenOverAfterTheLimitWhateverItsOwner) {
  qe_set_server_semaphore(nullptr);
  pid_t live = getppid();
  for (int32_t owner : {0, 1, static_cast<int32_t>(getpid()), static_cast<int32_t>(live)}) {
    SCOPED_TRACE(owner);
    auto* f = static_cast<qe_fifo_header*>(qe_fifo_create(16));
    f->busy = 1;
    f->lock.owner = owner;
    uint32_t start = qe::platform::ticks_ms();
    EXPECT_EQ(qe_fifo_write(f, "ab", 2), 2);
    EXPECT_LT(qe::platform::ticks_ms() - start, static_cast<uint32_t>(qe::kBusyLimitMs) + 2000);
    EXPECT_EQ(f->busy, 0);
    qe_fifo_free(f);
  }
}

TEST(Semaphore, WithoutAMutex) {
  qe::sem_finish();
  qe_set_server_semaphore(nullptr);
  EXPECT_EQ(qe_sem_wait(""), 0);
  EXPECT_EQ(qe_sem_wait(nullptr), 0);
  EXPECT_EQ(qe_sem_wait("999999999"), 0);  // no such mutex
  EXPECT_EQ(qe_sem_release(nullptr), 0);
  qe_lock_record lock;
  std::memset(&lock, 'x', sizeof lock);
  EXPECT_EQ(qe_sem_init(&lock), 0);
  EXPECT_EQ(lock.name[0], 0);
  int32_t stopped[2] = {0, 77};  // a server semaphore without a running server
  qe_set_server_semaphore(stopped);
  EXPECT_EQ(qe_sem_init(&lock), 0);
  qe_set_server_semaphore(nullptr);
}

// Layout of the test's shared area: the server semaphore record, a flag the
// child raises when it is in place, and a fifo.
struct TestArea {
  int32_t semaphore[2];
  std::atomic<int32_t> ready;
  int32_t pad[13];
  qe_fifo_header fifo;
};
static_assert(offsetof(TestArea, fifo) == 64);
constexpr size_t kAreaSize = 64 + QE_FIFO_HEADER_SIZE + 260;  // a multiple of 8

TestArea* open_area() {
  ShmView v;
  if (qe::platform::shm_open("fifo_area", 0, &v) != ShmResult::Ok) return nullptr;
  auto* a = static_cast<TestArea*>(v.addr);
  qe_set_server_semaphore(a->semaphore);
  return a;
}

// Plays the server of a display: its mutex and a shared area holding a fifo.
class SharedFifo : public testing::Test {
 protected:
  void SetUp() override {
    name_ = std::to_string(getpid());
    mutex_ = NamedMutex::create(name_);
    ASSERT_TRUE(mutex_);
    ASSERT_EQ(qe::platform::shm_create("fifo_area", kAreaSize, &view_), ShmResult::Ok);
    area_ = static_cast<TestArea*>(view_.addr);
    area_->semaphore[0] = 1;
    area_->semaphore[1] = getpid();
    qe_set_server_semaphore(area_->semaphore);
    ASSERT_EQ(qe_fifo_init(&area_->fifo, 256), 256);
    ASSERT_EQ(area_->fifo.lock.name, name_);
  }
  void TearDown() override {
    qe::sem_finish();
    qe_set_server_semaphore(nullptr);
    qe::platform::shm_unmap(view_.addr, view_.size);
    qe::platform::shm_unlink("fifo_area");
    NamedMutex::remove(name_);
  }
  bool wait_ready(int ms) {
    for (int i = 0; i < ms && !area_->ready.load(); ++i) qe::platform::sleep_ms(1);
    return area_->ready.load() != 0;
  }

  std::string name_;
  std::unique_ptr<NamedMutex> mutex_;
  ShmView view_;
  TestArea* area_ = nullptr;
};

// A live holder that does not go on (stopped) holds nobody else for longer
// than the limits: the first operation waits them out, later ones do not wait
// for that holder's mutex again.
TEST_F(SharedFifo, StoppedHolderDelaysOthersOnlyOnce) {
  pid_t child = spawn_child("stop_inside");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(area_->fifo.busy, 1);
  uint32_t start = qe::platform::ticks_ms();
  EXPECT_EQ(qe_fifo_write(&area_->fifo, "ab", 2), 2);
  uint32_t first = qe::platform::ticks_ms() - start;
  EXPECT_LT(first, static_cast<uint32_t>(qe::kMutexLimitMs + qe::kBusyLimitMs) + 2000);
  start = qe::platform::ticks_ms();
  char buf[4];
  EXPECT_EQ(qe_fifo_read(&area_->fifo, buf, sizeof buf), 2);
  EXPECT_LT(qe::platform::ticks_ms() - start, static_cast<uint32_t>(qe::kMutexLimitMs));
  kill(child, SIGKILL);
  wait_child(child);
}

TEST_F(SharedFifo, LockRecordAndHoldCount) {
  qe_lock_record& lock = area_->fifo.lock;
  EXPECT_EQ(lock.handle, 1);
  EXPECT_EQ(lock.pid, getpid());
  EXPECT_EQ(qe_sem_wait(&lock), 1);
  EXPECT_EQ(qe_sem_wait("no-such-name"), 2);  // the open handle is used
  EXPECT_EQ(qe_sem_release(&lock), 1);
  EXPECT_EQ(qe_sem_release(&lock), 0);
  EXPECT_EQ(qe_sem_release(&lock), 0);
  EXPECT_EQ(mutex_->lock(0), NamedMutex::Lock::Acquired);  // really given back
  EXPECT_TRUE(mutex_->unlock());
}

// Takes the mutex and the fifo's busy word and stops: a holder stopped with Ctrl-Z.
QE_CHILD(stop_inside) {
  TestArea* a = open_area();
  if (!a || qe_sem_wait(&a->fifo.lock) <= 0) return 2;
  a->fifo.lock.owner = getpid();
  a->fifo.busy = 1;
  a->ready = 1;
  raise(SIGSTOP);
  return 0;
}

QE_CHILD(try_lock) {
  if (argc < 1) return 2;
  auto m = NamedMutex::open(argv[0]);
  if (!m) return 2;
  auto r = m->lock(1000);
  if (r != NamedMutex::Lock::Acquired && r != NamedMutex::Lock::Recovered) return 1;
  m->unlock();  // before the mapping goes, or nobody learns that the holder is gone
  return 0;
}

TEST_F(SharedFifo, NamingAFifoKeepsAHeldMutex) {
  ASSERT_EQ(qe_sem_wait(&area_->fifo.lock), 1);
  // Making a fifo names the mutex afresh; the hold must survive it.
  void* f = qe_fifo_create(32);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(static_cast<qe_fifo_header*>(f)->lock.name, name_);
  EXPECT_EQ(qe::sem_hold_count(), 1);
  EXPECT_EQ(qe_sem_release(nullptr), 0);
  pid_t child = spawn_child("try_lock", {name_});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  EXPECT_EQ(qe_fifo_free(f), 0);
}

constexpr int kStreamBytes = 20000;

QE_CHILD(stream_writer) {
  TestArea* a = open_area();
  if (!a) return 2;
  unsigned char buf[kStreamBytes];
  for (int i = 0; i < kStreamBytes; ++i) buf[i] = static_cast<unsigned char>(i % 251);
  uint32_t t0 = qe::platform::ticks_ms();
  for (int sent = 0; sent < kStreamBytes;) {
    long n = std::min(37, kStreamBytes - sent);
    long k = qe_fifo_write(&a->fifo, buf + sent, n);
    sent += static_cast<int>(k);
    if (k < n) qe::platform::sleep_ms(0);
    if (qe::platform::ticks_ms() - t0 > 10000) return 3;
  }
  return qe::sem_hold_count() == 0 ? 0 : 4;
}

TEST_F(SharedFifo, TwoProcessesStreamThroughIt) {
  pid_t child = spawn_child("stream_writer");
  ASSERT_GT(child, 0);
  std::string got;
  char buf[50];
  uint32_t t0 = qe::platform::ticks_ms();
  while (got.size() < static_cast<size_t>(kStreamBytes) && qe::platform::ticks_ms() - t0 < 10000) {
    long k = qe_fifo_read(&area_->fifo, buf, sizeof buf);
    got.append(buf, static_cast<size_t>(k));
    if (k == 0) qe::platform::sleep_ms(0);
  }
  ASSERT_EQ(got.size(), static_cast<size_t>(kStreamBytes));
  for (int i = 0; i < kStreamBytes; ++i)
    ASSERT_EQ(static_cast<unsigned char>(got[i]), i % 251) << "byte " << i;
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  EXPECT_EQ(area_->fifo.busy, 0);
  EXPECT_EQ(qe_fifo_info(&area_->fifo), 0);
}

// Children that die while they hold the fifo in various ways.
QE_CHILD(holds_mutex) {
  TestArea* a = open_area();
  if (!a || qe_sem_wait(&a->fifo.lock) != 1) return 2;
  a->ready = 1;
  pause();
  return 0;
}

QE_CHILD(inside_fifo) {
  TestArea* a = open_area();
  if (!a) return 2;
  qe::FifoAccess access(&a->fifo);
  a->ready = 1;
  pause();
  return 0;
}

// Leaves the busy word set without naming itself as its owner.
QE_CHILD(busy_without_owner) {
  TestArea* a = open_area();
  if (!a || qe_sem_wait(&a->fifo.lock) != 1) return 2;
  a->fifo.busy = 1;
  a->ready = 1;
  pause();
  return 0;
}

struct DeathCase {
  const char* child;
  bool named_mutex;  // false: the fifo names no mutex, only the busy word guards it
  bool outer_wait;   // the survivor takes the mutex itself around the write
  bool busy;         // busy word left set by the dead child
};

const DeathCase kDeaths[] = {
    {"holds_mutex", true, false, false},
    {"holds_mutex", true, true, false},
    {"inside_fifo", true, false, true},
    {"inside_fifo", true, true, true},
    {"busy_without_owner", true, true, true},
    {"inside_fifo", false, false, true},
};

TEST_F(SharedFifo, HolderKilledWithSigkill) {
  alarm(30);  // a survivor that never gets in ends the test instead of hanging it
  for (const auto& c : kDeaths) {
    SCOPED_TRACE(testing::Message() << c.child << (c.named_mutex ? "" : " without mutex")
                                    << (c.outer_wait ? " outer wait" : ""));
    area_->ready = 0;
    if (!c.named_mutex) area_->fifo.lock.name[0] = 0;
    ASSERT_EQ(qe_fifo_write(&area_->fifo, "ab", 2), 2);
    pid_t child = spawn_child(c.child);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_ready(5000));
    EXPECT_EQ(area_->fifo.busy, c.busy ? 1 : 0);
    kill(child, SIGKILL);
    EXPECT_EQ(exit_code(wait_child(child)), -1000 - SIGKILL);

    uint32_t t0 = qe::platform::ticks_ms();
    if (c.outer_wait) {
      EXPECT_EQ(qe_sem_wait(&area_->fifo.lock), 1);
    }
    EXPECT_EQ(qe_fifo_write(&area_->fifo, "cd", 2), 2);
    EXPECT_LT(qe::platform::ticks_ms() - t0, 1000u);
    if (c.outer_wait) {
      EXPECT_EQ(qe_sem_release(&area_->fifo.lock), 0);
    }
    EXPECT_EQ(area_->fifo.busy, 0);
    EXPECT_EQ(area_->fifo.lock.owner, 0);
    char buf[8];
    EXPECT_EQ(qe_fifo_read(&area_->fifo, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(qe::sem_hold_count(), 0);
    qe_sem_init(&area_->fifo.lock);
  }
  alarm(0);
}

}  // namespace
