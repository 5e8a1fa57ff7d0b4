// change_typ on the object model in this process: every pair of the types it
// takes, with neighbours of each kind whose side records must stay theirs.
#include <set>
#include <string>

#include "server/objects/change_type.h"
#include "tests/server/objects/object_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int16_t kTypes[] = {QE_L_BOX, QE_P_BOX, QE_SELECTION_BOX, QE_G_BOX, QE_I_BOX, QE_BITMAP, QE_COMBO_BOX};

// Every side-record index that objects hold names a record of its table, no
// two objects share one, and no list, graphic-box or image record is left
// without its object.
::testing::AssertionResult consistent() {
  const RscGlobals& g = rsc();
  std::set<int32_t> lists, gboxes, images, ltexts, descs, etexts, texts;
  int32_t ltext_count = 0;
  const ltext_rec* lt = ltext_table(&ltext_count);
  auto claim = [](std::set<int32_t>& seen, int32_t i, int32_t count) { return i >= 0 && i < count && seen.insert(i).second; };
  for (int32_t t = 0; t < g.tree_slots(); ++t) {
    for (obj_rec* r = g.trees[t]; r && r->typ != QE_END_OF_TREE; ++r) {
      bool ok = true;
      switch (r->typ) {
        case QE_L_BOX: ok = claim(lists, r->structur, g.list_count); break;
        case QE_G_BOX: ok = claim(gboxes, r->structur, g.gbox_count); break;
        case QE_BITMAP: ok = claim(images, r->structur, g.image_count); break;
        case QE_I_BOX: ok = claim(ltexts, r->structur, ltext_count) && lt[r->structur].word[2] != -1; break;
        case QE_ETEXT: ok = claim(etexts, r->structur, g.etext_count); break;
        default:
          if (is_state_type(r->typ)) ok = claim(descs, r->structur, g.state_desc_count);
          if (ok && r->typ == QE_COMBO_BOX) ok = claim(etexts, g.state_descs[r->structur].etext, g.etext_count);
          break;
      }
      if (ok && uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text != -1) ok = claim(texts, r->text, g.text_count);
      if (!ok) return ::testing::AssertionFailure() << "tree " << t << " object " << r->name << " type " << r->typ;
    }
  }
  if (int32_t(lists.size()) != g.list_count || int32_t(gboxes.size()) != g.gbox_count ||
      int32_t(images.size()) != g.image_count)
    return ::testing::AssertionFailure() << "records left without their object";
  return ::testing::AssertionSuccess();
}

class ChangeType : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("types"), 0);
    // Object 0 is changed; 1..7 are neighbours of each type, 8 an edit field
    // after the combo box, 9 a text.
    tree_ = make_tree({QE_L_BOX, QE_L_BOX, QE_P_BOX, QE_SELECTION_BOX, QE_G_BOX, QE_I_BOX, QE_BITMAP,
                       QE_COMBO_BOX, QE_ETEXT, QE_TEXT});
    mark_neighbours();
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }

  // Each neighbour's side record carries its object number.
  void mark_neighbours() {
    RscGlobals& g = rsc();
    g.lists[obj(1)->structur].current = 1;
    g.gboxes[obj(4)->structur].stored[0] = 4;
    g.images[obj(6)->structur].width = 6;
    g.etext_values[obj_etext_index(obj(7))][0] = u'7';
    g.etext_values[obj_etext_index(obj(8))][0] = u'8';
    g.texts[obj(9)->text][0] = u'9';
  }
  ::testing::AssertionResult neighbours_intact() {
    RscGlobals& g = rsc();
    if (g.lists[obj(1)->structur].current != 1 || g.gboxes[obj(4)->structur].stored[0] != 4 ||
        g.images[obj(6)->structur].width != 6 || etext_value(obj(7))[0] != u'7' ||
        etext_value(obj(8))[0] != u'8' || g.texts[obj(9)->text][0] != u'9')
      return ::testing::AssertionFailure() << "a neighbour lost its record";
    return ::testing::AssertionSuccess();
  }

  int32_t tree_ = -1;
};

TEST_F(ChangeType, EveryPairKeepsTheTablesConsistent) {
  for (int16_t from : kTypes) {
    for (int16_t to : kTypes) {
      const std::string what = std::to_string(from) + " -> " + std::to_string(to);
      error_word = -1;
      ASSERT_EQ(change_typ(tree_, 0, from), 0) << what;
      ASSERT_EQ(change_typ(tree_, 0, to), 0) << what;
      EXPECT_EQ(obj(0)->typ, to) << what;
      EXPECT_EQ(error_word, -1) << what;
      EXPECT_TRUE(consistent()) << what;
      EXPECT_TRUE(neighbours_intact()) << what;
      EXPECT_EQ(current_rsc_rec()->list_count, rsc().list_count) << what;
    }
  }
  // What is left deletes cleanly.
  ASSERT_EQ(obj_delete(tree_, 0, 0), 0);
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(neighbours_intact());
}

TEST_F(ChangeType, ANewRecordTakesItsTypesSettings) {
  ASSERT_EQ(change_typ(tree_, 0, QE_G_BOX), 0);
  EXPECT_EQ(obj(0)->structur, rsc().gbox_count - 1);  // at the end of the array
  EXPECT_EQ(rsc().gboxes[obj(0)->structur].ident[0], -1);
  EXPECT_EQ(rsc().gboxes[obj(0)->structur].ident[1], -1);
  EXPECT_EQ(obj(0)->attr & 0x1000, 0u);
  EXPECT_EQ(obj(0)->stat, 0);
  ASSERT_EQ(change_typ(tree_, 0, QE_L_BOX), 0);
  EXPECT_NE(obj(0)->attr & (1u << 24), 0u);
  EXPECT_NE(obj(0)->attr & 0x08, 0u);  // left by the graphic box
  EXPECT_EQ(rsc().lists[obj(0)->structur].line_count, 0);
  ASSERT_EQ(change_typ(tree_, 0, QE_COMBO_BOX), 0);
  EXPECT_EQ(obj(0)->design, 2);
  ASSERT_NE(etext_value(obj(0)), nullptr);
  ASSERT_EQ(change_typ(tree_, 0, QE_P_BOX), 0);
  EXPECT_EQ(obj(0)->design, 0);
  EXPECT_EQ(obj_etext_index(obj(0)), -1);
  EXPECT_TRUE(consistent());
}

TEST_F(ChangeType, ChoiceKindsKeepTheirEntries) {
  RscGlobals& g = rsc();
  const int32_t desc = obj(2)->structur;
  g.state_descs[desc].count = 3;  // the descriptor stands for the entries
  ASSERT_EQ(change_typ(tree_, 2, QE_SELECTION_BOX), 0);
  ASSERT_EQ(change_typ(tree_, 2, QE_COMBO_BOX), 0);
  EXPECT_EQ(obj(2)->structur, desc);
  EXPECT_EQ(g.state_descs[desc].count, 3);
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(neighbours_intact());
}

TEST_F(ChangeType, TheSameTypeOnlyMarksTheObject) {
  obj(1)->elements |= 0x08;
  const int16_t record = obj(1)->structur;
  ASSERT_EQ(change_typ(tree_, 1, QE_L_BOX), 0);
  EXPECT_EQ(obj(1)->structur, record);
  EXPECT_EQ(obj(1)->elements & 0x08, 0);
  EXPECT_NE(obj(1)->flag_d & 0x02, 0);
  EXPECT_TRUE(neighbours_intact());
}

TEST_F(ChangeType, RefusedChanges) {
  struct Case {
    int32_t object, type, error;
  } const cases[] = {
      {0, QE_SWITCH, kErrChangeTypeTarget},
      {0, 99, kErrChangeTypeTarget},
      {9, QE_L_BOX, kErrChangeTypeSource},   // a text object
      {8, QE_P_BOX, kErrChangeTypeSource},   // an edit field
      {77, QE_L_BOX, kErrNoObject},
  };
  for (const Case& c : cases) {
    error_word = -1;
    EXPECT_EQ(change_typ(tree_, c.object, c.type), -1) << c.object << " " << c.type;
    EXPECT_EQ(error_word, c.error) << c.object << " " << c.type;
  }
  EXPECT_EQ(obj(9)->typ, QE_TEXT);
  EXPECT_TRUE(consistent());
}

TEST_F(ChangeType, ATextTakenFromAPoolIsNotTakenOver) {
  // A graphic box showing a bitmap-pool image keeps the pool index in its
  // text word, here one that is also the text object's entry; as a list it
  // gets a text of its own.
  ASSERT_EQ(change_typ(tree_, 0, QE_G_BOX), 0);
  obj(0)->attr |= kAttrImageFromPool;
  obj(0)->text = obj(9)->text;
  ASSERT_EQ(change_typ(tree_, 0, QE_L_BOX), 0);
  EXPECT_NE(obj(0)->text, obj(9)->text);
  EXPECT_TRUE(consistent());
  ASSERT_EQ(obj_delete(tree_, 0, 0), 0);
  EXPECT_TRUE(neighbours_intact());
}

}  // namespace
