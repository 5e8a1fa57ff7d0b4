// The display commands' texts, who receives them and which wait for an
// acknowledgement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/name_table.h"
#include "server/web/web_commands.h"
#include "server/web/web_display.h"
#include "tests/server/web/display_support.h"

namespace {

using qe::test::PeerBrowser;

class DisplayCommands : public testing::Test {
 protected:
  // The text after the command number.
  static std::string send(const qe::display_event& e, long window, int32_t marker, long number,
                          const qe::obj_rec* o = nullptr) {
    std::string t;
    qe::httpd_send_command(e, o, window, marker, number, &t);
    const size_t a = t.find(" A=\"");
    return a == std::string::npos ? t : t.substr(a + 4);
  }
  static qe::display_event event(int16_t code, int16_t x = 0, int16_t y = 0, int16_t w = 0, int16_t h = 0) {
    qe::display_event e;
    e.code = code;
    e.x = x, e.y = y, e.w = w, e.h = h;
    return e;
  }
  qe::test::WebDisplayState state_;
};

TEST_F(DisplayCommands, TextsOfEveryKindWithoutPicture) {
  qe::display_event parented = event(16);
  parented.parent = 2;
  qe::display_event stack = event(28);
  stack.index = 4;
  qe::display_event cursor = event(27);
  cursor.index = 3;
  qe::display_event setting = event(51);
  setting.picture = 7;
  setting.argument = 1234;
  struct Case {
    qe::display_event e;
    int32_t marker;
    std::string want;
  } cases[] = {
      {event(18), 5, "delete\" N=\"W3+00005\"/>"},
      {parented, 5, "delete\" N=\"W3+00002+00005\"/>"},
      {event(16), qe::kNoObject, "delete\" N=\"W3\"/>"},
      {event(22, 10, 20), qe::kNoObject, "move\" N=\"W3\" L=\"10\" T=\"20\"/>"},
      {event(23, -4, 7), 5, "move\" N=\"W3+00005\" L=\"-4\" T=\"7\"/>"},
      {event(24, 1, 2), 5, "movem\" N=\"W3+00005\" L=\"1\" T=\"2\"/>"},
      {event(21, 1, 2, 30, 40), qe::kNoObject, "size\" N=\"W3\" R=\"1,2,30,40\"/>"},
      {stack, qe::kNoObject, "stack\" N=\"W3\" Z=\"4\"/>"},
      {cursor, qe::kNoObject, "cursor\" form=\"3\"/>"},
      {event(46, 1, 2, 3, 4), 5, "edit\" N=\"W3+00005\" R=\"1,2,3,4\""},
      {setting, qe::kNoObject, "S7=\"1234\""},
      {event(41), qe::kNoObject, "ping\"/>"},
      {event(42), qe::kNoObject, "E0\"/>"},
      {event(43), qe::kNoObject, "E1\"/>"},
      {event(44), qe::kNoObject, "E2\"/>"},
      {event(49), qe::kNoObject, "E3\"/>"},
      {event(50), qe::kNoObject, "E4\"/>"},
      {event(48), qe::kNoObject, "E5\"/>"},
      {event(47), qe::kNoObject, "V\"/>"},
      {event(30), qe::kNoObject, "debug\"/>"},
  };
  PeerBrowser b;
  for (const Case& c : cases) {
    EXPECT_EQ(send(c.e, 3, c.marker, 5), c.want);
    EXPECT_TRUE(qe::pending_commands().empty()) << c.want;
  }
}

TEST_F(DisplayCommands, NumbersGrowOnEveryCallAlsoForNoText) {
  PeerBrowser b;
  const long first = qe::display_command_number();
  std::string t;
  qe::httpd_send_command(event(41), nullptr, 1, qe::kNoObject, 0, &t);
  EXPECT_EQ(t, "<cmd=\"" + std::to_string(first) + "\" A=\"ping\"/>");
  qe::httpd_send_command(event(11), nullptr, 1, qe::kNoObject, 0, &t);
  EXPECT_TRUE(t.empty());
  qe::httpd_send_command(event(41), nullptr, 1, qe::kNoObject, 0, &t);
  EXPECT_EQ(t, "<cmd=\"" + std::to_string(first + 2) + "\" A=\"ping\"/>");
  EXPECT_EQ(b.frames().size(), 2u);
}

TEST_F(DisplayCommands, PictureCommandsWaitForEveryReadyBrowser) {
  PeerBrowser a, b, waiting(false);
  qe::display_event e = event(12, 1, 2, 3, 4);
  e.picture = 9;
  send(e, 3, 0, 5);
  ASSERT_EQ(qe::pending_commands().size(), 1u);
  EXPECT_EQ(qe::pending_commands()[0].owing, qe::client_slot_bit(a.served()) | qe::client_slot_bit(b.served()));
  EXPECT_EQ(qe::pending_commands()[0].number, qe::display_command_number() - 1);
  auto fa = a.frames(), fb = b.frames();
  ASSERT_EQ(fa.size(), 1u);
  ASSERT_EQ(fb.size(), 1u);
  EXPECT_EQ(fa[0].payload, fb[0].payload);
  EXPECT_TRUE(waiting.frames().empty());
}

TEST_F(DisplayCommands, PictureCommandOwedByNobodyLeavesNoRecord) {
  PeerBrowser waiting(false);
  qe::display_event e = event(12, 1, 2, 3, 4);
  e.picture = 9;
  send(e, 3, 0, 5);
  EXPECT_TRUE(qe::pending_commands().empty());
  EXPECT_TRUE(waiting.frames().empty());
}

TEST_F(DisplayCommands, GreetingReachesOnlyTheNewConnection) {
  PeerBrowser old, fresh(false);
  qe::current_connection() = fresh.served();
  qe::web_state().client_init = true;
  qe::display_event e = event(12, 1, 2, 3, 4);
  e.picture = 3;
  send(e, 3, 0, 5);
  send(event(47), 0, qe::kNoObject, 0);
  qe::web_state().client_init = false;
  qe::current_connection() = fresh.served();
  send(event(47), 0, qe::kNoObject, 0);
  EXPECT_TRUE(old.frames().empty());
  EXPECT_EQ(fresh.commands().size(), 3u);
  EXPECT_TRUE(qe::pending_commands().empty());
}

TEST_F(DisplayCommands, RowAndColumnListsEndTheCommand) {
  PeerBrowser b;
  qe::picture_info& p = qe::last_picture();
  p.id = 4, p.w = 3, p.h = 4;
  qe::picture_row_list() = "10:50;";
  qe::picture_column_list() = "5:12;";
  qe::display_event e = event(12, 1, 2, 3, 4);
  e.picture = 4;
  EXPECT_EQ(send(e, 3, 0, 5), "refresh\" N=\"W3+00005\" R=\"1,2,3,4\" Z=\"0\"  Y=\"10:50;\" X=\"5:12;\"/>");
  EXPECT_TRUE(qe::picture_row_list().empty());
}

TEST_F(DisplayCommands, PictureOfAnotherSizeIsPlaced) {
  PeerBrowser b;
  qe::picture_info& p = qe::last_picture();
  p.id = 4, p.x = 7, p.y = 8, p.w = 30, p.h = 40;
  qe::display_event e = event(9, 1, 2, 3, 4);
  e.picture = 4;
  EXPECT_EQ(send(e, 3, qe::kNoObject, 0), "refresh\" N=\"W3\" R=\"1,2,3,4\" Z=\"0\" P=\"7,8,30,40\"/>");
  e.code = 10;
  EXPECT_EQ(send(e, 3, qe::kNoObject, 0), "refresh\" N=\"W3\" R=\"1,2,3,4\" Z=\"0\" F=\"1\" P=\"7,8,30,40\"/>");
}

// A tree of one object with just what the F classes read: the window
// record, the object, the end.
struct Rec {
  qe::obj_rec tree[3];
  qe::obj_rec& o = tree[1];
  Rec(int16_t type, uint32_t handle, uint8_t event_mode = 0) {
    std::memset(static_cast<void*>(tree), 0, sizeof tree);
    tree[0].typ = qe::QE_FIRSTOBJECT;
    tree[0].event_mode = event_mode;
    tree[2].typ = qe::QE_END_OF_TREE;
    o.typ = type;
    o.handle = handle;
  }
};

TEST_F(DisplayCommands, InteractionFlags) {
  qe::clear_state_flag(qe::kFlagWebBareCommands);
  struct Case {
    int16_t type;
    uint32_t handle;
    long low;
    long want;
  } cases[] = {
      {3, 0x1, 0, 256 + 0x100000},   // edit text
      {34, 0x1, 0, 256 + 0x300000},  // combo box
      {33, 0x1, 0, 256},             // bitmap
      {2, 0x1, 0, 0},                // a button outside an event window
      {3, 0, 1, 1},                  // no handle: only the layer
      {21, 0x1, 0, 512},             // a graphic box without elements
      {21, 0x9, 2, 256 + 2},
      {2, 0, 512 + 256 + 1, 512 + 1},
  };
  for (const Case& c : cases) {
    Rec r(c.type, c.handle);
    EXPECT_EQ(qe::httpd_object_flag_value(&r.o, c.low), c.want) << c.type << "/" << c.handle;
  }
  Rec in_event_window(2, 0x1, 1);
  EXPECT_EQ(qe::httpd_object_flags(&in_event_window.o, 0), "F=\"256\" ");
  Rec edit(3, 0x1);
  EXPECT_EQ(qe::httpd_object_flags(&edit.o, 0), "F=\"1048832\" ");
  Rec none(2, 0);
  EXPECT_EQ(qe::httpd_object_flags(&none.o, 0), "");
  // A list worked by keys: 0x500000 while it has one column.
  qe::list_rec lists[2]{};
  lists[1].tab_count = 3;
  qe::RscGlobals& g = qe::rsc();
  const auto saved_lists = g.lists;
  const auto saved_count = g.list_count;
  g.lists = lists;
  g.list_count = 2;
  for (int columns = 0; columns < 2; ++columns) {
    Rec list(6, 0x1);
    list.o.structur = columns;
    list.o.event_mode = 3;
    EXPECT_EQ(qe::httpd_object_flag_value(&list.o, 0), 256 + (columns == 0 ? 0x500000 : 0)) << columns;
    list.o.event_mode = 1;
    EXPECT_EQ(qe::httpd_object_flag_value(&list.o, 0), 256) << columns;
  }
  g.lists = saved_lists;
  g.list_count = saved_count;
  qe::set_state_flag(qe::kFlagWebBareCommands);
  EXPECT_EQ(qe::httpd_object_flag_value(&edit.o, 1), 1 + 0x100000);
  qe::clear_state_flag(qe::kFlagWebBareCommands);
}

TEST_F(DisplayCommands, GraphicBoxesByTheirOperableElements) {
  qe::clear_state_flag(qe::kFlagWebBareCommands);
  qe::gbox_name_entry entries[3]{};
  int32_t path[4] = {};
  qe::gbox_rec boxes[1]{};
  boxes[0].entries = entries;
  qe::RscGlobals& g = qe::rsc();
  const auto saved_boxes = g.gboxes;
  const auto saved_count = g.gbox_count;
  g.gboxes = boxes;
  g.gbox_count = 1;
  struct Case {
    const char* what;
    uint32_t flags[3];
    int32_t path_count;
    long want;
  } cases[] = {
      {"nothing to operate", {0, 0, 0}, 0, 512},
      {"one two-state element", {qe::kEntryValueRange, 0, 0}, 0, 256},
      {"a path without points", {qe::kEntryAlongPath, 0, 0}, 0, 512},
      {"a two-state element and a dragged one", {qe::kEntryValueRange, qe::kEntryAlongPath, 0}, 1, 256 + 0x1000000},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      entries[i].flags = c.flags[i];
      entries[i].path_count = c.path_count;
      entries[i].path = c.path_count ? path : nullptr;
    }
    boxes[0].entry_count = 3;
    Rec box(21, 0x1);
    box.o.structur = 0;
    EXPECT_EQ(qe::httpd_object_flag_value(&box.o, 0), c.want) << c.what;
  }
  g.gboxes = saved_boxes;
  g.gbox_count = saved_count;
}

TEST_F(DisplayCommands, FragmentValues) {
  PeerBrowser b;
  // A list with an edit template, not kept from the browser (handle 0x400).
  Rec list(6, 0);
  qe::list_rec lists[1]{};
  lists[0].edit_tree = &list.tree[0];
  qe::RscGlobals& g = qe::rsc();
  const auto saved_lists = g.lists;
  const auto saved_count = g.list_count;
  g.lists = lists;
  g.list_count = 1;
  struct Case {
    const char* what;
    bool owner, flag308, to_current, flag139;
    uint32_t handle;
    const char* want;
  } cases[] = {
      {"plain", false, false, false, false, 0, "32"},
      {"a list being filled", false, false, false, true, 0, "524320"},
      {"an edit template's owner", true, false, true, true, 0, "2097184"},
      {"an owner under flag 308", true, true, false, false, 0, "32"},
      {"a list brought to its current entry", false, false, true, true, 0, "4194336"},
      {"such a list kept from the browser", false, false, true, false, 0x400, "32"},
  };
  for (const Case& c : cases) {
    qe::display_event e = event(39, 1, 2, 3, 4);
    e.picture = 2;
    e.template_owner = c.owner;
    qe::state_flag(308, c.flag308 ? 1 : 0);
    qe::state_flag(139, c.flag139 ? 1 : 0);
    qe::web_state().list_to_current = c.to_current;
    list.o.handle = c.handle;
    EXPECT_EQ(send(e, 3, 0, 5, &list.o), std::string("refresh\" N=\"W3+00005\" R=\"1,2,3,4\" F=\"") + c.want + "\" />")
        << c.what;
  }
  qe::state_flag(308, 0);
  qe::state_flag(139, 0);
  qe::web_state().list_to_current = false;
  // A fragment drawn for another object: its geometry, F and the quote.
  qe::display_event other = event(39, 1, 2, 3, 4);
  other.picture = 2;
  other.fragment_of_other = true;
  list.o.handle = 0;
  EXPECT_EQ(send(other, 3, 0, 5, &list.o), "refresh\" N=\"W3+00005\" R=\"1,2,3,4\" F=\"32\" \"/>");
  g.lists = saved_lists;
  g.list_count = saved_count;
  EXPECT_EQ(qe::pending_commands().size(), std::size(cases) + 1) << "fragments come with their picture";
}

TEST_F(DisplayCommands, WindowEventsInBrowserCoordinates) {
  PeerBrowser b;
  qe::window_rec w;
  w.window = 77;
  w.x = 10, w.y = 500, w.w = 200, w.h = 50;  // bottom row 500: top 600 - 550
  qe::window_stack().push_back(w);
  qe::httpd_msg(77, 22, 0);
  qe::httpd_msg(77, 21, 0);
  qe::httpd_msg(77, 2, 0);  // a frame: nothing
  qe::window_stack().pop_back();
  // Removed first, then reported: named by its number.
  qe::httpd_msg(77, 16, 77);
  EXPECT_EQ(b.commands(), (std::vector<std::string>{"move\" N=\"W77\" L=\"10\" T=\"50\"/>",
                                                    "size\" N=\"W77\" R=\"10,50,200,50\"/>",
                                                    "delete\" N=\"W77\"/>"}));
  EXPECT_TRUE(qe::pending_commands().empty());
}

TEST_F(DisplayCommands, NothingWithoutBrowsers) {
  qe::web_state().clients_present = false;
  PeerBrowser b;
  const long before = qe::display_command_number();
  qe::httpd_msg(0, 41, 0);
  qe::httpd_msg(0, 42, 0);
  EXPECT_EQ(qe::display_command_number(), before);
  EXPECT_TRUE(b.frames().empty());
  qe::web_state().clients_present = true;
  qe::httpd_msg(0, 42, 0);
  EXPECT_EQ(b.commands(), std::vector<std::string>{"E0\"/>"});
}

}  // namespace
