// A focused window on the display in memory whose tree the test lays out,
// with keys queued into the input fifo and dispatched, and the events its
// task got read back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/focus_rules.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"
#include "library/events/events.h"

namespace qe::test {

// The fields of a posted event the tests read.
struct Posted {
  int32_t object, key, dest_name, dest_pos, source_pos;
  int32_t dest_pid, dest_rsc_tree;
};
inline Posted posted(const raw_event& r) {
  return {int16_t(r.w[0] & 0xffff), r.w[6], r.w[2], int16_t(uint32_t(r.w[8]) >> 16), int16_t(r.w[8] & 0xffff),
          r.w[3], r.w[4]};
}

struct Place {
  int16_t type;
  int32_t x, y;
  const char16_t* text = nullptr;
};

class KeyForm : public ObjectModel {
 protected:
  static constexpr int32_t kTask = 1;

  // `resource` names the fixture's resource.
  void open_display(const char* resource) {
    run_task_as(kTask);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    init_core_tables();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    ASSERT_GE(make_rsc(resource, kTask), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
  }
  void TearDown() override {
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    ObjectModel::TearDown();
  }
  // A focused window with objects at the places given, enabled and shown;
  // obj(k) is the k-th. `before` runs on the tree before its focus is
  // prepared; with sort_on_open_ the tree is put in drawing order first, as a
  // form opens.
  void open(std::initializer_list<Place> places, const std::function<void()>& before = {}) {
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    tree_number_ = t;
    // Object numbers run on through the resource.
    first_number_ = next_number_;
    for (const Place& p : places) {
      const int32_t n = next_number_++;
      ASSERT_EQ(obj_insert(t, p.type, 0, n, nullptr, -1, -1), n);
      obj_rec* o = find_obj(t, n);
      o->x = p.x, o->y = p.y, o->width = 80, o->height = 20;
      o->handle |= 0x1;
      o->attr &= ~0x100u;
      o->refer_to_obj = o->refer_to_nr = -1;
      if (p.text) set_obj_text(o, p.text);
    }
    tree_ = tree_head(find_obj(t, -1));
    tree_->width = 400, tree_->height = 300;
    if (before) before();
    if (sort_on_open_) tree_ = sort_tree(tree_);
    ScreenState& s = screen_state();
    const platform::WindowId id =
        s.display->create_window(platform::Rect::from_xywh(10, 10, 400, 300), platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::Show);
    ASSERT_TRUE(s.display->set_focus(id));
    window_rec w;
    w.window = int32_t(id);
    w.task = kTask;
    w.tree = tree_;
    w.resource = current_rsc();
    window_stack().push_back(w);
    record()->active_input = prepare_tree_focus(tree_);
  }
  window_rec* record() { return &window_stack().back(); }
  // The k-th object placed.
  obj_rec* obj(int32_t k) { return find_obj(tree_number_, first_number_ + k); }
  // Queues the keys and dispatches until the input is empty; the events the task got.
  std::vector<Posted> press(std::initializer_list<int32_t> keys) {
    for (int32_t k : keys) write_input_record(k, 5, 5);
    for (size_t i = 0; i < keys.size() && peek_input_code() != -1; ++i) window_stack_keys(0, 0);
    return events();
  }
  std::vector<Posted> events() {
    std::vector<Posted> out;
    for (const raw_event& e : task_events(kTask, Events::Take)) out.push_back(posted(e));
    return out;
  }

  bool sort_on_open_ = false;
  int32_t tree_number_ = -1, next_number_ = 0, first_number_ = 0;
  obj_rec* tree_ = nullptr;
};

}  // namespace qe::test
