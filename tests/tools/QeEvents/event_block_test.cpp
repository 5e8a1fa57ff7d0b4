// Blocks of rows for reported events, built against a task table in memory:
// the head rows, the field selection and rows that must stay bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tools/QeEvents/event_block.h"

namespace {

using Rows = std::vector<std::u16string>;

class Block : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(tasks_, 0, sizeof tasks_);
    for (task_entry& t : tasks_) t.pid = -1;
    set_task(1, u"Anlage", 4711, "");
    set_task(2, u"Fern", (3 << 24) | 99, "");
    set_task(3, u"Rechner", 1234, "panel7");
    context_.tasks = tasks_;
    context_.task_count = 6;
    // No server here: codes keep their names, objects stay unnamed.
    context_.name = [](const Qe_event& e, int, int tree, int value, char* name) {
      return qe::event_code_name(e, -1, tree, value, name);
    };
    context_.rsc_file = [](int rsc) { return rsc == 2 ? std::u16string(u"anlage.rsc") : u""; };
    context_.icon_number = [](int task) { return 10 + task; };
    context_.icon_inline = [](int icon) { return u"<i" + std::u16string(1, u'0' + icon % 10) + u">"; };
    context_.control = u"<c>";
  }
  void set_task(int i, const std::u16string& name, int32_t pid, const char* display) {
    std::memcpy(tasks_[i].name, name.data(), name.size() * 2);
    tasks_[i].pid = pid;
    std::strncpy(tasks_[i].display, display, sizeof tasks_[i].display - 1);
  }
  static Qe_event key_event() {
    Qe_event e{};
    e.object = -26;
    e.window_id = 0x2a;
    e.rsc = -1;
    e.button = 0x41;
    return e;
  }

  task_entry tasks_[6];
  qe::BlockContext context_;
};

TEST_F(Block, HeadRowsInBothModes) {
  std::memcpy(tasks_[1].name + 64, u"Pumpe", 10);
  const Rows rows = qe::build_block(key_event(), 1, false, context_);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], u"<c>Task-ID:\t4711\t<c><i1> Pumpe");
  EXPECT_EQ(rows[1], u"Machine:\t\tlocal");
  EXPECT_EQ(rows[2], u"Event:\t-26\tQE_KEY");
  EXPECT_EQ(rows[3], u"");
  // A key shows only its object row (the code again) and the closing row.
  EXPECT_EQ(rows, (Rows{rows[0], rows[1], rows[2], u"", u"object:\t-26\tQE_KEY", u""}));

  const Rows all = qe::build_block(key_event(), 1, true, context_);
  EXPECT_EQ(all[3], u"window_id:\t0x2a");
  EXPECT_EQ(all.size(), 24u);
  EXPECT_NE(std::find(all.begin(), all.end(), u"button:\t0x41\tA"), all.end());
  EXPECT_EQ(all.back(), u"");
}

TEST_F(Block, MachineOfTheTopByte) {
  struct Case {
    int32_t pid;
    std::u16string machine;
  };
  const Case cases[] = {
      {4711, u"local"},
      {(3 << 24) | 5, u"panel7"},
      {(4 << 24) | 5, u""},    // a free entry names no machine
      {(255 << 24) | 5, u""},  // past the table
      {-1, u""},
  };
  for (const Case& c : cases) {
    tasks_[1].pid = c.pid;
    const Rows rows = qe::build_block(key_event(), 1, false, context_);
    EXPECT_EQ(rows[1], u"Machine:\t\t" + c.machine) << std::hex << c.pid;
  }
}

TEST_F(Block, FieldsFollowTheMask) {
  Qe_event e{};
  e.object = -55;  // window changes: button and mode
  e.button = 3;
  e.mode = 7;
  EXPECT_EQ(qe::build_block(e, 1, false, context_),
            (Rows{u"<c>Task-ID:\t4711\t<c><i1> ", u"Machine:\t\tlocal",
                  u"Event:\t-55\tQE_WINDOW_CHANGES", u"", u"button:\t0x3\tQE_CTRL_C", u"mode:\t7",
                  u""}));
  e.object = -75;
  EXPECT_EQ(qe::build_block(e, 1, false, context_)[4], u"object:\t-75\t(QE_FIRSTOBJECT)");
}

TEST_F(Block, CaptionEventNarrowsAfterItsObjectRow) {
  Qe_event e{};
  e.object = -59;
  e.source_pos = 5;
  const Rows rows = qe::build_block(e, 1, false, context_);
  EXPECT_EQ(rows, (Rows{rows[0], rows[1], u"Event:\t-59\tQE_CAPTION_EVENT", u"",
                        u"object:\t-59\tQE_CAPTION_EVENT", u"source_pos:\t5", u""}));
}

TEST_F(Block, NamesOfResourcesAndTasks) {
  Qe_event e = key_event();
  e.rsc = 2;
  e.dest_rsc = 7;
  e.dest_id = 1234;
  const Rows rows = qe::build_block(e, 1, true, context_);
  auto has = [&](const std::u16string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };
  EXPECT_TRUE(has(u"rsc:\t2\tanlage.rsc"));
  EXPECT_TRUE(has(u"dest_rsc:\t7"));
  EXPECT_TRUE(has(u"dest_id:\t1234\tRechner"));
}

TEST_F(Block, AllFlagsRowIsCut) {
  Qe_event e{};
  e.object = -32;
  e.flags = 0x8000 | 0x4000 | 0x2000 | 0x10000 | 0x20000 | 0x40000;
  const Rows rows = qe::build_block(e, 1, true, context_);
  const std::u16string* flags = nullptr;
  for (const auto& r : rows)
    if (r.rfind(u"flags:", 0) == 0) flags = &r;
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->size(), size_t(qe::kRowUnits));
  EXPECT_EQ(flags->substr(0, 31), u"flags:\t0x7e000\tQE_MOUSE_L_PRESS");
}

TEST_F(Block, HostileRecordsAndEntriesStayBounded) {
  // Names that fill all their units without a terminator.
  for (int i = 0; i < 128; ++i) tasks_[1].name[i] = u'N';
  std::memset(tasks_[3].display, 'D', sizeof tasks_[3].display);
  tasks_[1].pid = (3 << 24) | 1;
  for (int32_t v : {-1, INT32_MAX, INT32_MIN}) {
    Qe_event e;
    std::memset(&e, v == -1 ? 0xFF : 0, sizeof e);
    if (v != -1) {
      e.window_id = e.rsc = e.tree = e.object = e.cursor_x1 = e.button = e.dest_id = v;
      e.dest_rsc = e.dest_name = e.mode = v;
      e.flags = uint32_t(v);
    }
    for (int task : {1, -1, 6, INT32_MAX}) {
      for (bool all : {false, true}) {
        const Rows rows = qe::build_block(e, task, all, context_);
        ASSERT_FALSE(rows.empty());
        for (const auto& r : rows) EXPECT_LE(r.size(), size_t(qe::kRowUnits));
        if (task == 1) EXPECT_EQ(rows[1], u"Machine:\t\t" + std::u16string(24, u'D'));
      }
    }
  }
  EXPECT_EQ(qe::entry_text(tasks_[1], 0), std::u16string(64, u'N'));
  EXPECT_EQ(qe::entry_text(tasks_[1], 64), std::u16string(64, u'N'));
}

}  // namespace
