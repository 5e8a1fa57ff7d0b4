// Clients built on the library against the real Sarvint9.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/vector.h"
#include "library/trace/debug_channel.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::AreaView;
using qe::test::ServerGuard;

int init_with(std::vector<std::string> words) {
  static std::vector<std::string> keep;
  static std::vector<char*> argv;
  keep = std::move(words);
  argv.clear();
  for (auto& w : keep) argv.push_back(w.data());
  argv.push_back(nullptr);
  return qe_init_appl(static_cast<int>(keep.size()), argv.data());
}

TEST(ClientServer, ConnectsAsksAndLeaves) {
  std::string display = qe::test::unique_display("cs");
  ServerGuard server(display);
  {
    AreaView ready;  // the server is up before the client looks, or the client starts one
    ASSERT_TRUE(ready.open(display));
  }
  setenv("QEDISPLAY", display.c_str(), 1);
  int index = init_with({"itest"});
  ASSERT_GE(index, 1);
  EXPECT_EQ(qe_get_server_version(), QE_VERSION);
  task_entry* table = qe_get_task_table();
  EXPECT_EQ(table[index].pid, getpid());
  EXPECT_EQ(table[index].version, QE_VERSION);

  // An empty command slot gets no answer: the client's own timer ends the wait,
  // and the server leaves {command, -1, 0, 0} in its error record.
  auto t0 = std::chrono::steady_clock::now();
  _qe_set_fkt(250, 1, intptr_t{5});
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));

  // The last client's deinit ends the server: the view is taken before.
  AreaView view;
  ASSERT_TRUE(view.open(display));
  EXPECT_EQ(qe_deinit_appl(), 0);
  EXPECT_EQ(view.entry(index)->pid, -1);
  auto* error = reinterpret_cast<int32_t*>(view.args(0)) + 300;
  EXPECT_EQ(error[0], 250);
  EXPECT_EQ(error[1], -1);
  EXPECT_EQ(error[2], 0);
  EXPECT_EQ(error[3], 0);
  unsetenv("QEDISPLAY");
}

// Queued commands run on the server and the answered one behind them replies
// into its own slots, not those of the transmission's first request.
TEST(ClientServer, AnsweredCommandBehindQueuedOnesRepliesInItsOwnSlots) {
  std::string display = qe::test::unique_display("cq");
  ServerGuard server(display);
  AreaView view;
  ASSERT_TRUE(view.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(init_with({"queuer"}), 1);
  constexpr int32_t kChangeLanguage = 153, kScreenSize = 62;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(_qe_set_fkt(kChangeLanguage, 1, intptr_t{-1}), 0);
  EXPECT_GT(_qe_get_queue_cnt(), 0);
  int32_t depth = _qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(_qe_get_return_data(0), 1024);
  EXPECT_EQ(_qe_get_return_data(1), 768);
  // The flushed batch alone: every command ran, none left an error behind.
  for (int k = 0; k < 3; ++k) _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1});
  qe_flush();
  EXPECT_EQ(_qe_get_queue_cnt(), 0);
  EXPECT_NE(reinterpret_cast<int32_t*>(view.args(0))[300], kChangeLanguage);
  EXPECT_EQ(qe_deinit_appl(), 0);
  unsetenv("QEDISPLAY");
}

// Connects and stays until the file named by argv[1] appears; exit 0 after deinit.
QE_CHILD(staying_client) {
  std::vector<char*> words{argv[0], nullptr};
  int index = qe_init_appl(1, words.data());
  if (index < 1) return 2;
  for (int i = 0; i < 1000 && access(argv[1], F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  qe_deinit_appl();
  return 0;
}

TEST(ClientServer, OwnIndexAboveTMinus4IsRefused) {
  std::string display = qe::test::unique_display("ct");
  ServerGuard server(display, {"-tasks=8"});
  AreaView view;
  ASSERT_TRUE(view.open(display));
  const int T = view.tasks();
  ASSERT_GE(T, 8);
  qe::test::TempDir dir;
  std::string leave = dir.file("leave");
  setenv("QEDISPLAY", display.c_str(), 1);
  std::vector<pid_t> stayers;
  for (int i = 1; i <= T - 4; ++i) {
    stayers.push_back(qe::test::spawn_child("staying_client", {"stay" + std::to_string(i), leave}));
    // Wait until it holds its entry, so the indices come in order.
    for (int w = 0; w < 500 && view.entry(i)->registration_tick == 0; ++w)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(view.entry(i)->registration_tick, 0) << i;
  }
  // Index T - 3: registered by the server, refused by the client.
  pid_t refused = qe::test::spawn_child("staying_client", {"fifth", leave});
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(refused, 15000)), 1);
  qe::test::write_file(leave, std::string("go"));
  for (pid_t p : stayers) EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(p, 10000)), 0);
  unsetenv("QEDISPLAY");
}

// Connects to a display without a server; writes the server's pid to argv[1].
QE_CHILD(starting_client) {
  std::vector<char*> words{const_cast<char*>("starter"), nullptr};
  int index = qe_init_appl(1, words.data());
  if (index < 1) return 2;
  std::ofstream(argv[0]) << qe_get_task_table()[0].pid;
  int version = qe_get_server_version();
  qe_deinit_appl();
  return version == QE_VERSION ? 0 : 3;
}

TEST(ClientServer, NoServerMakesTheClientStartOne) {
  std::string display = qe::test::unique_display("cn");
  qe::test::TempDir dir;
  std::string pid_file = dir.file("server.pid");
  setenv("QEDISPLAY", display.c_str(), 1);
  pid_t client = qe::test::spawn_child("starting_client", {pid_file});
  unsetenv("QEDISPLAY");
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(client, 20000)), 0);
  std::ifstream in(pid_file);
  pid_t server = 0;
  in >> server;
  ASSERT_GT(server, 0);
  kill(server, SIGKILL);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

// A file id that was never handed out reaches the API error dialog of a
// connected task only; unconnected, the protocol line alone tells of it.
TEST(ClientServer, InvalidFileIdShowsTheApiErrorDialog) {
  std::string display = qe::test::unique_display("fi");
  ServerGuard server(display);
  {
    AreaView ready;
    ASSERT_TRUE(ready.open(display));
  }
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  EXPECT_EQ(qe_close(99), -1);
  qe::debug_channel_drain();
  const qe::DebugLineRing& lines = qe::debug_channel_lines();
  for (int i = 0; i < lines.count(); ++i) EXPECT_EQ(lines.line(i).find("API error"), std::string::npos);
  qe::debug_channel_close_reader();

  // Connected, the box waits for its answer: Continue, queued before the
  // call, lets the call fail and go on.
  ASSERT_GE(init_with({"fileid"}), 1);
  ASSERT_GE(qe_send_task_event(qe_getpid(), QE_CONTINUE_BOX), 0);
  EXPECT_EQ(qe_close(99), -1);
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

// Connects and stays until the file argv[0] appears.
QE_CHILD(keeper) {
  if (init_with({"keeper"}) < 1) return 2;
  for (int i = 0; i < 1000 && access(argv[0], F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  qe_deinit_appl();
  return 0;
}

// Command 174 gets no answer: qe_deinit_appl returns once the server freed
// the entry, without waiting out the answer timeout (about two seconds).
TEST(ClientServer, DeinitReturnsWithoutWaitingForAnAnswer) {
  std::string display = qe::test::unique_display("cd");
  ServerGuard server(display);
  AreaView view;
  ASSERT_TRUE(view.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  // Another client keeps the server running after this one leaves.
  qe::test::TempDir dir;
  pid_t keeper = qe::test::spawn_child("keeper", {dir.file("leave")});
  // The keeper must be registered before the other client leaves, or the last one out would end the server.
  ASSERT_TRUE(view.wait_for_task(keeper));
  int index = init_with({"leaving"});
  ASSERT_GE(index, 1);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qe_deinit_appl(), 0);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(view.entry(index)->pid, -1);
  EXPECT_EQ(qe_get_task_table_id(), -1);
  std::ofstream(dir.file("leave")) << "go";
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(keeper, 10000)), 0) << server.output();
  unsetenv("QEDISPLAY");
}

// Bulk data of the graphic-element commands and of qe_set_image_list travels
// in chunks through the server, over several chunks where it is long.
TEST(ClientServer, ElementsAndImageBlocksTravelInChunks) {
  std::string display = qe::test::unique_display("bk");
  ServerGuard server(display);
  {
    AreaView ready;
    ASSERT_TRUE(ready.open(display));
  }
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(init_with({"bulk"}), 1);

  // 400 elements, every other one with a text: more than one chunk.
  const char narrow[] = "label";
  const char16_t wide[] = u"wide text";
  const int32_t handles[2] = {qe_vector_handle_add(narrow), qe_vector_handle_add(wide)};
  std::vector<vector_element> elements(400);
  for (size_t i = 0; i < elements.size(); ++i) {
    vector_element& e = elements[i];
    e.code = i % 4 == 1 ? QE_GTEXT : i % 4 == 3 ? QE_GTEXTW : QE_GLINE;
    e.value1 = e.code == QE_GTEXT ? handles[0] : e.code == QE_GTEXTW ? handles[1] : static_cast<int32_t>(i);
    e.value2 = 7;
  }
  // Into a graphic box of the task's own, and at an object that is none:
  // refused, but only after its chunks are taken.
  ASSERT_GE(qe_rs_creatA("bulk"), 0);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  const int box = qe_obj_insert(tree, 21, 0, 0, 0, -1, -1);
  ASSERT_GE(box, 0);
  qe_error_action(QE_ERROR_NOTE, nullptr);
  const intptr_t data = reinterpret_cast<intptr_t>(elements.data());
  for (int command : {9, 73}) {
    SCOPED_TRACE(command);
    // 73 replaces from element 0.
    auto send = [&](int object) {
      return _qe_set_fkt(command, 6, intptr_t{tree}, intptr_t{object}, data, intptr_t{400}, intptr_t{0}, intptr_t{2});
    };
    EXPECT_GE(send(box), 0);
    EXPECT_EQ(send(box + 50), -1);
  }
  for (int32_t h : handles) qe_vector_handle_remove(h);

  // qe_set_image_list into an icon list of the task's own: items, the block
  // of two images, the names.
  const int icons = qe_obj_insert(tree, 32, 0, 0, 0, -1, -1);
  ASSERT_GE(icons, 0);
  std::vector<uint8_t> bmp(58, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = 58, bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1;
  bmp[28] = 24, bmp[34] = 4;
  const void* images[2] = {bmp.data(), bmp.data()};
  int32_t items[3] = {1, 2, 3};
  const qe_wchar* names[3] = {u"one", u"two", u"three"};
  EXPECT_EQ(_qe_set_fkt(108, 11, intptr_t{tree}, intptr_t{icons}, reinterpret_cast<intptr_t>(items),
                        reinterpret_cast<intptr_t>(names), intptr_t{3}, reinterpret_cast<intptr_t>(images),
                        intptr_t{2}, intptr_t{0}, intptr_t{0xffff}, intptr_t{0}, intptr_t{0}),
            0);
  // The server is still in step: a plain query answers.
  EXPECT_EQ(qe_get_server_version(), QE_VERSION);
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

}  // namespace
