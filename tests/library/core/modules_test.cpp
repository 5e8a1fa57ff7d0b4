#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/display_name.h"
#include "library/core/modules.h"
#include "library/core/registry.h"
#include "library/core/signals.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "platform/shm.h"
#include "tests/support/child.h"

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

// Polls `done` for at most `timeout_ms`.
template <typename Done>
bool wait_for(Done done, int timeout_ms) {
  for (uint32_t start = qe::platform::ticks_ms(); !done();) {
    if (qe::platform::ticks_ms() - start > static_cast<uint32_t>(timeout_ms)) return false;
    qe::platform::sleep_ms(2);
  }
  return true;
}

qe_module_record* find_record(const char* name) {
  int32_t n = 0;
  qe_module_record* dir = qe_get_modul_dir(&n);
  for (int32_t i = 0; dir && i < n; ++i)
    if (strcasecmp(dir[i].name, name) == 0) return &dir[i];
  return nullptr;
}

// The display name for one test, "home" again afterwards.
struct OnDisplay {
  explicit OnDisplay(const char* name) { qe::set_display_name(name); }
  ~OnDisplay() { qe::set_display_name("home"); }
};

// argv: display, module name, text. Creates the module, writes the text behind
// a ready byte and stays until woken.
QE_CHILD(module_creator) {
  std::atexit([] { DeinitAppl(); });
  if (InitAppl() != 1) return 2;
  qe::set_display_name(argv[0]);
  auto* p = static_cast<char*>(qe_create_shared_memory(argv[1], 4096, 0));
  if (!p) return 3;
  std::strcpy(p + 1, argv[2]);
  std::atomic_ref<char>(p[0]).store(1, std::memory_order_release);
  // The wake-up may already be waiting when the sleep starts (then it reports
  // 0 ms slept): judge by the clock that it ended early.
  uint32_t start = qe_get_ticks();
  tsleep(1000);
  return qe_get_ticks() - start < 9000 ? 0 : 4;
}

// argv: module name. Attaches, then waits to be killed.
QE_CHILD(module_attacher) {
  if (InitAppl() != 1) return 2;
  if (!qe_shared_memory_open(argv[0])) return 3;
  qe::platform::sleep_ms(10000);
  return 0;
}

// argv: a namespace of its own. DeinitAppl must neither map nor create anything.
QE_CHILD(deinit_only) {
  setenv("QE_NAMESPACE", argv[0], 1);
  if (DeinitAppl() != 1) return 2;
  qe::platform::ShmView v;
  return qe::platform::shm_open("QeModuleInfo", 0, &v) == qe::platform::ShmResult::NotFound ? 0 : 3;
}

}  // namespace

TEST(ModuleNames, FullNameRules) {
  struct Case {
    const char* display;
    const char* name;
    const char* full;
    const char* display_out;
  };
  const Case cases[] = {
      {"home", "qeapi", "qeapi", "home"},
      {"home", "Qeapi", "Qeapi.home", "home"},  // only the exact name loses its suffix
      {"home", "QeWrite", "QeWrite.home", "home"},
      {"lab:1", "QeWrite", "QeWrite.lab_1", "lab:1"},
      {"lab:1", "qeapi", "qeapi.lab_1", "lab:1"},
      {"lab:1", "QeHosts", "QeHosts", ""},
      {"lab:1", "QeDisplays", "QeDisplays", ""},
      {"lab:1", "QeDisplaysX", "QeDisplaysX.lab_1", "lab:1"},
      {"lab:1", "QeComm.COM1", "QeComm.COM1", ""},
      {"lab:1", "QeCommand", "QeCommand", ""},
      {"lab:1", "qecomm", "qecomm.lab_1", "lab:1"},
      {"", "QeWrite", "QeWrite", ""},
      {"a/b\\c", "x-y*z+1>2<3#", "x_y_z_1_2_3_.a_b_c", "a/b\\c"},
  };
  for (const Case& c : cases) {
    OnDisplay on(c.display);
    char out[100] = "garbage", display_out[64] = "garbage";
    EXPECT_EQ(qe_make_modul_name(c.name, out, display_out), 0) << c.name;
    EXPECT_STREQ(out, c.full) << c.display << " " << c.name;
    EXPECT_STREQ(display_out, c.display_out) << c.display << " " << c.name;
  }
}

TEST(ModuleNames, LengthLimitAndBadArguments) {
  OnDisplay on("home");
  char out[100];
  std::string fits(94, 'm');  // + ".home" = 99 characters
  EXPECT_EQ(qe_make_modul_name(fits.c_str(), out, nullptr), 0);
  EXPECT_EQ(std::strlen(out), 99u);
  std::string too_long(95, 'm');
  EXPECT_EQ(qe_make_modul_name(too_long.c_str(), out, nullptr), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(qe_make_modul_name(nullptr, out, nullptr), -1);
  EXPECT_EQ(qe_make_modul_name("x", nullptr, nullptr), 0);

  EXPECT_EQ(qe_create_shared_memory(too_long.c_str(), 64, 0), nullptr);
  EXPECT_EQ(qe_create_shared_memory("", 64, 0), nullptr);
  EXPECT_EQ(qe_create_shared_memory(nullptr, 64, 0), nullptr);
  EXPECT_EQ(qe_create_shared_memory("negative", -5, 0), nullptr);
  EXPECT_EQ(qe_create_shared_memory("empty", 0, 0), nullptr);
  EXPECT_EQ(_mkdata_module(std::string(128, 'r').c_str(), 64), QE_MODULE_FAILED);
  EXPECT_EQ(_mkdata_module(nullptr, 64), QE_MODULE_FAILED);
  EXPECT_EQ(modlink(nullptr, 0, nullptr), QE_MODULE_FAILED);
  EXPECT_EQ(modlink("never-made", 0, nullptr), QE_MODULE_FAILED);
  EXPECT_EQ(qe_shared_memory_open("never-made"), nullptr);
  EXPECT_EQ(munload("never-made"), -1);
  EXPECT_EQ(munlink(nullptr, 0), -1);
  int local = 0;
  EXPECT_EQ(munlink(&local, 1), -1);
  EXPECT_EQ(qe_shared_memory_close("never-made"), 0);
}

TEST(Registry, AreaHasItsDocumentedSize) {
  ASSERT_EQ(InitAppl(), 1);
  qe::platform::ShmView v;
  ASSERT_EQ(qe::platform::shm_open("QeModuleInfo", 0, &v), qe::platform::ShmResult::Ok);
  EXPECT_GE(v.size, 309532u);
  EXPECT_EQ(reinterpret_cast<int32_t*>(v.addr)[297484 / 4], 1000);  // thread-table capacity
  qe::platform::shm_unmap(v.addr, v.size);
}

TEST(Modules, TwoProcessesMeetOnADisplayWhateverTheCase) {
  ASSERT_EQ(InitAppl(), 1);
  OnDisplay on("lab:1");
  pid_t child = spawn_child("module_creator", {"lab:1", "QeWrite", "bytes from the creator"});
  ASSERT_GT(child, 0);
  char* p = nullptr;
  ASSERT_TRUE(wait_for([&] { return (p = static_cast<char*>(qe_shared_memory_open("qewrite"))); }, 5000));
  ASSERT_TRUE(wait_for([&] { return std::atomic_ref<char>(p[0]).load(std::memory_order_acquire) == 1; }, 5000));
  EXPECT_STREQ(p + 1, "bytes from the creator");

  qe_module_record* rec = find_record("QeWrite.lab_1");
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->name, "QeWrite.lab_1");  // registered as the creator spelled it
  EXPECT_STREQ(rec->mapping, "QeWrite.lab_1");
  EXPECT_EQ(rec->creator_pid, child);
  EXPECT_EQ(rec->size, 4096);
  EXPECT_EQ(rec->attachments, 2);

  EXPECT_EQ(qe_kill(child, QE_SIG_WAKE), 1);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  rec = find_record("QeWrite.lab_1");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->attachments, 1);  // the child's went with its DeinitAppl
  EXPECT_EQ(rec->pid[0], getpid());
  EXPECT_STREQ(p + 1, "bytes from the creator");  // our view outlives the creator

  // Held by a live process, the module cannot be made again ...
  EXPECT_EQ(_mkdata_module("QeWrite.lab_1", 64), QE_MODULE_FAILED);
  // ... once nobody holds it, it counts as gone and is replaced by a fresh one.
  EXPECT_EQ(qe_shared_memory_close("QEWRITE"), 0);
  void* fresh = _mkdata_module("QeWrite.lab_1", 64);
  ASSERT_NE(fresh, QE_MODULE_FAILED);
  EXPECT_EQ(static_cast<char*>(fresh)[1], 0);
  EXPECT_EQ(qe_free_shared_memory("QeWrite"), 0);
  EXPECT_EQ(find_record("QeWrite.lab_1"), nullptr);
}

TEST(Modules, RegistryRefusesThe129thModule) {
  int32_t n = 0;
  ASSERT_NE(qe_get_modul_dir(&n), nullptr);
  std::vector<std::string> made;
  for (int i = n; i < QE_MAX_MODULES; ++i) {
    made.push_back("limit" + std::to_string(i));
    ASSERT_NE(_mkdata_module(made.back().c_str(), 64), QE_MODULE_FAILED) << i;
  }
  qe_get_modul_dir(&n);
  EXPECT_EQ(n, QE_MAX_MODULES);
  EXPECT_EQ(_mkdata_module("one-too-many", 64), QE_MODULE_FAILED);
  EXPECT_EQ(qe_create_shared_memory("one-too-many", 64, -1), nullptr);
  for (auto& name : made) EXPECT_EQ(munload(name.c_str()), 0);
}

TEST(Modules, RegistryRefusesThe128thAttachment) {
  ASSERT_NE(_mkdata_module("crowded", 64), QE_MODULE_FAILED);
  qe_module_record* rec = find_record("crowded");
  ASSERT_NE(rec, nullptr);
  // Attachments of processes that do not exist stand in for 126 others.
  auto crowd = [rec](int count) {
    for (int j = 0; j < count; ++j) {
      rec->view[j] = rec->handle[j] = j + 1;
      rec->pid[j] = 0x7ff00000 + j;
      rec->refs[j] = 1;
    }
    rec->attachments = count;
  };
  crowd(QE_MAX_ATTACHMENTS - 1);
  intptr_t handle = 0;
  void* view = modlink("crowded", 0, &handle);
  ASSERT_NE(view, QE_MODULE_FAILED);
  EXPECT_EQ(rec->attachments, QE_MAX_ATTACHMENTS);
  EXPECT_EQ(munlink(view, handle), 0);
  EXPECT_EQ(rec->attachments, QE_MAX_ATTACHMENTS - 1);

  crowd(QE_MAX_ATTACHMENTS);
  EXPECT_EQ(modlink("crowded", 0, &handle), QE_MODULE_FAILED);
  rec->attachments = 0;
  EXPECT_EQ(munload("crowded"), 0);
}

TEST(Modules, OpeningTwiceTakesTwoCloses) {
  void* creator = _mkdata_module("twice.home", 256);
  ASSERT_NE(creator, QE_MODULE_FAILED);
  void* a = qe_shared_memory_open("twice");
  void* b = qe_shared_memory_open("TWICE");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, creator);  // the creator's view is not an attachment
  std::strcpy(static_cast<char*>(creator), "shared");
  EXPECT_STREQ(static_cast<char*>(a), "shared");
  qe_module_record* rec = find_record("twice.home");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->attachments, 1);
  EXPECT_EQ(rec->refs[0], 2);

  EXPECT_EQ(qe_shared_memory_close("twice"), 1);
  EXPECT_EQ(rec->attachments, 1);
  EXPECT_EQ(qe_shared_memory_close("twice"), 0);  // last reference: no attachments left
  EXPECT_EQ(rec->attachments, 0);
  EXPECT_EQ(qe_shared_memory_close("twice"), 0);
  EXPECT_EQ(qe_free_shared_memory("twice"), 0);
  EXPECT_EQ(qe_free_shared_memory("twice"), -1);
}

TEST(Modules, CreateReplacesWhereMkdataRefuses) {
  auto* first = static_cast<char*>(qe_create_shared_memory("Replace", 64, 0));
  ASSERT_NE(first, nullptr);
  first[0] = 'x';
  EXPECT_EQ(_mkdata_module("REPLACE.HOME", 64), QE_MODULE_FAILED);
  auto* second = static_cast<char*>(qe_create_shared_memory("replace", 64, 0));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[0], 0);
  EXPECT_STREQ(find_record("replace.home")->name, "replace.home");
  EXPECT_EQ(qe_free_shared_memory("replace"), 0);

  // A plain name on request.
  ASSERT_NE(qe_create_shared_memory("PlainOne", 64, QE_MODULE_PLAIN_NAME), nullptr);
  EXPECT_NE(find_record("PlainOne"), nullptr);
  EXPECT_EQ(munload("PlainOne"), 0);
}

TEST(Modules, ForeignObjectOfTheSameNameGetsAMappingOfItsOwn) {
  qe::platform::ShmView foreign;
  ASSERT_EQ(qe::platform::shm_create("Foreign", 64, &foreign), qe::platform::ShmResult::Ok);
  std::strcpy(static_cast<char*>(foreign.addr), "not a module");

  auto* creator = static_cast<char*>(_mkdata_module("Foreign", 64));
  ASSERT_NE(creator, QE_MODULE_FAILED);
  qe_module_record* rec = find_record("Foreign");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::string(rec->mapping), "Sarvint9" + std::to_string(getpid()) + "0");
  std::strcpy(creator, "module bytes");
  auto* view = static_cast<char*>(modlink("FOREIGN", 0, nullptr));
  ASSERT_NE(view, QE_MODULE_FAILED);
  EXPECT_STREQ(view, "module bytes");
  EXPECT_STREQ(static_cast<char*>(foreign.addr), "not a module");

  EXPECT_EQ(munload("foreign"), 0);
  qe::platform::shm_unmap(foreign.addr, foreign.size);
  qe::platform::shm_unlink("Foreign");
}

TEST(Modules, ClearingADeadProcessDropsItsAttachments) {
  ASSERT_EQ(InitAppl(), 1);
  ASSERT_NE(qe_create_shared_memory("watched", 64, 0), nullptr);
  pid_t child = spawn_child("module_attacher", {"watched"});
  ASSERT_GT(child, 0);
  qe_module_record* rec = find_record("watched.home");
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(wait_for([rec] { return rec->attachments == 2; }, 5000));
  kill(child, SIGKILL);
  wait_child(child);
  EXPECT_EQ(rec->attachments, 2);  // nobody cleaned up after it
  EXPECT_EQ(qe_dll_clear_process_moduls(child, 1), 1);
  EXPECT_EQ(rec->attachments, 1);
  EXPECT_EQ(rec->pid[0], getpid());
  EXPECT_EQ(qe_free_shared_memory("watched"), 0);
}

TEST(Modules, DeinitApplWithoutInitApplDoesNothing) {
  std::string ns = "fresh" + std::to_string(getpid());
  pid_t child = spawn_child("deinit_only", {ns});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
}

TEST(ProcessTables, ThreadTable) {
  ASSERT_EQ(InitAppl(), 1);
  EXPECT_NE(qe_dll_thread_id(getpid(), -1), -1);  // made by InitAppl
  const int32_t pid = 0x7fe00000;                 // no such process
  EXPECT_EQ(qe_dll_thread_id(pid, -1), -1);
  EXPECT_EQ(qe_dll_thread_id(pid, 1234), 1234);
  EXPECT_EQ(qe_dll_thread_id(pid, -1), 1234);
  EXPECT_EQ(qe_dll_thread_id(pid, 4321), 4321);
  EXPECT_EQ(qe_dll_thread_id(pid, -1), 4321);
  EXPECT_EQ(qe_dll_thread_id(pid, 0), 0);
  EXPECT_EQ(qe_dll_thread_id(pid, 0), -1);
  EXPECT_EQ(qe_dll_thread_id(pid, -1), -1);
}

TEST(ProcessTables, FullThreadTableDropsDeadProcesses) {
  ASSERT_EQ(InitAppl(), 1);
  qe::RegistryLayout* reg = qe::registry_if_mapped();
  ASSERT_NE(reg, nullptr);
  int live = reg->thread_count;
  for (int i = live; i < 999; ++i) ASSERT_EQ(qe_dll_thread_id(0x7fd00000 + i, 7), 7) << i;
  EXPECT_EQ(reg->thread_count, 999);
  // Full: the dead entries go to make room, the live ones stay.
  EXPECT_EQ(qe_dll_thread_id(0x7fc00000, 9), 9);
  EXPECT_LE(reg->thread_count, live + 1);
  EXPECT_NE(qe_dll_thread_id(getpid(), -1), -1);
  EXPECT_EQ(qe_dll_thread_id(0x7fc00000, 0), 0);
}

TEST(ProcessTables, ProcessNumbersAreProcessIds) {
  EXPECT_EQ(qe_dll_getpid(), getpid());
  EXPECT_EQ(qe_dll_compress_pid(4242), 4242);
  EXPECT_EQ(qe_dll_find_compressed_pid(4242), 4242);
  EXPECT_EQ(qe_dll_decompress_pid(1500), 1500);
}

TEST(Wildcards, Cmpnam) {
  struct Case {
    const char* name;
    const char* pattern;
    int length;
    int ignore_case;
    int result;
  };
  const Case cases[] = {
      {"QeWrite", "QeWrite", 7, 0, 0},
      {"QeWrite", "qewrite", 7, 0, -1},
      {"QeWrite", "qewrite", 7, 1, 0},
      {"QeWrite.lab_1", "*.lab_1", 7, 0, 0},
      {"QeWrite.lab_1", "Qe*", 3, 0, 0},
      {"QeWrite", "Qe?rite", 7, 0, 0},
      {"QeWrite", "Qe??rite", 8, 0, -1},
      {"abcabc", "*bc", 3, 0, 0},
      {"abcabd", "*bc", 3, 0, -1},
      {"", "*", 1, 0, 0},
      {"", "?", 1, 0, -1},
      {"abc", "abcdef", 3, 0, 0},   // only the first `length` characters count
      {"abc", "abc", 0, 0, -1},     // length below 1
      {"abc", "abc", 4, 0, -1},     // length beyond the pattern
      {"a.b.c", "*.*.*", 5, 0, 0},
      {"file.TXT", "*.txt", 5, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qe_dll_cmpnam(c.name, c.pattern, c.length, c.ignore_case), c.result)
        << c.name << " ~ " << c.pattern << "/" << c.length;
  EXPECT_EQ(qe_dll_cmpnam(nullptr, "*", 1, 0), -1);
  std::string run(500, 'a');
  EXPECT_EQ(qe_dll_cmpnam(run.c_str(), run.c_str(), 500, 0), -1);  // literal runs stop at 499
  EXPECT_EQ(qe_dll_cmpnam(run.c_str(), run.c_str(), 499, 0), -1);
  EXPECT_EQ(qe_dll_cmpnam(run.c_str(), (run.substr(0, 499) + "*").c_str(), 500, 0), 0);
}
