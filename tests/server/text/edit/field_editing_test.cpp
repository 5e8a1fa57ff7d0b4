// Typing into an edit field of a window on the display in memory: keys from
// the input fifo change the field's value and cursor as its template and
// class string allow, Return posts the field's event once, and the field
// shows its value, with a caret only while it has the focus.
#include "server/text/edit/edit_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "server/core/api_area_server.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kBackspace = 8, kReturn = 13, kEsc = 27, kInsert = 28, kDelete = 127;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr uint32_t kReporting = 0x1 | 0x8 | 0x800;
constexpr int32_t kFlagInsertMode = 31;

// The fields of a queued event the tests read.
struct Posted {
  int32_t code, key, source_pos;  // source_pos: its low half
  friend bool operator==(const Posted&, const Posted&) = default;
};
std::ostream& operator<<(std::ostream& o, const Posted& p) {
  return o << '{' << p.code << ", " << p.key << ", 0x" << std::hex << p.source_pos << std::dec << '}';
}

class FieldEditing : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // Two fields side by side and a button below them.
    tree_ = layout_tree(300, 120, {{QE_ETEXT, 10, -40, 120, 24, 0, kReporting},
                                   {QE_ETEXT, 150, -40, 120, 24, 0, kReporting},
                                   {QE_BTEXT, 10, -90, 80, 24, 0, 0x1}});
    for (int k : {0, 1}) {
      piece(tree_, k)->color = 15;  // white whether focused or not
      set_texts(piece(tree_, k), u"12.5", std::u16string(16, u'_'), std::u16string(16, u'x'));
    }
    id_ = open(tree_);
    ASSERT_GT(id_, 0);
    window_ = record(id_);
    ASSERT_TRUE(window_);
    window_->focus_state = 1;
    ASSERT_TRUE(screen_state().display->set_focus(platform::WindowId(id_)));
  }
  void TearDown() override {
    clear_state_flag(kFlagInsertMode);
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    LayoutTest::TearDown();
  }

  obj_rec* field() { return piece(tree_, 0); }
  static void set_texts(obj_rec* f, const std::u16string& value, const std::u16string& templ,
                        const std::u16string& classes) {
    const int32_t i = obj_etext_index(f);
    ASSERT_GE(i, 0);
    char16_t** tables[3] = {rsc().etext_values, rsc().etext_templates, rsc().etext_classes};
    const std::u16string* texts[3] = {&value, &templ, &classes};
    for (int k = 0; k < 3; ++k) {
      checked_free(tables[k][i]);
      tables[k][i] = mem_wcsdup(texts[k]->c_str());
    }
  }
  std::u16string value() { return etext_value(field()) ? etext_value(field()) : u"<none>"; }
  // The field becomes the window's input object as Tab makes it: its first
  // typed key replaces the value.
  void enter() {
    set_texts(field(), u"12.5", std::u16string(16, u'_'), std::u16string(16, u'x'));
    activate_object(window_, field());
    ASSERT_EQ(window_->active_input, field());
    events();
  }
  // Queues the keys and dispatches each through the window stack.
  void press(const std::vector<int32_t>& keys) {
    for (int32_t k : keys) {
      ASSERT_TRUE(write_input_record(k, 0, 0));
      (void)window_stack_keys(0, 0);
    }
    EXPECT_EQ(peek_input_code(), -1) << "every key read";
  }
  void type(const std::string& text) {
    std::vector<int32_t> keys(text.begin(), text.end());
    press(keys);
  }
  // The events queued for task 1 since the last call.
  std::vector<Posted> events() {
    task_module* m = server_area().module(1);
    std::vector<Posted> out;
    auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
    for (int32_t at = 0; at + 48 <= m->events.fifo.used; at += 48) {
      std::array<int32_t, 12> w;
      std::memcpy(w.data(), data + at, 48);
      out.push_back({int16_t(w[0] & 0xffff), w[6], w[8] & 0xffff});
    }
    m->events.fifo.used = 0;
    return out;
  }
  // The screen's pixels of a piece, as packed RGB rows.
  std::vector<uint32_t> pixels(obj_rec* o) {
    platform::Display& d = *screen_state().display;
    d.flush();
    // Object y counts up from the client area's top edge to the object's bottom row.
    const platform::Rect client = *d.client_rect(platform::WindowId(id_));
    auto s = d.read_screen(
        platform::Rect::from_xywh(client.left + o->x, client.top - o->y - o->height, o->width, o->height));
    std::vector<uint32_t> out;
    for (int32_t y = 0; s && y < o->height; ++y)
      for (int32_t x = 0; x < o->width; ++x) {
        const platform::Rgb c = s->decode(s->pixel({x, y}));
        out.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
      }
    return out;
  }
  // Pixels not of the field's white.
  static int drawn(const std::vector<uint32_t>& px) {
    int n = 0;
    for (uint32_t p : px) n += p != 0xffffff;
    return n;
  }

  int32_t tree_ = -1, id_ = 0;
  window_rec* window_ = nullptr;
};

TEST_F(FieldEditing, KeysChangeTheValueAtTheCursor) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    std::u16string value;
    int32_t cursor;
  } cases[] = {
      {"the first key replaces the value", {'4', '2'}, u"42", 2},
      {"RIGHT keeps it, then the end is typed on", {kRight, '7'}, u"12.57", 5},
      {"overwrite replaces the character at the cursor", {kLeft, 'x'}, u"12.x", 4},
      {"INSERT inserts", {kLeft, kLeft, kInsert, '0'}, u"120.5", 3},
      {"Delete takes the character at the cursor", {kPos1, kRight, kDelete}, u"1.5", 1},
      {"Backspace the one before it", {kPos2, kBackspace, kBackspace}, u"12", 2},
      {"Backspace at the start does nothing", {kPos1, kBackspace}, u"12.5", 0},
      {"a first Backspace clears the value", {kBackspace}, u"", 0},
      {"Delete at the end does nothing", {kPos2, kDelete}, u"12.5", 4},
      {"the template holds 16 characters", {kPos2, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'},
       u"12.5abcdefghijkl", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_state_flag(kFlagInsertMode);
    enter();
    press(c.keys);
    EXPECT_EQ(value(), c.value);
    EXPECT_EQ(field()->v_pos, c.cursor);
    EXPECT_EQ(window_->active_input, field());
  }
}

TEST_F(FieldEditing, TheClassStringAdmitsAndReplacesCharacters) {
  struct Case {
    char16_t cls, typed;
    int32_t admitted;
    char16_t stored;
  } cases[] = {{u'x', u'a', 1, u'a'}, {u'N', u'q', 1, u'Q'}, {u'n', u'Q', 1, u'q'}, {u'9', u',', 1, u'.'},
               {u'9', u'a', 0, u'a'}, {u'd', u'a', 0, u'a'}, {u'd', u'7', 1, u'7'}, {u'A', u'a', 0, u'a'},
               {u'a', u'_', 1, u'_'}, {u'f', u':', 1, u':'}, {u'f', u' ', 0, u' '}, {u'?', u'a', 0, u'a'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.cls)) + " " + char(c.typed));
    char16_t ch = c.typed;
    EXPECT_EQ(template_char_allowed(&ch, c.cls), c.admitted);
    EXPECT_EQ(ch, c.stored);
  }
  // Typed into a field of digits: the letter is dropped.
  enter();
  set_texts(field(), u"", u"____", u"dddd");
  type("4a2");
  EXPECT_EQ(value(), u"42");
}

TEST_F(FieldEditing, TheTemplateShowsBetweenTheCharacters) {
  struct Case {
    const char16_t *value, *templ;
    uint32_t attr;
    std::u16string shown;
  } cases[] = {{u"1234", u"___-__", 0, u"123-4"}, {u"42", u"___-__", 0, u"42"},
               {u"secret", u"________", 0x400, u"******"}, {u"12", nullptr, 0, u"12"}};
  for (const Case& c : cases) EXPECT_EQ(etext_merge_template(c.value, c.templ, c.attr), c.shown);
}

TEST_F(FieldEditing, ReturnPostsTheFieldsEventOnceAndEachChangeItsKey) {
  const int32_t number = field()->name;
  enter();
  type("42");
  press({kReturn});
  EXPECT_EQ(events(), (std::vector<Posted>{{number, '4', 0x8001}, {number, '2', 0x8002}, {number, kReturn, 0x8002}}));
  // Nothing changes, nothing is told.
  press({kPos1});
  events();
  press({kBackspace});
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(value(), u"42");
  // Escape goes to the task as a key.
  press({kEsc});
  EXPECT_EQ(events(), (std::vector<Posted>{{-26, kEsc, 0xffff}}));
}

TEST_F(FieldEditing, APressPutsTheCursorWhereThePointerIs) {
  enter();
  const PointerState saved = pointer_state();
  pointer_state().mode = kPointerThird;  // the press is not waited out
  pointer_button_word() = 1;
  const int32_t left = screen_state().display->client_rect(platform::WindowId(id_))->left + field()->x;
  // Left of the text: the start; the value stays for the next key.
  EXPECT_EQ(EditEventProc(field(), left + 1, 0, 0), field()->name);
  EXPECT_EQ(field()->v_pos, 0);
  type("7");
  EXPECT_EQ(value(), u"72.5");
  // Behind the text: its end.
  EXPECT_EQ(EditEventProc(field(), left + field()->width - 2, 0, 0), field()->name);
  EXPECT_EQ(field()->v_pos, 4);
  // An unmoved cursor is no change of the field.
  EXPECT_EQ(EditEventProc(field(), left + field()->width - 2, 0, 0), -1);
  pointer_button_word() = 0;
  pointer_state() = saved;
}

TEST_F(FieldEditing, ANarrowFieldScrollsToKeepTheCursorInView) {
  field()->width = 40;
  enter();
  type("abcdefghijklmnop");
  ASSERT_EQ(value(), u"abcdefghijklmnop");
  EXPECT_GT(field()->h_pos, 0);
  EXPECT_LT(field()->h_length, 16);
  EXPECT_EQ(field()->h_pos + field()->h_length, 16) << "the end shows, with the cursor behind it";
  press({kPos1});
  EXPECT_EQ(field()->h_pos, 0);
  press({kPos2, kLeft});
  EXPECT_GE(field()->h_pos + field()->h_length, 15);
}

TEST_F(FieldEditing, TheFieldShowsItsValueAndACaretOnlyWhileItHasTheFocus) {
  set_texts(piece(tree_, 1), u"42", std::u16string(16, u'_'), std::u16string(16, u'x'));
  _obj_draw(piece(tree_, 1));
  const std::vector<uint32_t> other = pixels(piece(tree_, 1));
  EXPECT_GT(drawn(other), 20);
  enter();
  type("42");
  EXPECT_NE(field()->h_step, -1);
  const std::vector<uint32_t> typing = pixels(field());
  EXPECT_GT(drawn(typing), drawn(other)) << "the letters and the caret";
  activate_object(window_, piece(tree_, 2));
  EXPECT_EQ(field()->h_step, -1);
  EXPECT_EQ(pixels(field()), other) << "the same value drawn the same way";
}

}  // namespace
