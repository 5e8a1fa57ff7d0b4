// The get handlers of object values on a resource built in this process; each
// call runs as task 1's request with its out arguments in task 1's module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/objects/value_queries.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t {
  kButton = 0, kSwitch, kRadioA, kRadioB, kEmptyList, kSelection, kRegister, kOnPage, kSlider, kSpin,
  kText, kEdit, kList, kCombo, kIcons,
};

class ValueQueries : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("values"), 0);
    tree_ = make_tree({QE_BTEXT, QE_SWITCH, QE_SWITCH, QE_SWITCH, QE_L_BOX, QE_SELECTION_BOX, QE_REGISTER,
                       QE_TEXT, QE_SLIDER_BOX, QE_SPIN_CONTROL, QE_TEXT, QE_ETEXT, QE_L_BOX, QE_COMBO_BOX, QE_I_BOX});
    ASSERT_GE(tree_, 0);
    for (int32_t n : {kRadioA, kRadioB}) {
      obj(n)->handle |= 0x800;
      obj(n)->group = 3;
    }
    obj(kRadioB)->stat = 0x02;
    entries(kSelection, {10, 20, 30}, 1);
    entries(kRegister, {0x101, 0x102}, 0);
    obj(kRegister)->h_length = 50;
    obj(kRegister)->h_pos = 7;
    obj(kRegister)->v_length = 40;
    obj(kRegister)->v_pos = 3;
    obj(kOnPage)->refer_to_obj = kRegister;
    obj(kOnPage)->refer_to_nr = 0;
    obj(kOnPage)->x = 100;
    obj(kOnPage)->y = 60;
    obj(kSlider)->v_length = 250;
    obj(kSlider)->v_pos = 17;
    obj(kEdit)->v_pos = 4;
    list_lines(kList, 5, 2);
    auto* spin = static_cast<spin_rec*>(obj(kSpin)->ext_rec);
    ASSERT_NE(spin, nullptr);
    spin->value[0] = 12;
    spin->value[1] = 9;
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }

  // State entries of a choice object (appended to the resource's table).
  void entries(int32_t n, std::vector<int32_t> values, int16_t current) {
    RscGlobals& g = rsc();
    ASSERT_TRUE(grow_table(g.state_entries, g.state_entry_count, g.state_entry_count + int32_t(values.size())));
    state_desc& d = g.state_descs[obj(n)->structur];
    d.first = static_cast<int16_t>(g.state_entry_count);
    d.count = static_cast<int16_t>(values.size());
    d.current = current;
    for (int32_t v : values) g.state_entries[g.state_entry_count++] = v;
    save_rsc_globals();
  }

  void list_lines(int32_t n, int32_t count, int32_t current) {
    list_rec& l = rsc().lists[obj(n)->structur];
    l.lines = static_cast<char16_t**>(qe_alloc(long(count) * long(sizeof(char16_t*))));
    for (int32_t i = 0; i < count; ++i) l.lines[i] = mem_wcsdup(u"line");
    l.line_count = count;
    l.current = current;
  }

  // Task 1's argument slot k: its address as the client names it, and its words.
  int32_t slot(int k) {
    char* p = server_area().arguments(1) + 4 * k;
    return QE_PSEUDO_BASE + static_cast<int32_t>(p - server_area().base());
  }
  int32_t* words(int k) { return reinterpret_cast<int32_t*>(server_area().arguments(1) + 4 * k); }

  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return handler(c);
  }

  int32_t tree_ = -1;
};

TEST_F(ValueQueries, ValuesByTypeAndTheirErrorWords) {
  struct Case {
    const char* what;
    int32_t (*handler)(Call&);
    std::vector<int32_t> args;
    int32_t result;
    int32_t error;
  };
  const int32_t t = tree_;
  const Case cases[] = {
      {"switch off", handlers::get_switch, {t, kSwitch}, 0, -1},
      {"radio selected", handlers::get_switch, {t, kRadioB}, 1, -1},
      {"switch of a text", handlers::get_switch, {t, kText}, -1, 0x070AF402},
      {"active radio", handlers::get_active_switch, {t, 3}, kRadioB, -1},
      {"group without selection", handlers::get_active_switch, {t, 4}, -1, -1},
      {"active switch, no tree", handlers::get_active_switch, {t + 5, 3}, -1, kErrBadTree},
      {"edit position", handlers::get_pos, {t, kEdit}, 4, -1},
      {"slider position", handlers::get_pos, {t, kSlider}, 17, -1},
      {"list line", handlers::get_pos, {t, kList}, 2, -1},
      {"empty list", handlers::get_pos, {t, kEmptyList}, -1, -1},
      {"choice", handlers::get_pos, {t, kSelection}, 1, -1},
      {"empty combo", handlers::get_pos, {t, kCombo}, -1, -1},
      {"spin position", handlers::get_pos, {t, kSpin}, 9, -1},
      {"position of a text", handlers::get_pos, {t, kText}, -1, 0x07166902},
      {"current entry", handlers::get_pvalue, {t, kSelection, -1}, 20, -1},
      {"entry 2", handlers::get_pvalue, {t, kSelection, 2}, 30, -1},
      {"entry beyond", handlers::get_pvalue, {t, kSelection, 3}, -1, 0x0716200B},
      {"negative entry", handlers::get_pvalue, {t, kSelection, -2}, -1, 0x0716200B},
      {"register page beyond", handlers::get_pvalue, {t, kRegister, 5}, 0, -1},
      {"register page 1", handlers::get_pvalue, {t, kRegister, 1}, 0x102, -1},
      {"pvalue of a list", handlers::get_pvalue, {t, kList, 0}, -1, 0x07162602},
      {"list length", handlers::get_length, {t, kList}, 5, -1},
      {"choice length", handlers::get_length, {t, kSelection}, 3, -1},
      {"empty combo length", handlers::get_length, {t, kCombo}, 0, -1},
      {"slider length", handlers::get_length, {t, kSlider}, 250, -1},
      {"spin count", handlers::get_length, {t, kSpin}, 12, -1},
      {"icon list length", handlers::get_length, {t, kIcons}, 0, -1},
      {"length of a button", handlers::get_length, {t, kButton}, -1, 0x07079302},
      {"missing object", handlers::get_attr, {t, 99}, -1, kErrNoObject},
      {"state of missing", handlers::get_state, {t, 99}, -1, kErrNoObject},
      {"state", handlers::get_state, {t, kRadioB}, 2, -1},
      {"slider of a text", handlers::get_slider, {t, kText, 0, 0}, -1, 0x0F0AD602},
      {"spin of a slider", handlers::get_spin_control, {t, kSlider, 0, 0, 0}, -1, 0x0F0AD602},
      {"typs of no pool", handlers::get_obj_typs, {-5, 0, 0, 0, 10}, -1, 0x07155302},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.handler, c.args), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  EXPECT_EQ(run(handlers::get_handling, {t, kRadioA}), static_cast<int32_t>(obj(kRadioA)->handle));
  obj(kText)->attr = 0x80001234;
  EXPECT_EQ(run(handlers::get_attr, {t, kText}), int32_t(0x80001234));
}

TEST_F(ValueQueries, GraphicBoxLengthFromItsRecordOrItsVectorObject) {
  const int32_t box = make_tree({QE_G_BOX}, 100);
  gbox_rec& b = rsc().gboxes[find_obj(box, 100)->structur];
  EXPECT_EQ(run(handlers::get_length, {box, 100}), 0);
  element_list lists[2] = {};
  lists[0].count = 3;
  lists[1].count = 4;
  vector_object vo{};
  vo.list_count = 2;
  vo.lists = lists;
  b.vector_object = &vo;
  EXPECT_EQ(run(handlers::get_length, {box, 100}), 7);
  b.element_count = 5;
  EXPECT_EQ(run(handlers::get_length, {box, 100}), 5);
  b.element_count = 0;
  b.vector_object = nullptr;
}

TEST_F(ValueQueries, SwitchIsOnForStateBit1OrBit3) {
  for (uint8_t stat : {0x00, 0x01, 0x02, 0x04, 0x08, 0x0A, 0xF5}) {
    obj(kSwitch)->stat = stat;
    EXPECT_EQ(run(handlers::get_switch, {tree_, kSwitch}), (stat & 0x0A) ? 1 : 0) << int(stat);
  }
}

TEST_F(ValueQueries, SliderAndSpinWriteTheirOutsIntoTheTasksSlots) {
  EXPECT_EQ(run(handlers::get_slider, {tree_, kSlider, slot(2), slot(3)}), 0);
  EXPECT_EQ(*words(2), 250);  // the length first, then the position
  EXPECT_EQ(*words(3), 17);
  auto* spin = static_cast<spin_rec*>(obj(kSpin)->ext_rec);
  std::memset(words(10), 0x55, 40);
  EXPECT_EQ(run(handlers::get_spin_control, {tree_, kSpin, slot(2), slot(3), slot(10)}), 0);
  EXPECT_EQ(*words(2), 12);
  EXPECT_EQ(*words(3), 9);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(words(10))), std::u16string(spin->format));
  // Values the address check takes for ids are no places: nothing is written.
  *words(2) = 0;
  EXPECT_EQ(run(handlers::get_slider, {tree_, kSlider, 0, -1}), 0);
  EXPECT_EQ(*words(2), 0);
}

TEST_F(ValueQueries, AddressesOutsideTheTasksModuleAreRefusedAndNothingIsWritten) {
  const int32_t foreign = QE_PSEUDO_BASE + static_cast<int32_t>(server_area().arguments(2) - server_area().base());
  *reinterpret_cast<int32_t*>(server_area().arguments(2)) = 77;
  struct Case {
    int32_t (*handler)(Call&);
    std::vector<int32_t> args;
  } cases[] = {
      {handlers::get_slider, {tree_, kSlider, slot(2), foreign}},
      {handlers::get_slider, {tree_, kSlider, 0x7ff00000, slot(3)}},
      {handlers::get_spin_control, {tree_, kSpin, slot(2), slot(3), foreign}},
      {handlers::get_obj_desc, {tree_, kText, foreign}},
      {handlers::get_next_obj, {tree_, kText, foreign}},
      {handlers::get_obj_typs, {0, foreign, slot(2), 0, 4}},
  };
  for (const Case& c : cases) {
    *words(2) = *words(3) = 0;
    EXPECT_EQ(run(c.handler, c.args), -1);
    EXPECT_EQ(error_word & 0xFF0000FF, 0x07000001);
    EXPECT_EQ(*words(2), 0);
    EXPECT_EQ(*words(3), 0);
  }
  EXPECT_EQ(*reinterpret_cast<int32_t*>(server_area().arguments(2)), 77);
}

TEST_F(ValueQueries, DescriptionsAndTheRegisterPageCorrection) {
  Object o{};
  EXPECT_EQ(run(handlers::get_obj_desc, {tree_, kOnPage, slot(3)}), 1);
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.x, 107);  // + h_pos
  EXPECT_EQ(o.y, 57);   // - v_pos
  EXPECT_EQ(obj(kOnPage)->x, 100);  // the object itself stays
  // Without slider lengths the register does not shift its page.
  obj(kRegister)->h_length = 0;
  obj(kRegister)->v_length = 0;
  run(handlers::get_obj_desc, {tree_, kOnPage, slot(3)});
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.x, 100);
  EXPECT_EQ(o.y, 60);
  // A page reference to something other than a register changes nothing.
  obj(kOnPage)->refer_to_obj = kText;
  run(handlers::get_obj_desc, {tree_, kOnPage, slot(3)});
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.x, 100);

  // A missing object is an answer, not an error.
  EXPECT_EQ(run(handlers::get_obj_desc, {tree_, 99, slot(3)}), -1);
  EXPECT_EQ(error_word, -1);
  // The window record.
  EXPECT_EQ(run(handlers::get_obj_desc, {tree_, -1, slot(3)}), 1);
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.typ, QE_FIRSTOBJECT);
}

TEST_F(ValueQueries, NextObjectCopiesTheEndRecordAndAnswers0) {
  Object o{};
  EXPECT_EQ(run(handlers::get_next_obj, {tree_, kText, slot(3)}), 1);
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.name, kEdit);
  EXPECT_EQ(run(handlers::get_next_obj, {tree_, kIcons, slot(3)}), 0);
  std::memcpy(&o, words(3), sizeof o);
  EXPECT_EQ(o.typ, QE_END_OF_TREE);
  EXPECT_EQ(run(handlers::get_next_obj, {tree_, 99, slot(3)}), -1);
  EXPECT_EQ(error_word, kErrNoObject);
}

TEST_F(ValueQueries, ObjectTypesOfAllTreesAndOfAPool) {
  // A second tree: a special window whose kind is 4, and a third of kind 3.
  const int32_t special = make_tree({QE_TEXT}, 200);
  find_obj(special, -1)->structur = 4;
  const int32_t other = make_tree({}, 300);
  find_obj(other, -1)->structur = 3;
  find_obj(other, -1)->position = 5;
  const int32_t total = rsc().object_count;
  const int32_t records = 2 + 15 + 3 + 2;
  ASSERT_EQ(total, records);
  find_obj(tree_, -1)->structur = 0;
  EXPECT_EQ(run(handlers::get_obj_typs, {0, slot(0), slot(100), 0, 200}), records);
  auto* types = reinterpret_cast<int16_t*>(words(0));
  auto* numbers = reinterpret_cast<int16_t*>(words(100));
  std::vector<int16_t> got(types, types + records);
  EXPECT_EQ(got[0], 13);
  EXPECT_EQ(got[16], 12);
  EXPECT_EQ(got[17], 213);
  EXPECT_EQ(got[19], 12);
  EXPECT_EQ(got[20], 105);
  EXPECT_EQ(got[21], 12);
  EXPECT_EQ(numbers[0], tree_);
  EXPECT_EQ(numbers[18], 200);
  // From a later start, at most count entries.
  EXPECT_EQ(run(handlers::get_obj_typs, {0, slot(0), slot(100), 17, 2}), 2);
  EXPECT_EQ(types[0], 213);
  EXPECT_EQ(types[1], QE_TEXT);
  EXPECT_EQ(run(handlers::get_obj_typs, {0, slot(0), 0, 20, 50}), 2);

  // Pool kinds give only the ids.
  ASSERT_EQ(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 7, "A", -1, -1), 7);
  ASSERT_EQ(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 9, "B", -1, -1), 9);
  types[0] = 555;
  EXPECT_EQ(run(handlers::get_obj_typs, {QE_TEXT_POOL, slot(0), slot(100), 0, 10}), 2);
  EXPECT_EQ(numbers[0], 7);
  EXPECT_EQ(numbers[1], 9);
  EXPECT_EQ(types[0], 555);
  EXPECT_EQ(run(handlers::get_obj_typs, {QE_TEXT_POOL, slot(0), slot(100), 1, 10}), 1);
  EXPECT_EQ(numbers[0], 9);
}

TEST_F(ValueQueries, ColourIndexOrTheTypesDefault) {
  design_header& d = design_state().settings;
  d.list_color = 41;
  d.window_color = 42;
  d.face_color = 43;
  obj(kText)->color = 12;
  EXPECT_EQ(run(handlers::get_color, {tree_, kText}), 12);
  obj(kList)->color = 0xFF;
  obj(kText)->color = 0xFF;
  find_obj(tree_, -1)->color = 0xFF;
  EXPECT_EQ(run(handlers::get_color, {tree_, kList}), 41);
  EXPECT_EQ(run(handlers::get_color, {tree_, -1}), 42);
  EXPECT_EQ(run(handlers::get_color, {tree_, kText}), 43);
  EXPECT_EQ(run(handlers::get_color, {tree_, 99}), -1);
}

}  // namespace
}  // namespace qe::test
