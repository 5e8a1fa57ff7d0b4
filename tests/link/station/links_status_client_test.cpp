// The status window against a local Sarvint9 on the memory display: the test
// process is the station, with the installation's RSC/QeLinkS, and reads back
// what its calls left in the window's objects.
#include <cstdlib>
#include <memory>

#include "form_headers/QeLinkS.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"
#include "library/vectors/element_cache.h"
#include "library/vectors/vector.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_connect.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_proxy.h"
#include "link/station/links_options.h"
#include "link/station/links_status.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/server/objects/rsc_fixture.h"

namespace qe::link {
namespace {

const std::string kResource = QE_BINARY_DIR "/RSC/QeLinkS";
constexpr uint32_t kHidden = 0x100;

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class StatusWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ready());
    setenv("QEDISPLAY", rig_.display().c_str(), 1);
    links_station() = LinksStation{};
    links_options() = LinksOptions{};
    links_status() = LinksStatus{};
    links_connect() = LinksConnect{};
    ASSERT_GT(test::connect_as("QeLinkS"), 0);
    links().own_index = qe_get_task_table_id();
    links_station().own_pid = int32_t(getpid());
    // Long enough after the start for any status text to draw the window.
    links_station().start_ms = qe_get_ticks() - 2000;
    ASSERT_TRUE(links_status_load(kResource));
  }
  void TearDown() override {
    links_hide_status_window();
    qe_deinit_appl();
    links().own_index = 0;
    links_status() = LinksStatus{};
  }

  // Reads as the station: its own resource current.
  std::u16string text(int object) {
    qe__rs_change(links_status().rsc);
    std::vector<qe_wchar> b(4096, 0);
    qe_get_textW(STATUS_WINDOW, object, b.data(), -1);
    return reinterpret_cast<const char16_t*>(b.data());
  }
  std::u16string help(int object) {
    std::vector<qe_wchar> b(4096, 0);
    qe_get_obj_helpW(STATUS_WINDOW, object, b.data());
    return reinterpret_cast<const char16_t*>(b.data());
  }
  Object desc(int object) {
    Object o{};
    qe__rs_change(links_status().rsc);
    EXPECT_GE(qe_get_obj_desc(STATUS_WINDOW, object, &o), 0);
    return o;
  }
  bool hidden(int object) { return desc(object).attr & kHidden; }
  // The station's own windows the server lists for tree `tree`.
  int windows_of(int tree) {
    std::vector<qe_window_stack_rec> recs(64);
    const int n = qe_get_window_stack(recs.data(), int(recs.size()), 0);
    int found = 0;
    for (int i = 0; i < n; ++i)
      if (recs[size_t(i)].word[8] == links().own_index && recs[size_t(i)].word[5] == tree) ++found;
    return found;
  }
  std::vector<std::u16string> list_lines() {
    qe__rs_change(links_status().rsc);
    int count = 0;
    qe_wchar** lines = qe_get_textlistW(STATUS_WINDOW, MESSAGE_LIST, &count);
    std::vector<std::u16string> out;
    for (int i = 0; lines && i < count; ++i) out.emplace_back(reinterpret_cast<const char16_t*>(lines[i]));
    if (lines) qe_free_list(lines, count);
    return out;
  }
  // The graphic box's elements as the library last sent them.
  std::vector<vector_element> elements(int object) {
    qe__rs_change(links_status().rsc);
    const ElementCopy* copy = find_element_copy(STATUS_WINDOW, object);
    return copy ? copy->elements : std::vector<vector_element>{};
  }

  Rig rig_;
};

TEST_F(StatusWindow, StatusTextsFillInTheirArgument) {
  const struct {
    int text;
    const char* argument;
    std::u16string shown;
  } cases[] = {
      {16, "localhost", u"The connection to localhost failed."},
      {29, "localhost", u"localhost refused the connection."},
      {17, nullptr, u"Connecting ..."},
      {8, "nohost", u"The host nohost is not known.\\nCheck the name or use its address."},
      // An argument is never read as a format.
      {12, "100%s%n", u"The connection to 100%s%n was lost."},
      {30, "prog -x %d", u"The program cannot be started:\\nprog -x %d"},
      {28, "Clock", u"Starting Clock"},
  };
  for (const auto& c : cases) {
    links_show_status(c.text, c.argument);
    EXPECT_EQ(text(STATUS_TEXT), c.shown) << c.text;
  }
  links_show_status(0, "");
  EXPECT_EQ(text(STATUS_TEXT), u"");
}

TEST_F(StatusWindow, LongArgumentIsCutAtAThousandUnits) {
  const std::string argument(2000, 'x');
  links_show_status(16, argument.c_str());
  const std::u16string shown = text(STATUS_TEXT);
  EXPECT_EQ(shown.size(), 1000u);
  EXPECT_EQ(shown.substr(0, 18), u"The connection to ");
}

TEST_F(StatusWindow, StatusTextDrawsTheWindowOnlyAfterTheFirstSecondAndAHalf) {
  links_station().start_ms = qe_get_ticks();
  links_show_status(17);
  EXPECT_EQ(windows_of(STATUS_WINDOW), 0);
  links_station().start_ms = qe_get_ticks() - 1500;
  links_show_status(17);
  EXPECT_EQ(windows_of(STATUS_WINDOW), 1);
  EXPECT_TRUE(links_status_drawn());
  links_hide_status_window();
  EXPECT_EQ(windows_of(STATUS_WINDOW), 0);
}

TEST_F(StatusWindow, NoMessagesNeverDraws) {
  links_options().nomsg = true;
  links_show_status(16, "x");
  links_show_status_window("");
  links_progress_step(1);
  EXPECT_EQ(windows_of(STATUS_WINDOW), 0);
}

TEST_F(StatusWindow, ConnectionTextByLinkKind) {
  struct Case {
    const char* what;
    bool serial;
    std::string host, dial, init;
    uint8_t address[4];
    std::u16string shown;
  };
  const Case cases[] = {
      {"name", false, "localhost", "", "", {127, 0, 0, 1}, u"Host: localhost\\nAddress: 127.0.0.1"},
      {"address", false, "127.0.0.1", "", "", {127, 0, 0, 1}, u"Host: 127.0.0.1"},
      {"direct", true, "ttyS9", "", "", {}, u"ttyS9 direct line"},
      {"modem", true, "ttyS9", "ATD12345", "", {}, u"ttyS9 modem, number 12345"},
  };
  for (const Case& c : cases) {
    links_options().serial = c.serial;
    links_options().host = c.host;
    links_options().port_name = c.host;
    links_options().modem_dial = c.dial;
    std::memcpy(links_station().address, c.address, 4);
    links_prepare_status_window(c.dial.empty() ? "" : "12345");
    EXPECT_EQ(text(CONNECTION_TEXT), c.shown) << c.what;
  }
  // A direct line's rate follows its text, once however often it is set.
  links_options().modem_dial.clear();
  links_prepare_status_window("");
  links_status_connection_suffix(", 9600 Baud");
  links_status_connection_suffix(", 38400 Baud");
  EXPECT_EQ(text(CONNECTION_TEXT), u"ttyS9 direct line, 38400 Baud");
}

TEST_F(StatusWindow, ListButtonAndBlankToggleTheList) {
  const int height = desc(-1).height;
  EXPECT_TRUE(hidden(MESSAGE_LIST));
  EXPECT_EQ(help(LIST_BUTTON), u"Shows the messages");
  Qe_event press{};
  press.tree = STATUS_WINDOW;
  press.object = LIST_BUTTON;
  Qe_event blank{};
  blank.tree = STATUS_WINDOW;
  blank.object = QE_KEY;
  blank.button = ' ';
  for (Qe_event* e : {&press, &blank}) {
    EXPECT_EQ(links_status_callback(e, 0, nullptr, 0), 0);
    EXPECT_EQ(desc(-1).height, height + 80);
    EXPECT_FALSE(hidden(MESSAGE_LIST));
    EXPECT_EQ(help(LIST_BUTTON), u"Hides the messages");
    EXPECT_EQ(links_status_callback(e, 0, nullptr, 0), 0);
    EXPECT_EQ(desc(-1).height, height);
    EXPECT_TRUE(hidden(MESSAGE_LIST));
    EXPECT_EQ(help(LIST_BUTTON), u"Shows the messages");
  }
}

TEST_F(StatusWindow, CallbackEndsTheWaitOnKeysCloseAndCancel) {
  const struct {
    const char* what;
    int code, key;
    bool noexit;
    int result;
  } cases[] = {
      {"RETURN", QE_KEY, 13, false, 254},  {"ESC", QE_KEY, 27, false, 254},
      {"Alt+F4", QE_KEY, 0x410004, false, 254}, {"close", -8, 0, false, 254},
      {"cancel", QE_CANCEL_BOX, 0, false, 254}, {"cancel, -noexit", QE_CANCEL_BOX, 0, true, 0},
      {"another key", QE_KEY, 'a', false, QE_KEY},
  };
  for (const auto& c : cases) {
    links_options().noexit = c.noexit;
    links_station().status_closed = false;
    Qe_event e{};
    e.tree = STATUS_WINDOW;
    e.object = c.code;
    e.button = c.key;
    EXPECT_EQ(links_status_callback(&e, 0, nullptr, 0), c.result) << c.what;
    EXPECT_EQ(links_station().status_closed, c.code == -8) << c.what;
  }
}

TEST_F(StatusWindow, LogLinesJoinTheListWithTheirTimes) {
  links_log("first line");
  links_log("second line");
  const std::vector<std::u16string> lines = list_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], u16(links_station().messages[links_station().messages.size() - 2]));
  EXPECT_EQ(lines.back(), u16(links_station().messages.back()));
  EXPECT_NE(lines.back().find(u": Second line"), std::u16string::npos);
}

TEST_F(StatusWindow, ProgressBarTakesItsHeightFromTheStatusText) {
  const Object text_before = desc(STATUS_TEXT);
  const int bar_height = desc(PROGRESS_BAR).height;
  EXPECT_TRUE(hidden(PROGRESS_BAR));
  links_show_progress_bar(true);
  EXPECT_FALSE(hidden(PROGRESS_BAR));
  EXPECT_EQ(desc(STATUS_TEXT).height, text_before.height - bar_height);
  int w = 0, h = 0;
  qe__rs_change(links_status().rsc);
  ASSERT_GE(qe_get_work_area(STATUS_WINDOW, PROGRESS_BAR, &w, &h), 0);
  for (int percent : {0, 50, 100}) {
    links_set_progress_bar(percent);
    const std::vector<vector_element> e = elements(PROGRESS_BAR);
    ASSERT_EQ(e.size(), 1u) << percent;
    EXPECT_EQ(e[0].code & QE_GKIND_MASK, QE_GFRECT);
    EXPECT_EQ(e[0].p1, 12);
    EXPECT_EQ(e[0].value1, w * percent / 100 + 1) << percent;
    EXPECT_EQ(e[0].value2, h + 1);
  }
  // Out of range: the bar stays as it was.
  links_set_progress_bar(101);
  links_set_progress_bar(-1);
  EXPECT_EQ(elements(PROGRESS_BAR)[0].value1, w + 1);
  links_show_progress_bar(false);
  EXPECT_TRUE(hidden(PROGRESS_BAR));
  EXPECT_EQ(desc(STATUS_TEXT).height, text_before.height);
}

TEST_F(StatusWindow, ProgressMarkMovesOnlyWhileDrawn) {
  links_progress_step(0);
  EXPECT_TRUE(elements(PROGRESS_MARK).empty());
  links_show_status_window("");
  links_progress_step(1);
  const std::vector<vector_element> first = elements(PROGRESS_MARK);
  ASSERT_FALSE(first.empty());
  links_progress_step(1);  // the second step waits out its 100 ms
  const std::vector<vector_element> second = elements(PROGRESS_MARK);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_NE(std::memcmp(first.data(), second.data(), first.size() * sizeof first[0]), 0);
  links_progress_step(0);
  EXPECT_TRUE(elements(PROGRESS_MARK).empty());
}

TEST_F(StatusWindow, TransferTextsOfTreeThreeAndUtf16) {
  links_status_transfer_text(reinterpret_cast<const char16_t*>(intptr_t{TRANSFER_LIST}));
  EXPECT_EQ(text(STATUS_TEXT), u"Loading a list");
  links_status_transfer_text(u"plant.rsc");
  EXPECT_EQ(text(STATUS_TEXT), u"plant.rsc");
  EXPECT_EQ(links_status_transfer_label(TRANSFER_RESOURCE), u"Loading the resource");
}

// Lists (47) and drawings (9) name their transfer by a text of tree 3: in
// the drawn window's status text, and on a serial link in the record too.
TEST_F(StatusWindow, ListAndDrawingTransfersShowTheirText) {
  auto record = std::make_unique<CommLinkRecord>();
  std::memset(record.get(), 0, sizeof *record);
  const struct {
    int text;
    bool serial;
    const char16_t* shown;
  } cases[] = {
      {TRANSFER_LIST, false, u"Loading a list"},
      {TRANSFER_ELEMENTS, false, u"Loading a drawing"},
      {TRANSFER_DRAWING, true, u"Loading a large drawing"},
  };
  links_show_status_window("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    links().comm = c.serial ? record.get() : nullptr;
    links_transfer_show(20000, c.text);
    EXPECT_EQ(text(STATUS_TEXT), c.shown);
    if (c.serial) EXPECT_EQ(std::u16string(record->status_text), c.shown);
    links_transfer_end();
  }
  links().comm = nullptr;
}

TEST_F(StatusWindow, WaitClosedEndsAtTheTimer) {
  links_options().msg_time_ms = 200;
  links_show_status_window("");
  links_wait_closed();
  EXPECT_FALSE(links_status().waiting);
  EXPECT_EQ(windows_of(STATUS_WINDOW), 1);
}

// The serial link's transfer display, with a record of its own.
TEST_F(StatusWindow, LongSerialTransfersOpenTheWindowWithTheBar) {
  auto record = std::make_unique<CommLinkRecord>();
  std::memset(record.get(), 0, sizeof *record);
  links().comm = record.get();
  links_connect().baud = 9600;
  links_options().serial = true;
  links_options().port_name = "ttyS9";
  const Object text_before = desc(STATUS_TEXT);

  // About one second at 9600 baud: below the default delay of 2 s.
  links_transfer_begin(1000, u"small.rsc");
  EXPECT_FALSE(links_status_drawn());
  EXPECT_EQ(text(STATUS_TEXT), u"small.rsc");
  links_transfer_end();

  links_transfer_begin(20000, reinterpret_cast<const char16_t*>(intptr_t{TRANSFER_RESOURCE}));
  EXPECT_TRUE(links_status_drawn());
  EXPECT_EQ(windows_of(STATUS_WINDOW), 1);
  EXPECT_FALSE(hidden(PROGRESS_BAR));
  EXPECT_EQ(desc(STATUS_TEXT).height, text_before.height - desc(PROGRESS_BAR).height);
  EXPECT_EQ(text(STATUS_TEXT), u"Loading the resource");
  EXPECT_EQ(std::u16string(record->status_text), u"Loading the resource");
  int w = 0, h = 0;
  qe__rs_change(links_status().rsc);
  ASSERT_GE(qe_get_work_area(STATUS_WINDOW, PROGRESS_BAR, &w, &h), 0);
  links_transfer_progress(10000);
  EXPECT_EQ(record->transfer_progress, 50);
  ASSERT_EQ(elements(PROGRESS_BAR).size(), 1u);
  EXPECT_EQ(elements(PROGRESS_BAR)[0].value1, w / 2 + 1);
  links_transfer_progress(10000);
  EXPECT_EQ(elements(PROGRESS_BAR)[0].value1, w + 1);
  links_transfer_end();
  EXPECT_FALSE(links_status_drawn());
  EXPECT_EQ(windows_of(STATUS_WINDOW), 0);
  EXPECT_TRUE(hidden(PROGRESS_BAR));
  EXPECT_EQ(desc(STATUS_TEXT).height, text_before.height);
  links().comm = nullptr;
}

TEST_F(StatusWindow, LostLinkIconsByLinkKind) {
  // The icons' images as the pool holds them.
  auto pool_icon = [&](int icon) {
    std::vector<uint8_t> image(766, 0);
    qe__rs_change(links_status().rsc);
    qe_set_icon_fromA(STATUS_WINDOW, LINK_SERVER, -1, QE_ICON_POOL, icon, nullptr);
    qe_get_icon(STATUS_WINDOW, LINK_SERVER, image.data());
    return image;
  };
  auto shown = [&](int object) {
    std::vector<uint8_t> image(766, 0);
    qe__rs_change(links_status().rsc);
    qe_get_icon(STATUS_WINDOW, object, image.data());
    return image;
  };
  const struct {
    const char* what;
    bool serial;
    const char* init;
    int station, line;
  } cases[] = {
      {"TCP", false, "", ICON_LOST_TCP, ICON_LOST_LINE},
      {"direct line", true, "", ICON_LOST_DIRECT, ICON_LOST_SERIAL},
      {"modem", true, "ATZ", ICON_LOST_MODEM, ICON_LOST_SERIAL},
  };
  for (const auto& c : cases) {
    links_options().serial = c.serial;
    links_options().modem_init = c.init;
    links_show_status(12, "peer");
    const std::vector<uint8_t> station = shown(LINK_STATION), line = shown(LINK_LINE);
    EXPECT_EQ(station, pool_icon(c.station)) << c.what;
    EXPECT_EQ(line, pool_icon(c.line)) << c.what;
    EXPECT_NE(station, pool_icon(ICON_STATION)) << c.what;
  }
}

TEST_F(StatusWindow, DrawingLeavesTheProxyAndItsResourceCurrent) {
  // A proxy registered as command 173 would: its name, process id, parent.
  std::vector<uint8_t> record{'c', 'l', 'i', 'e', 'n', 't', 0};
  for (int32_t w : {5151, -1})
    for (int k = 0; k < 4; ++k) record.push_back(uint8_t(uint32_t(w) >> (8 * k)));
  links().in = FrameCursor{record.data(), long(record.size()), 0, false};
  ASSERT_EQ(links_set_task_name(), 0);
  const int32_t proxy = qe_get_task_table_id();
  ASSERT_NE(proxy, links().own_index);
  // The proxy's own resource, loaded as the proxy.
  const test::RscFixture f = test::make_rsc_fixture();
  test::TempDir dir;
  for (const auto& [ext, bytes] : {std::pair{".rsc", f.rsc}, {".txt", f.txt}, {".hin", f.hin}, {".def", f.def}})
    ASSERT_TRUE(test::write_file(dir.file("form") + ext, bytes));
  const int own = qe_rs_loadA(dir.file("form").c_str());
  ASSERT_GE(own, 0);
  ASSERT_NE(own, links_status().rsc);

  links_show_status(16, "x");
  links_log("a line while the proxy is current");
  links_show_status_window("");
  links_progress_step(1);

  EXPECT_EQ(qe_get_task_table_id(), proxy);
  EXPECT_EQ(qe_rs_name(), own);
  // The server agrees: the proxy's next request goes to its resource.
  _qe_set_rs_st_ptr(-1);
  EXPECT_EQ(qe_rs_name(), own);
  EXPECT_EQ(qe_get_task_table()[proxy].current_resource, own);
  links_use_task(links().own_index);
  _qe_set_rs_st_ptr(-1);
  EXPECT_EQ(text(STATUS_TEXT), u"The connection to x failed.");
}

TEST(StatusWindowResource, MissingOrDamagedResourceLeavesTheStationWithoutWindows) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  setenv("QEDISPLAY", rig.display().c_str(), 1);
  links_status() = LinksStatus{};
  links_station() = LinksStation{};
  links_options() = LinksOptions{};
  ASSERT_GT(test::connect_as("QeLinkS"), 0);
  links().own_index = qe_get_task_table_id();
  test::TempDir dir;
  std::ofstream(dir.file("Broken.rsc")) << "not a resource";
  for (const std::string& file : {dir.file("QeLinkS"), dir.file("Broken")}) {
    EXPECT_FALSE(links_status_load(file)) << file;
    EXPECT_EQ(links_status().rsc, -1);
  }
  EXPECT_NE(links_station().messages.back().find("the station shows no windows"), std::string::npos);
  // Nothing draws, nothing breaks.
  links_show_status(16, "x");
  links_show_status_window("");
  links_progress_step(1);
  EXPECT_FALSE(links_status_drawn());
  // A login asked for is refused as a cancel.
  EXPECT_EQ(links_login(), 0);
  qe_deinit_appl();
  links().own_index = 0;
}

}  // namespace
}  // namespace qe::link
