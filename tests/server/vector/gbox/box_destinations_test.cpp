// A graphic box as destination: a pooled vector object taken by reference or
// as a copy drops the box's own picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/values/value_setters.h"
#include "server/vector/gbox/element_commands.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/vector/gbox/gbox_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kPicture = 5;

class BoxDestinations : public ObjectModel {
 protected:
  // A source resource whose vector pool holds an ellipse, and the box's own
  // resource, current, with a box holding two figures of its own.
  void SetUp() override {
    ObjectModel::SetUp();
    source_ = make_rsc("source");
    ASSERT_GE(source_, 0);
    add_picture();
    own_ = make_rsc("own");
    ASSERT_GE(own_, 0);
    add_picture();
    tree_ = make_tree({QE_G_BOX});
    object_ = find_obj(tree_, 0);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    object_->width = 100, object_->height = 50;
  }
  // The box shows two figures of its own.
  void own_picture() {
    object_->attr &= ~kAttrVectorFromPool;
    std::vector<StreamElement> in(2);
    in[0].e.code = kVPos, in[1].e.code = kVRect;
    ASSERT_GE(change_g_obj(object_, box_, in, true, 2, 0, 2), 0);
    ASSERT_EQ(box_->element_count, 2);
  }
  void add_picture() {
    ASSERT_GE(add_pool_entry(QE_VECTOR_OBJECT_POOL, kPicture, "pic"), 0);
    vector_object* picture = make_object({{el(kVPos, 0, 0, 0, 1, 1), el(kVFellipse, 5, 0, 0, 20, 9)}});
    bytes_.push_back(write_to_memory(picture));
    qe_vector_object_free(picture);
    pool_entry* e = find_pool_item(QE_VECTOR_OBJECT_POOL, kPicture);
    ASSERT_NE(e, nullptr);
    e->data = bytes_.back().data(), e->size = int32_t(bytes_.back().size());
  }
  void TearDown() override {
    for (int32_t r : {source_, own_}) {
      if (r < 0 || rs_change(r) < 0) continue;
      if (pool_entry* e = find_pool_item(QE_VECTOR_OBJECT_POOL, kPicture)) e->data = nullptr, e->size = 0;
    }
    ObjectModel::TearDown();
  }

  std::vector<std::vector<uint8_t>> bytes_;
  int32_t source_ = -1, own_ = -1, tree_ = -1;
  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
};

TEST_F(BoxDestinations, APooledPictureReplacesTheBoxsOwn) {
  struct Case {
    const char* name;
    bool from_source;
    bool by_reference;
  };
  for (const Case& c : {Case{"the box's own resource: a reference", false, true},
                        Case{"another resource: a copy", true, false}}) {
    SCOPED_TRACE(c.name);
    own_picture();
    ASSERT_EQ(set_text_from(object_, c.from_source ? source_ : -1, QE_VECTOR_OBJECT_POOL, kPicture), 0);
    EXPECT_EQ(box_->elements, nullptr) << "its own elements are dropped";
    EXPECT_EQ(box_->element_count, 0);
    EXPECT_EQ((object_->attr & kAttrVectorFromPool) != 0, c.by_reference);
    if (c.by_reference) {
      EXPECT_EQ(object_->font_fcolor, kPicture);
      EXPECT_EQ(box_->vector_object, nullptr);
    } else {
      const auto* vo = static_cast<const vector_object*>(box_->vector_object);
      ASSERT_NE(vo, nullptr);
      ASSERT_GE(vo->list_count, 1);
      ASSERT_EQ(vo->lists[0].count, 2);
      EXPECT_EQ(kind_of(vo->lists[0].elements[1]), kVFellipse);
    }
  }
}

}  // namespace
}  // namespace qe::test
